// Keys and clicks as the window system delivers them: real Qt events on a
// shown window, read back through the form's OnKeyDown and OnClick.
#include <memory>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "platform/forms.h"
#include "qt/qt_bridge.h"

using namespace platform;

namespace {

// Each test gets a form of its own, shown and active, with a menu titled "Actions" holding the
// single entry "Command". The handlers only count or record, so a test sends Qt events and then
// compares clicks, menuCommands and keys with what it expects.
class InputTest : public ::testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>();
    auto* menu = new TMainMenu(form.get());
    auto* actions = new TMenuItem(menu);
    actions->SetCaption("Actions");
    menu->Items()->Add(actions);
    auto* command = new TMenuItem(menu);
    command->SetCaption("Command");
    command->OnClick = [this](TObject*) { ++menuCommands; };
    actions->Add(command);
    form->SetMenu(menu);
    form->SetBounds(100, 100, 400, 300);
    form->OnClick = [this](TObject*) { ++clicks; };
    // Records the code alone; the shift state is dropped and the key, passed by reference, is left
    // unchanged.
    form->OnKeyDown = [this](TObject*, std::uint16_t& key, TShiftState) { keys.push_back(key); };
    form->Show();
    // Key events sent to the window go to its focus widget, so the window has to be active first.
    // A fatal failure here makes GoogleTest skip the test body.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
  }

  // The handlers capture this fixture, and keys is declared after form, so by default it would be
  // destroyed first. Resetting the form here ends it while everything its handlers touch still
  // exists.
  void TearDown() override { form.reset(); }

  QWidget* window() const { return NativeWidget(*form); }
  QWidget* client() const { return NativeClientWidget(*form); }
  QWindow* handle() const { return window()->windowHandle(); }
  QMenuBar* menuBar() const { return window()->findChild<QMenuBar*>(); }

  /// A point of the client area in the top-level window's coordinates.
  QPoint InClient(int x, int y) const { return client()->mapTo(window(), QPoint(x, y)); }

  /// A key pressed on the keyboard: delivered to whichever widget has the focus.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Sent to the window, not to a widget, so that Qt chooses the receiver; a test that lost the
    // focus to a menu would see its keys go missing.
    QTest::keyClick(handle(), key, modifiers);
  }

  std::unique_ptr<TForm> form;
  int clicks = 0;
  int menuCommands = 0;
  std::vector<std::uint16_t> keys;
};

TEST_F(InputTest, KeysReachTheHandlerAsVirtualKeyCodes) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::uint16_t code;
  };
  // The keypad's Enter and arrows are expected to give the same codes as the main keys. F5 is
  // written as VK_F1 + 4 because the function key codes are consecutive.
  const Case cases[] = {
      {Qt::Key_Return, Qt::NoModifier, VK_RETURN},       {Qt::Key_Enter, Qt::KeypadModifier, VK_RETURN},
      {Qt::Key_Left, Qt::NoModifier, VK_LEFT},           {Qt::Key_Up, Qt::NoModifier, VK_UP},
      {Qt::Key_Right, Qt::NoModifier, VK_RIGHT},         {Qt::Key_Down, Qt::NoModifier, VK_DOWN},
      {Qt::Key_Left, Qt::KeypadModifier, VK_LEFT},       {Qt::Key_A, Qt::NoModifier, 'A'},
      {Qt::Key_Space, Qt::NoModifier, VK_SPACE},         {Qt::Key_Tab, Qt::NoModifier, VK_TAB},
      {Qt::Key_F5, Qt::NoModifier, static_cast<std::uint16_t>(VK_F1 + 4)},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that the comparison also fails if one key press is reported twice.
    keys.clear();
    Press(c.key, c.modifiers);
    EXPECT_EQ(keys, std::vector<std::uint16_t>{c.code}) << "Qt key " << c.key;
  }
  keys.clear();
  QKeyEvent unknown(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier);
  // sendEvent delivers synchronously and does not take ownership, so the event can live on the
  // stack.
  QApplication::sendEvent(client(), &unknown);
  EXPECT_EQ(keys, std::vector<std::uint16_t>{0}) << "a key with no code still reaches the handler";
}

TEST_F(InputTest, EveryAutoRepeatedKeyDownIsACallOfItsOwn) {
  for (int i = 0; i < 3; ++i) {
    // The first event is the real press and the next two are marked as repeats, with no release
    // between them.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), /*autorep=*/i > 0);
    QApplication::sendEvent(client(), &press);
  }
  EXPECT_EQ(keys, (std::vector<std::uint16_t>{VK_LEFT, VK_LEFT, VK_LEFT}));
}

