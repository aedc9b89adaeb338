// The standard error report: its text, its caption, the real message box,
// and one box at a time.
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>

#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/form.h"
#include "qt/report_text.h"
#include "platform/sysutils.h"
#include "platform/timer.h"

using platform::Application;

struct FullStopCase {
  std::string message;
  std::string shown;
};

class ErrorReportFullStop : public ::testing::TestWithParam<FullStopCase> {};

TEST_P(ErrorReportFullStop, IsAppendedOnlyAfterACharacterAboveTheFullStop) {
  EXPECT_EQ(platform::WithFullStop(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Endings, ErrorReportFullStop,
                         ::testing::Values(FullStopCase{"Stream read error", "Stream read error."},
                                           FullStopCase{"Error 42", "Error 42."},
                                           FullStopCase{"Done.", "Done."},
                                           FullStopCase{"Stop!", "Stop!"},
                                           FullStopCase{"(see above)", "(see above)"},
                                           FullStopCase{"Trailing blank ", "Trailing blank "},
                                           FullStopCase{"Comma,", "Comma,"},
                                           FullStopCase{"Dash-", "Dash-"},
                                           FullStopCase{"Slash/", "Slash/."},
                                           FullStopCase{"Colon:", "Colon:."},
                                           FullStopCase{"Ошибка", "Ошибка."},
                                           FullStopCase{"", ""}));

struct TitleCase {
  std::string path;
  std::string title;
};

class ErrorReportTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ErrorReportTitle, ComesFromTheExecutablesFileName) {
  EXPECT_EQ(platform::TitleFromExecutablePath(GetParam().path), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Paths, ErrorReportTitle,
                         ::testing::Values(TitleCase{"/usr/bin/torpedo", "torpedo"},
                                           TitleCase{"/x/Project1.exe", "Project1"},
                                           TitleCase{"/x/MyGame.Tar.gz", "Mygame"},
                                           TitleCase{"GAME", "Game"},
                                           TitleCase{"/opt/ИГРА.bin", "Игра"},
                                           TitleCase{"/x/.hidden", ""},
                                           TitleCase{"", ""}));

TEST(ErrorReport, TitleIsThatOfTheRunningExecutable) {
  EXPECT_EQ(Application->Title(),
            platform::TitleFromExecutablePath(QCoreApplication::applicationFilePath().toStdString()));
  EXPECT_EQ(Application->Title(), "platform_tests");
}

namespace {

/// Calls `inspect` with the first message box that opens, within half a
/// minute (a busy machine is slow to show one); closes any box still open afterwards, so that a failing test
/// cannot hang.
void WhenABoxOpens(std::function<void(QMessageBox*)> inspect, bool* seen) {
  auto* poll = new QTimer;
  auto* clock = new QElapsedTimer;
  clock->start();
  QObject::connect(poll, &QTimer::timeout, [poll, clock, inspect, seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box && clock->elapsed() < 30000) return;
    poll->stop();
    poll->deleteLater();
    delete clock;
    if (box) {
      *seen = true;
      inspect(box);
      if (box->isVisible()) box->done(QMessageBox::Ok);
    }
  });
  poll->start(20);
}

/// Closes a box by its OK button, as the player does.
void ClickOk(QMessageBox* box) {
  QAbstractButton* ok = box->button(QMessageBox::Ok);
  ASSERT_NE(ok, nullptr);
  ok->click();
}

}  // namespace

TEST(ErrorReport, ShowsACriticalBoxWithOneOkButtonAndTheTitleAsCaption) {
  bool seen = false;
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  int buttonCount = 0;
  WhenABoxOpens(
      [&](QMessageBox* box) {
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        buttonCount = static_cast<int>(box->buttons().size());
        ClickOk(box);
      },
      &seen);
  Application->ShowException(platform::EReadError("Stream read error"));
  ASSERT_TRUE(seen);
  EXPECT_EQ(caption.toStdString(), Application->Title());
  EXPECT_EQ(text.toStdString(), "Stream read error.");
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_EQ(buttonCount, 1);
}

// A timer keeps ticking under an open report; when its handler fails too,
// the error is counted and dropped instead of opening a second box.
TEST(ErrorReport, FailingTimerWhileTheBoxIsOpenOpensNoSecondBox) {
  platform::TTimer timer(nullptr);
  timer.SetInterval(10);
  int ticks = 0;
  timer.OnTimer = [&ticks](platform::TObject*) {
    ++ticks;
    throw platform::EConvertError("tick " + std::to_string(ticks) + " failed");
  };
  const int suppressedBefore = Application->SuppressedErrorCount();
  bool seen = false;
  int boxes = 0;
  int ticksWhileOpen = 0;
  int suppressedWhileOpen = 0;
  QString text;
  WhenABoxOpens(
      [&](QMessageBox* box) {
        timer.SetEnabled(true);
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 300 || ticks < 3) {
          QApplication::processEvents(QEventLoop::AllEvents, 20);
          if (wait.elapsed() > 30000) break;
        }
        timer.SetEnabled(false);
        ticksWhileOpen = ticks;
        suppressedWhileOpen = Application->SuppressedErrorCount() - suppressedBefore;
        for (QWidget* w : QApplication::topLevelWidgets())
          if (qobject_cast<QMessageBox*>(w) && w->isVisible()) ++boxes;
        text = box->text();
        ClickOk(box);
      },
      &seen);
  Application->ShowException(platform::EReadError("Stream read error"));
  ASSERT_TRUE(seen);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(text.toStdString(), "Stream read error.");
  EXPECT_GE(ticksWhileOpen, 3);
  EXPECT_EQ(suppressedWhileOpen, ticksWhileOpen);
  EXPECT_EQ(ticks, ticksWhileOpen);
}

