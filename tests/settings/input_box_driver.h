// Plays the player's part in an input box: waits, from inside the box's own
// loop, until the box is open, then acts on it.
#pragma once

#include <functional>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

/// The parts of an open input box.
struct InputBoxView {
  QDialog* dialog = nullptr;
  QLabel* prompt = nullptr;
  QLineEdit* field = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
};

inline InputBoxView ViewOf(QDialog& dialog) {
  return InputBoxView{&dialog, dialog.findChild<QLabel*>(QStringLiteral("Prompt")),
                      dialog.findChild<QLineEdit*>(QStringLiteral("Edit")),
                      dialog.findChild<QPushButton*>(QStringLiteral("OK")),
                      dialog.findChild<QPushButton*>(QStringLiteral("Cancel"))};
}

/// Runs `action` once on the next input box that opens while this object
/// lives. A box that is still open five seconds after the action is
/// cancelled, and a box that never opens is a failure, so that a broken
/// test ends instead of waiting for the player.
class WhenInputBoxOpens {
public:
  explicit WhenInputBoxOpens(std::function<void(InputBoxView&)> action) : action_(std::move(action)) {
    poll_.setInterval(kPollMs);
    QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
    poll_.start();
  }
  ~WhenInputBoxOpens() {
    poll_.stop();
    if (!acted_) ADD_FAILURE() << "no input box opened";
  }
  WhenInputBoxOpens(const WhenInputBoxOpens&) = delete;
  WhenInputBoxOpens& operator=(const WhenInputBoxOpens&) = delete;

private:
  static constexpr int kPollMs = 5;
  static constexpr int kPatienceTicks = 1000;

  void Poll() {
    if (acted_) {
      if (opened_ && opened_->isVisible() && ++ticksSinceAction_ > kPatienceTicks) {
        ADD_FAILURE() << "the input box stayed open";
        opened_->reject();
      }
      return;
    }
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog->objectName() != QStringLiteral("InputBox") || !dialog->isVisible()) return;
    acted_ = true;
    opened_ = dialog;
    InputBoxView view = ViewOf(*dialog);
    ASSERT_NE(view.field, nullptr);
    ASSERT_NE(view.ok, nullptr);
    ASSERT_NE(view.cancel, nullptr);
    action_(view);
  }

  std::function<void(InputBoxView&)> action_;
  QTimer poll_;
  QPointer<QDialog> opened_;
  bool acted_ = false;
  int ticksSinceAction_ = 0;
};

/// Types `text` over the selected default text and presses Enter.
inline std::function<void(InputBoxView&)> TypeAndPressEnter(const std::string& text) {
  return [text](InputBoxView& box) {
    QTest::keyClicks(box.field, QString::fromStdString(text));
    QTest::keyClick(box.field, Qt::Key_Return);
  };
}

/// Replaces the field's text and clicks OK.
inline std::function<void(InputBoxView&)> EnterAndClickOk(const std::string& text) {
  return [text](InputBoxView& box) {
    box.field->setText(QString::fromStdString(text));
    QTest::mouseClick(box.ok, Qt::LeftButton);
  };
}
