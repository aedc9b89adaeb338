#include "qt/report_text.h"

#include <algorithm>
#include <vector>

#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QTextBoundaryFinder>

namespace platform {

namespace {

constexpr char16_t kLeftToRightMark = 0x200E;
constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;
constexpr char16_t kZeroWidthSpace = 0x200B;
constexpr char16_t kWordJoiner = 0x2060;
constexpr char16_t kSymbolForNewline = 0x2424;

/// Runs of more characters than this without a blank get break
/// opportunities (Breakable).
constexpr int kLongestUnbrokenRun = 40;

/// The characters that steer the direction of the text around them.
bool IsDirectionalControl(char16_t u) {
  return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

/// The text with every character that would hide, break or reorder what
/// follows it shown instead: a control character as its picture (NUL as
/// U+2400), a line or paragraph separator as U+2424, a direction control
/// as its code point ("<U+202E>").
QString Visible(const QString& text) {
  QString shown;
  shown.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x20)
      shown += QChar(char16_t(0x2400 + u));
    else if (u == 0x7F)
      shown += QChar(char16_t(0x2421));
    else if (u == 0x85 || u == 0x2028 || u == 0x2029)
      shown += QChar(kSymbolForNewline);
    else if (IsDirectionalControl(u))
      shown += QStringLiteral("<U+%1>").arg(QString::number(u, 16).toUpper().rightJustified(4, u'0'));
    else
      shown += c;
  }
  return shown;
}

/// An inserted text (shown visibly, so with no direction controls of its
/// own) with each part between its slashes isolated: each folder's name
/// reads in its own direction, and the names and slashes stand in the
/// path's order within the sentence's left-to-right line.
QString IsolatedParts(const QString& text) {
  QString shown;
  bool first = true;
  for (const QStringView part : QStringView(text).split(u'/')) {
    if (!first) shown += u'/';
    first = false;
    if (part.isEmpty()) continue;
    shown += QChar(kFirstStrongIsolate);
    shown += part;
    shown += QChar(kPopDirectionalIsolate);
  }
  return shown;
}

/// A name with a word joiner (U+2060) at each place inside it where the
/// rules of line breaking would let a line end (after a hyphen, between
/// ideographs).
QString Unbroken(QStringView name) {
  QString result;
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, name.data(), static_cast<qsizetype>(name.size()));
  qsizetype start = 0;
  for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < name.size(); at = breaks.toNextBoundary()) {
    result += name.mid(start, at - start);
    result += QChar(kWordJoiner);
    start = at;
  }
  result += name.mid(start);
  return result;
}

/// The text with break opportunities (U+200B) in each run of more than
/// kLongestUnbrokenRun characters without a blank, so that it wraps at its
/// folder separators, and inside a name only where the name alone is too
/// long for a line: after each separator of the run; inside a name of at
/// most kLongestUnbrokenRun characters nowhere (Unbroken); inside a longer
/// one, before each of its characters past the first kLongestUnbrokenRun.
QString Breakable(const QString& text) {
  std::vector<QStringView> clusters;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
    clusters.push_back(QStringView(text).mid(start, end - start));
    start = end;
  }
  // The clusters [from, to) as one view of the text.
  const auto span = [&clusters](std::size_t from, std::size_t to) {
    return QStringView(clusters[from].data(), clusters[to - 1].data() + clusters[to - 1].size());
  };
  constexpr auto kLongest = static_cast<std::size_t>(kLongestUnbrokenRun);
  QString result;
  result.reserve(text.size() + text.size() / 4);
  for (std::size_t run = 0; run < clusters.size();) {
    std::size_t end = run;
    while (end < clusters.size() && !clusters[end].front().isSpace()) ++end;
    if (end == run) ++end;  // a blank
    if (end - run <= kLongest) {
      result += span(run, end);
      run = end;
      continue;
    }
    for (std::size_t name = run; name < end;) {
      std::size_t after = name;
      while (after < end && clusters[after] != u"/") ++after;
      if (after - name <= kLongest) {
        if (after > name) result += Unbroken(span(name, after));
      } else {
        for (std::size_t i = name; i < after; ++i) {
          if (i - name >= kLongest) result += QChar(kZeroWidthSpace);
          result += clusters[i];
        }
      }
      if (after < end) {
        result += u'/';
        if (after + 1 < end) result += QChar(kZeroWidthSpace);
      }
      name = after + 1;
    }
    run = end;
  }
  return result;
}

/// Whether any character could lay out otherwise than left to right.
bool HasDirectionalText(const QString& text) {
  for (const QChar c : text) {
    switch (c.direction()) {
      case QChar::DirR: case QChar::DirAL: case QChar::DirAN:
      case QChar::DirLRE: case QChar::DirLRO: case QChar::DirRLE: case QChar::DirRLO: case QChar::DirPDF:
      case QChar::DirLRI: case QChar::DirRLI: case QChar::DirFSI: case QChar::DirPDI:
        return true;
      default:
        break;
    }
  }
  return false;
}

}  // namespace

QString ReportBoxText(const FormattedMessage& message) {
  const std::string& text = message.text;
  // Text that runs left to right anyway is shown without marks.
  if (const QString plain = Visible(QString::fromStdString(text)); !HasDirectionalText(plain)) return Breakable(plain);
  QString shown(QChar{kLeftToRightMark});
  std::size_t at = 0;
  const auto fixed = [&](std::size_t end) {
    if (end > at) shown += Visible(QString::fromUtf8(text.data() + at, static_cast<qsizetype>(end - at)));
  };
  for (const FormattedMessage::Span& span : message.inserted) {
    if (span.offset < at || span.offset + span.length > text.size()) continue;
    fixed(span.offset);
    shown += IsolatedParts(Visible(QString::fromUtf8(text.data() + span.offset, static_cast<qsizetype>(span.length))));
    at = span.offset + span.length;
  }
  fixed(text.size());
  return Breakable(shown);
}

QLabel* ReportBoxLabel(QMessageBox& box) {
  // Found by what it shows, with public calls only: the box's own name for
  // its label is not part of Qt's interface.
  const QList<QLabel*> labels = box.findChildren<QLabel*>();
  const auto it = std::find_if(labels.begin(), labels.end(),
                               [&box](const QLabel* label) { return !box.text().isEmpty() && label->text() == box.text(); });
  return it == labels.end() ? nullptr : *it;
}

void FitReportBox(QMessageBox& box) {
  QLabel* label = ReportBoxLabel(box);
  QScreen* screen = box.screen();
  if (!label || !screen) return;
  const QRect area = screen->availableGeometry();
  // The box adds its icon and margins to the text's width.
  const int widest = std::min(area.width() - 160, 1000 - 100);
  const int tallest = area.height() * 2 / 3;
  label->setWordWrap(true);  // for the measure; the box decides itself
  constexpr int kNarrowest = 300;
  int width = kNarrowest;
  while (width < widest && label->heightForWidth(width) > tallest) width += 20;
  if (width <= kNarrowest) return;
  label->setMinimumWidth(std::min(width, widest));
  // The box wraps its text only when it would otherwise be wider than its
  // own soft limit (half the screen, at most 500 pixels), and then is at
  // least that wide: a narrower minimum would keep the text on one line.
  const int softLimit = std::min(area.width() / 2, 500);
  if (QLayout* layout = box.layout(); layout && layout->minimumSize().width() <= softLimit) label->setMinimumWidth(0);
}

}  // namespace platform