TEST(ErrorReport, DispatchCatchesEveryErrorAndReportsIt) {
  std::vector<std::string> reports;
  Application->SetErrorReportHook(
      [&reports](const std::string& caption, const std::string& text) { reports.push_back(caption + "|" + text); });
  EXPECT_TRUE(platform::Dispatch([] {}));
  EXPECT_FALSE(platform::Dispatch([] { throw platform::EInvalidGraphic("Bitmap image is not valid"); }));
  EXPECT_FALSE(platform::Dispatch([] { throw std::out_of_range("index out of range"); }));
  EXPECT_FALSE(platform::Dispatch([] { throw 42; }));
  Application->SetErrorReportHook(nullptr);
  const std::string t = Application->Title() + "|";
  EXPECT_EQ(reports, (std::vector<std::string>{t + "Bitmap image is not valid.", t + "index out of range.",
                                               t + "Unknown error."}));
}

namespace {

/// A form whose creation fails, as FormCreate does with a missing sprite.
class FailingForm : public platform::TForm {
public:
  FailingForm() {
    OnCreate = [](platform::TObject*) { throw platform::EFOpenError("Cannot open file \"/x/krug.bmp\". Gone"); };
  }
};

}  // namespace

TEST(ErrorReport, ErrorDuringCreationIsShownBeforeTheWindow) {
  bool seen = false;
  bool windowVisibleUnderTheBox = true;
  FailingForm* form = nullptr;
  WhenABoxOpens(
      [&](QMessageBox* box) {
        windowVisibleUnderTheBox = form && form->Visible();
        ClickOk(box);
      },
      &seen);
  Application->CreateForm(form);
  ASSERT_TRUE(seen);
  EXPECT_FALSE(windowVisibleUnderTheBox);
  ASSERT_NE(form, nullptr);
  form->Show();
  EXPECT_TRUE(form->Visible());
  Application->DestroyForm(form);
}

// ---- What the box shows: the whole message, in its own order, wrapped.

namespace {

/// The text without the marks that only steer its layout.
std::u16string WithoutMarks(const QString& shown) {
  std::u16string text;
  for (const QChar c : shown) {
    const char16_t u = c.unicode();
    if (u == 0x200B || u == 0x200E || u == 0x2060 || (u >= 0x2066 && u <= 0x2069)) continue;
    text += u;
  }
  return text;
}

/// Where the character at `index` (in the shown text) is drawn, from the
/// left, with the paragraph's direction taken from the text itself.
struct Layout {
  explicit Layout(const QString& text) : layout(text, QFont()) {
    QTextOption option;
    option.setTextDirection(Qt::LayoutDirectionAuto);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    line = layout.createLine();
    layout.endLayout();
  }
  /// The left edge of the character at `index`, in either direction.
  qreal LeftOf(qsizetype index) const {
    const qreal a = line.cursorToX(static_cast<int>(index));
    const qreal b = line.cursorToX(static_cast<int>(index + 1));
    return std::min(a, b);
  }
  QTextLayout layout;
  QTextLine line;
};

QString Shown(const std::string& pattern, std::initializer_list<std::string> inserted) {
  platform::FormattedMessage message = platform::Format(pattern, inserted);
  message.text = platform::WithFullStop(message.text);
  return platform::ReportBoxText(message);
}

}  // namespace

