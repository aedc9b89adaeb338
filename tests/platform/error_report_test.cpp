// The standard error report: its text, its caption, the real message box,
// and one box at a time.
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/form.h"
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

/// Calls `inspect` with the first message box that opens, within a few
/// seconds; closes any box still open afterwards, so that a failing test
/// cannot hang.
void WhenABoxOpens(std::function<void(QMessageBox*)> inspect, bool* seen) {
  auto* poll = new QTimer;
  auto* clock = new QElapsedTimer;
  clock->start();
  QObject::connect(poll, &QTimer::timeout, [poll, clock, inspect, seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box && clock->elapsed() < 5000) return;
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
          if (wait.elapsed() > 5000) break;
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