TEST_F(InputTest, ArrowKeyAfterAMenuClosedByEscapeReachesThePlayArea) {
  QMenu* dropDown = menuBar()->actions().front()->menu();
  ASSERT_NE(dropDown, nullptr);
  const QPoint entry = menuBar()->actionGeometry(menuBar()->actions().front()).center();
  // actionGeometry is in the menu bar's coordinates while the click goes to the top-level window,
  // hence the mapping.
  QTest::mouseClick(handle(), Qt::LeftButton, Qt::NoModifier, menuBar()->mapTo(window(), entry));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dropDown->isVisible(); }));

  // The open menu is a window of its own, so the key is sent to it and not through Press.
  QTest::keyClick(dropDown, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dropDown->isVisible(); }));
  // The play area takes the focus back once the menu has gone.
  ASSERT_TRUE(QTest::qWaitFor([&] { return client()->hasFocus(); }, 20000)) << "the play area never got the focus back";

  Press(Qt::Key_Left);
  Press(Qt::Key_Up);
  // keys was not cleared after the menu closed, so an Escape that leaked to the handler would fail
  // this too.
  EXPECT_EQ(keys, (std::vector<std::uint16_t>{VK_LEFT, VK_UP}));
  EXPECT_EQ(menuCommands, 0);
  EXPECT_FALSE(dropDown->isVisible());
}

TEST_F(InputTest, ArrowKeyAfterAMenuCommandReachesThePlayArea) {
  QMenu* dropDown = menuBar()->actions().front()->menu();
  const QPoint entry = menuBar()->actionGeometry(menuBar()->actions().front()).center();
  QTest::mouseClick(handle(), Qt::LeftButton, Qt::NoModifier, menuBar()->mapTo(window(), entry));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dropDown->isVisible(); }));
  // Down makes the entry current and Return triggers it.
  QTest::keyClick(dropDown, Qt::Key_Down);
  QTest::keyClick(dropDown, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return menuCommands == 1; }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return client()->hasFocus(); }, 20000)) << "the play area never got the focus back";

  Press(Qt::Key_Right);
  EXPECT_EQ(keys, std::vector<std::uint16_t>{VK_RIGHT});
}

// F10, and Alt pressed and released alone, hand the keyboard to the menu
// bar, its first title current; the arrows then move along the bar and
// nothing reaches the handler until Esc gives the keys back.
TEST_F(InputTest, F10AndAltOperateTheMenuBarUntilEscape) {
  QMenu* dropDown = menuBar()->actions().front()->menu();
  for (const Qt::Key key : {Qt::Key_F10, Qt::Key_Alt}) {
    keys.clear();
    if (key == Qt::Key_Alt) {
      // Alt is held during its press and no longer at its release, so the two events carry
      // different modifiers, which a single Press could not express.
      QTest::keyPress(handle(), Qt::Key_Alt, Qt::AltModifier);
      QTest::keyRelease(handle(), Qt::Key_Alt, Qt::NoModifier);
      keys.clear();  // the press itself is an ordinary key-down
    } else {
      // Nothing is cleared after this, so the empty list expected below also covers F10 itself.
      Press(key);
    }
    EXPECT_TRUE(menuBar()->hasFocus()) << "Qt key " << key;
    EXPECT_EQ(menuBar()->activeAction(), menuBar()->actions().front());
    EXPECT_FALSE(dropDown->isVisible());
    Press(Qt::Key_Left);
    Press(Qt::Key_Right);
    Press(Qt::Key_Up);
    EXPECT_EQ(keys, std::vector<std::uint16_t>{}) << "Qt key " << key;
    // An arrow may have opened the drop-down. That takes an Escape of its own, before the one that
    // leaves the bar.
    if (dropDown->isVisible()) QTest::keyClick(dropDown, Qt::Key_Escape);
    Press(Qt::Key_Escape);
    EXPECT_TRUE(client()->hasFocus());
    Press(Qt::Key_Left);
    EXPECT_EQ(keys, std::vector<std::uint16_t>{VK_LEFT}) << "Qt key " << key;
  }
  EXPECT_EQ(menuCommands, 0);
}

TEST_F(InputTest, ClicksFollowTheLeftButtonInsideTheClientArea) {
  const QPoint inside = InClient(50, 50);
  // Five pixels in from the bar's right edge, at half its height.
  const QPoint onMenuBar = menuBar()->mapTo(window(), QPoint(menuBar()->width() - 5, menuBar()->height() / 2));

  // The counts below are cumulative: each step expects either one more click or the same total as
  // before.
  QTest::mouseClick(handle(), Qt::LeftButton, Qt::NoModifier, inside);
  EXPECT_EQ(clicks, 1) << "press and release inside";

  QTest::mousePress(handle(), Qt::LeftButton, Qt::NoModifier, inside);
  QTest::mouseRelease(handle(), Qt::LeftButton, Qt::NoModifier, onMenuBar);
  EXPECT_EQ(clicks, 1) << "released outside the client area";

  // A double click contains two presses and two releases, yet the total may only go from 1 to 2.
  QTest::mouseDClick(handle(), Qt::LeftButton, Qt::NoModifier, inside);
  EXPECT_EQ(clicks, 2) << "a double click is one click";

  QTest::mouseClick(handle(), Qt::RightButton, Qt::NoModifier, inside);
  QTest::mouseClick(handle(), Qt::MiddleButton, Qt::NoModifier, inside);
  EXPECT_EQ(clicks, 2) << "other buttons";

  QTest::mouseClick(handle(), Qt::LeftButton, Qt::NoModifier, onMenuBar);
  EXPECT_EQ(clicks, 2) << "on the menu bar";

  // The top left pixel belongs to the client area, so a click at 0, 0 counts.
  QTest::mouseClick(handle(), Qt::LeftButton, Qt::NoModifier, InClient(0, 0));
  EXPECT_EQ(clicks, 3) << "the client area's corner";
}

}  // namespace