TEST(ErrorReportText, ShowsANulVisiblyAndKeepsWhatFollowsIt) {
  const std::string entry("5\0x", 3);
  const QString shown = Shown("'%s' is not a valid integer value", {entry});
  EXPECT_EQ(WithoutMarks(shown), u"'5\u2400x' is not a valid integer value.");
  // Through the report: the hook gets the message whole, NUL and all.
  std::string reported;
  Application->SetErrorReportHook([&](const std::string&, const std::string& text) { reported = text; });
  platform::Dispatch([&] { platform::StrToInt(entry); });
  Application->SetErrorReportHook(nullptr);
  EXPECT_EQ(reported, std::string("'5\0x' is not a valid integer value.", 35));
}

TEST(ErrorReportText, PlainTextIsShownAsItIs) {
  EXPECT_EQ(Shown("'%s' is not a valid integer value", {"abc"}), QStringLiteral("'abc' is not a valid integer value."));
  EXPECT_EQ(Shown("Cannot open file \"%s\". %s", {"/home/a/krug.bmp", "No such file or directory"}),
            QStringLiteral("Cannot open file \"/home/a/krug.bmp\". No such file or directory."));
}

// Right-to-left text in the entry stays in the entry, and direction
// controls in it are shown as their code points, never obeyed: the
// sentence reads left to right around it, whatever it holds.
TEST(ErrorReportText, RightToLeftTextAndOverridesInTheEntryCannotReorderTheSentence) {
  struct Entry {
    const char* typed;
    const char16_t* shown;  // the entry as the box shows it, without its marks
  };
  const Entry entries[] = {
      {"\u05E9\u05DC\u05D5\u05DD", u"\u05E9\u05DC\u05D5\u05DD"},                      // Hebrew
      {"\u0645\u0631\u062D\u0628\u0627 \u0661\u0662", u"\u0645\u0631\u062D\u0628\u0627 \u0661\u0662"},  // Arabic, Arabic digits
      {"\u202E12345", u"<U+202E>12345"},                                      // a right-to-left override
      {"\u202B\u05D0", u"<U+202B>\u05D0"},                                    // an embedding, never closed
      {"1\u2069\u202E2", u"1<U+2069><U+202E>2"},                               // a closing isolate, then an override
      {"\u2067\u05D0\u2067", u"<U+2067>\u05D0<U+2067>"},                       // isolates it leaves open
      {"\u200F\u061C\u200E", u"<U+200F><U+061C><U+200E>"},                     // marks
  };
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.typed);
    const QString shown = Shown("'%s' is not a valid integer value", {entry.typed});
    // Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) of a
    // literal joined to a temporary string with +.
    std::u16string expected(u"'");
    expected.append(entry.shown).append(u"' is not a valid integer value.");
    EXPECT_EQ(WithoutMarks(shown), expected);
    const Layout layout(shown);
    const qsizetype quote = shown.indexOf(u'\'');
    const qsizetype is = shown.indexOf(QStringLiteral("is not"));
    const qsizetype valid = shown.indexOf(QStringLiteral("valid"));
    const qsizetype stop = shown.size() - 1;
    EXPECT_LT(layout.LeftOf(quote), layout.LeftOf(is));
    EXPECT_LT(layout.LeftOf(is), layout.LeftOf(valid));
    EXPECT_LT(layout.LeftOf(valid), layout.LeftOf(stop));
  }
}

namespace {

/// Where each character of `text` is drawn, as the box's label would lay
/// it out (its direction taken from the text): the leftmost column of its
/// ink, or -1 for a character without ink (a blank, a mark). Each character
/// is drawn in a colour of its own, without antialiasing, and found by it.
std::vector<int> InkLeft(const QString& text) {
  QFont font;
  font.setPixelSize(24);
  font.setStyleStrategy(QFont::NoAntialias);
  QTextLayout layout(text, font);
  QTextOption option;
  option.setTextDirection(Qt::LayoutDirectionAuto);
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  QList<QTextLayout::FormatRange> formats;
  for (qsizetype i = 0; i < text.size(); ++i) {
    QTextLayout::FormatRange range;
    range.start = static_cast<int>(i);
    range.length = 1;
    range.format.setForeground(QColor(static_cast<int>(i % 256), static_cast<int>(i / 256), 77));
    formats.append(range);
  }
  layout.setFormats(formats);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  QImage image(static_cast<int>(line.naturalTextWidth()) + 40, static_cast<int>(line.height()) + 10, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    layout.draw(&painter, QPointF(20, 5));
  }
  std::vector<int> left(static_cast<std::size_t>(text.size()), -1);
  for (int x = 0; x < image.width(); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      const QRgb px = image.pixel(x, y);
      if (qBlue(px) != 77 || px == QColor(Qt::white).rgb()) continue;
      const auto index = static_cast<std::size_t>(qRed(px) + 256 * qGreen(px));
      if (index < left.size() && left[index] < 0) left[index] = x;
    }
  }
  return left;
}

