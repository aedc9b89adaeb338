// A handler that fails on every tick of a running timer, with the real error
// box: the player sees one box at a time, never a pile of them, and the game
// goes on under it.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/keys.h"
#include "platform/timer.h"
#include "support/game_fixture.h"

namespace {

int VisibleBoxes() {
  int boxes = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMessageBox*>(w) && w->isVisible()) ++boxes;
  return boxes;
}

}  // namespace

class FailingTimers : public GameFixture {};

// Both timers fail after their step, on every tick, while a torpedo flies
// and the ship crosses. A timer does not tick again while its own handler's
// box is open (the box runs inside that handler), but the other one does:
// its failures are dropped, not stacked and not queued, and its step still
// moves the game under the box. After OK the next failure opens the next box.
TEST_F(FailingTimers, ShowOneBoxAtATimeWhileTheGameMovesOnUnderIt) {
  StartWithClient(845, 600);
  form->Show();
  platform::Application->SetErrorReportHook(nullptr);  // the real box
  int failures = 0;
  for (platform::TTimer* timer : {form->TM1, form->TM2}) {
    timer->OnTimer = [step = timer->OnTimer, &failures](platform::TObject* s) {
      step(s);
      ++failures;
      throw platform::EInvalidGraphic("Bitmap image is not valid");
    };
  }
  const int droppedBefore = platform::Application->SuppressedErrorCount();

  constexpr int kBoxesToClose = 4;
  int closed = 0;
  int mostAtOnce = 0;
  int gameMovedUnderABox = 0;
  std::vector<std::string> texts;
  QMessageBox* open = nullptr;
  std::pair<int, int> atOpen;  // ship x, torpedo distance
  QElapsedTimer openFor;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    mostAtOnce = std::max(mostAtOnce, VisibleBoxes());
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    if (box != open) {
      open = box;
      atOpen = {Scene.ShipX, Scene.TorpDist};
      openFor.start();
      return;
    }
    // The box stays open until the other timer has moved the game under it
    // (however long a busy machine takes to tick it), or for a deadline.
    const bool moved = std::pair{Scene.ShipX, Scene.TorpDist} != atOpen;
    if (!moved && openFor.elapsed() < 15000) return;
    if (moved) ++gameMovedUnderABox;
    texts.push_back(box->text().toStdString());
    if (++closed == kBoxesToClose) {
      form->TM1->SetEnabled(false);
      form->TM2->SetEnabled(false);
    }
    open = nullptr;
    box->button(QMessageBox::Ok)->click();
  });
  watcher.start(5);

  form->N6Click(nullptr);  // the ship's timer starts
  std::uint16_t up = platform::VK_UP;
  form->FormKeyDown(nullptr, up, {});  // and the torpedo's, straight up
  EXPECT_TRUE(QTest::qWaitFor([&] { return closed == kBoxesToClose && !QApplication::activeModalWidget(); }, 90000));
  watcher.stop();

  EXPECT_EQ(mostAtOnce, 1);
  EXPECT_EQ(closed, kBoxesToClose);
  EXPECT_EQ(gameMovedUnderABox, kBoxesToClose);
  for (const std::string& text : texts) EXPECT_EQ(text, "Bitmap image is not valid.");
  // Every failure was either on view or dropped.
  const int dropped = platform::Application->SuppressedErrorCount() - droppedBefore;
  EXPECT_EQ(dropped, failures - kBoxesToClose);
  EXPECT_GE(dropped, kBoxesToClose);
  EXPECT_TRUE(QTest::qWaitFor([] { return VisibleBoxes() == 0; }, 20000)) << VisibleBoxes() << " boxes still on view";

  // The game still takes the player's keys.
  const double angle = Scene.Angle;
  std::uint16_t left = platform::VK_LEFT;
  EXPECT_TRUE(platform::Dispatch([&] { form->FormKeyDown(nullptr, left, {}); }));
  EXPECT_DOUBLE_EQ(Scene.Angle, angle + Scene.AngleStep);
  form->Hide();
}
