#include "qt/character_limit.h"

#include <algorithm>

#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QValidator>

namespace platform {

namespace {

qsizetype CodePoints(QStringView text) {
  qsizetype count = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    ++count;
  }
  return count;
}

/// Where to cut before `end` so that at least `excess` code points go,
/// at a cluster boundary; lowers `excess` by what goes.
qsizetype ClustersBefore(const QString& text, qsizetype end, qsizetype& excess) {
  QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
  clusters.setPosition(end);
  qsizetype cut = end;
  while (excess > 0 && cut > 0) {
    const qsizetype start = clusters.toPreviousBoundary();
    if (start < 0) break;
    excess -= CodePoints(QStringView(text).mid(start, cut - start));
    cut = start;
  }
  return cut;
}

/// Refuses an edit that would take the field beyond its limit, so that the
/// field keeps its text and its undo steps, and then makes the edit again
/// with only what fits, as an edit of the field's own: one undo takes that
/// back to the text before it. (A validator that changed the text itself
/// would make the field forget every undo step.)
class CharacterLimit : public QValidator {
public:
  CharacterLimit(int characters, QLineEdit* field) : QValidator(field), field_(field), characters_(characters) {}

  State validate(QString& input, int& pos) const override {
    qsizetype excess = CodePoints(input) - characters_;
    if (excess <= 0) return Acceptable;
    // The characters just before the cursor are the ones the edit brought:
    // they go, whole clusters at a time; then from the end, if the cursor
    // had too few before it.
    QString fits = input;
    const qsizetype cut = ClustersBefore(fits, pos, excess);
    fits.remove(cut, pos - cut);
    if (excess > 0) fits.truncate(ClustersBefore(fits, fits.size(), excess));
    fitting_ = fits;
    if (!applyPosted_) {
      applyPosted_ = true;
      QMetaObject::invokeMethod(const_cast<CharacterLimit*>(this), &CharacterLimit::ApplyWhatFits, Qt::QueuedConnection);
    }
    return Invalid;
  }

private:
  /// Edits the field into the text that fits: the part that differs from
  /// what it holds now is selected and replaced.
  void ApplyWhatFits() {
    applyPosted_ = false;
    const QString fits = std::move(fitting_);
    fitting_.clear();
    const QString now = field_->text();
    if (fits == now) return;
    qsizetype head = 0;
    while (head < now.size() && head < fits.size() && now[head] == fits[head]) ++head;
    qsizetype tail = 0;
    while (tail < now.size() - head && tail < fits.size() - head &&
           now[now.size() - 1 - tail] == fits[fits.size() - 1 - tail])
      ++tail;
    field_->setSelection(static_cast<int>(head), static_cast<int>(now.size() - head - tail));
    field_->insert(fits.mid(head, fits.size() - head - tail));
  }

  QLineEdit* field_;
  int characters_;
  mutable QString fitting_;
  mutable bool applyPosted_ = false;
};

}  // namespace

void LimitToCharacters(QLineEdit& field, int characters) {
  // No text of that many characters needs more UTF-16 units than this.
  field.setMaxLength(2 * characters);
  field.setValidator(new CharacterLimit(characters, &field));
}

}  // namespace platform
