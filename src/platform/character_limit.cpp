#include "platform/character_limit.h"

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

class CharacterLimit : public QValidator {
public:
  CharacterLimit(int characters, QObject* parent) : QValidator(parent), characters_(characters) {}

  State validate(QString& input, int& pos) const override {
    qsizetype excess = CodePoints(input) - characters_;
    if (excess <= 0) return Acceptable;
    // The characters just before the cursor are the ones the edit brought:
    // they go, whole clusters at a time; then from the end, if the cursor
    // had too few before it.
    const qsizetype cut = ClustersBefore(input, pos, excess);
    input.remove(cut, pos - cut);
    pos = static_cast<int>(cut);
    if (excess > 0) input.truncate(ClustersBefore(input, input.size(), excess));
    pos = std::min(pos, static_cast<int>(input.size()));
    return Acceptable;
  }

private:
  int characters_;
};

}  // namespace

void LimitToCharacters(QLineEdit& field, int characters) {
  // No text of that many characters needs more UTF-16 units than this.
  field.setMaxLength(2 * characters);
  field.setValidator(new CharacterLimit(characters, &field));
}

}  // namespace platform