/// Checks that `parts` (each shown whole, in this order) are drawn left to
/// right, each after the one before it, and that each reads in its own
/// direction: right to left if it is all Hebrew, else left to right.
void ExpectPartsInOrder(const QString& shown, const std::vector<std::u16string>& parts) {
  const std::vector<int> left = InkLeft(shown);
  int rightOfLast = -1;
  qsizetype from = 0;
  for (const std::u16string& part : parts) {
    SCOPED_TRACE(QString::fromStdU16String(part).toStdString());
    const qsizetype at = shown.indexOf(QString::fromStdU16String(part), from);
    ASSERT_GE(at, 0) << "not shown whole";
    from = at + static_cast<qsizetype>(part.size());
    const bool rightToLeft =
        std::all_of(part.begin(), part.end(), [](char16_t u) { return u >= 0x05D0 && u <= 0x05EA; });
    std::vector<int> xs;
    for (qsizetype i = at; i < from; ++i)
      if (left[static_cast<std::size_t>(i)] >= 0) xs.push_back(left[static_cast<std::size_t>(i)]);
    ASSERT_FALSE(xs.empty()) << "no ink";
    for (std::size_t i = 1; i < xs.size(); ++i) {
      if (rightToLeft)
        EXPECT_GT(xs[i - 1], xs[i]) << "character " << i << " of a right-to-left name";
      else
        EXPECT_LT(xs[i - 1], xs[i]) << "character " << i << " of a left-to-right name";
    }
    EXPECT_GT(*std::min_element(xs.begin(), xs.end()), rightOfLast) << "drawn before the part ahead of it";
    rightOfLast = *std::max_element(xs.begin(), xs.end());
  }
}

}  // namespace

// A path in the box reads as it is: each folder in its own direction, the
// folders in the path's order, direction controls in names shown, not
// obeyed, whatever the sentence and the reason around it hold.
TEST(ErrorReportText, APathReadsInItsOwnOrderWhateverItsNamesHold) {
  struct Case {
    const char* what;
    const char* path;
    std::vector<std::u16string> parts;  // as shown, in the path's order
  };
  const Case cases[] = {
      {"an override in a folder's name", "/home/\u202Eevil/krug.bmp", {u"home", u"<U+202E>evil", u"krug.bmp"}},
      {"an override as a folder of its own", "/a/\u202E/krug.bmp", {u"a", u"<U+202E>", u"krug.bmp"}},
      {"left-to-right and right-to-left isolates", "/\u2066x/\u2067y/krug.bmp", {u"<U+2066>x", u"<U+2067>y", u"krug.bmp"}},
      {"a first-strong isolate and its close", "/\u2068\u05D0\u2069/krug.bmp", {u"<U+2068>\u05D0<U+2069>", u"krug.bmp"}},
      {"two Hebrew folders side by side", "/\u05D0\u05D1/\u05D2\u05D3/krug.bmp", {u"\u05D0\u05D1", u"\u05D2\u05D3", u"krug.bmp"}},
      {"Hebrew and Latin folders mixed", "/tmp/\u05EA\u05D9\u05E7/games/\u05D0\u05D1\u05D2/krug.bmp",
       {u"tmp", u"\u05EA\u05D9\u05E7", u"games", u"\u05D0\u05D1\u05D2", u"krug.bmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* reason : {"No such file or directory", "\u05D0\u05D9\u05DF \u05E7\u05D5\u05D1\u05E5"}) {
      SCOPED_TRACE(reason);
      const QString shown = Shown("Cannot open file \"%s\". %s", {c.path, reason});
      // The sentence, the path's parts, then the reason's first word.
      const QString reasonWord = QString::fromUtf8(reason).section(u' ', 0, 0);
      std::vector<std::u16string> all = {u"Cannot", u"file"};
      all.insert(all.end(), c.parts.begin(), c.parts.end());
      all.push_back(reasonWord.toStdU16String());
      ExpectPartsInOrder(shown, all);
    }
  }
}

namespace {

/// Shows `error` in the real box and measures it.
struct BoxSeen {
  QString text;
  QRect frame;
  QRect screen;
  bool textFits = false;  // the label shows all its lines at its width
  QStringList lines;      // the label's text, line by line, as laid out
};

BoxSeen ShowInTheBox(const std::exception& error) {
  BoxSeen seen;
  bool opened = false;
  WhenABoxOpens(
      [&](QMessageBox* box) {
        QApplication::processEvents();
        QLabel* label = platform::ReportBoxLabel(*box);
        ASSERT_NE(label, nullptr);
        seen.text = box->text();
        seen.frame = box->frameGeometry();
        seen.screen = box->screen()->availableGeometry();
        // Laid out at the label's width, every line fits inside it.
        QTextLayout layout(label->text(), label->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal height = 0;
        qreal widest = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
          line.setLineWidth(label->contentsRect().width());
          seen.lines.push_back(label->text().mid(line.textStart(), line.textLength()));
          height += line.height();
          widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        seen.textFits = widest <= label->contentsRect().width() && height <= label->contentsRect().height() + 1;
        ClickOk(box);
      },
      &opened);
  Application->ShowException(error);
  EXPECT_TRUE(opened);
  return seen;
}

}  // namespace

// A long text without blanks wraps inside a box that fits on the screen:
// a path of 3,000 characters, an entry of 255 emoji, a path of 4,095.
TEST(ErrorReportText, LongTextWithoutBlanksWrapsInsideABoxThatFitsTheScreen) {
  std::string path = "/tmp/";
  while (path.size() < 3000) path += "abcdefghijklmnopqrstuvwxyz"[path.size() % 26];
  std::string emoji;
  for (int i = 0; i < 255; ++i) emoji += "\U0001F600";
  const platform::EFOpenError openError(platform::Format("Cannot open file \"%s\". %s", {path, "No such file or directory"}));
  const platform::EConvertError convertError(platform::Format("'%s' is not a valid integer value", {emoji}));
  // The longest path the system takes (PATH_MAX less its NUL): at the box's
  // usual width its lines would run off the screen, so the box is widened.
  std::string longest = "/tmp/";
  while (longest.size() < 4095) longest += "abcdefghijklmnopqrstuvwxyz"[longest.size() % 26];
  const platform::EFOpenError longestError(
      platform::Format("Cannot open file \"%s\". %s", {longest, "No such file or directory"}));
  for (const platform::Exception* error : {static_cast<const platform::Exception*>(&openError),
                                           static_cast<const platform::Exception*>(&convertError),
                                           static_cast<const platform::Exception*>(&longestError)}) {
    SCOPED_TRACE(error->Message().substr(0, 20));
    const BoxSeen seen = ShowInTheBox(*error);
    EXPECT_EQ(WithoutMarks(seen.text), QString::fromStdString(error->Message() + ".").toStdU16String());
    EXPECT_TRUE(seen.textFits) << "clipped";
    EXPECT_TRUE(seen.screen.contains(seen.frame)) << "box " << seen.frame.width() << " x " << seen.frame.height()
                                                  << " on " << seen.screen.width() << " x " << seen.screen.height();
  }
}

// A long path wraps at its folder separators, never inside a name: each
// line but the last ends with a separator or a blank, whatever the names
// hold (digits after a separator, hyphens, a dot, ideographs).
TEST(ErrorReportText, ALongPathWrapsAtAFolderSeparator) {
  const char* const names[] = {"games", "arcade-sea-battle-data", "torpedo-data", "2024", "assets.old", "游戏数据", "version-2"};
  std::string path;
  for (int i = 0; path.size() < 400; ++i) path += std::string("/") + names[i % 7];
  path += "/krug.bmp";
  const platform::EFOpenError error(platform::Format("Cannot open file \"%s\". %s", {path, "No such file or directory"}));
  const BoxSeen seen = ShowInTheBox(error);
  EXPECT_EQ(WithoutMarks(seen.text), QString::fromStdString(error.Message() + ".").toStdU16String());
  EXPECT_TRUE(seen.textFits) << "clipped";
  ASSERT_GE(seen.lines.size(), 3) << "the path did not wrap";
  for (qsizetype i = 0; i + 1 < seen.lines.size(); ++i) {
    const std::u16string line = WithoutMarks(seen.lines[i]);
    const std::u16string next = WithoutMarks(seen.lines[i + 1]);
    ASSERT_FALSE(line.empty());
    EXPECT_TRUE(line.back() == u'/' || line.back() == u' ')
        << "line " << i << " ends \"" << QString::fromStdU16String(line.substr(line.size() > 12 ? line.size() - 12 : 0)).toStdString()
        << "\", the next begins \"" << QString::fromStdU16String(next.substr(0, 12)).toStdString() << "\"";
  }
}
