// The main window as its description builds it: caption, bounds, colour,
// font, the menu and its order, the timers.
#include <algorithm>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "qt/qt_bridge.h"
#include "support/game_fixture.h"

namespace {

/// Waits until the shown form has been painted once: placed, sized and laid out.
void WaitForFirstPaint(const TForm1& form) {
  // At most 20000 ms are waited. A fatal failure returns from this helper only, so after a timeout
  // the calling test still runs on to its own checks.
  ASSERT_TRUE(QTest::qWaitFor([&] { return platform::RepaintCountersOf(form).paints >= 1; }, 20000))
      << "the form was never painted";
  // The paint may leave events queued; they are delivered here so that sizes read next are the
  // settled ones.
  QCoreApplication::sendPostedEvents();
  QApplication::processEvents();
}

// The search goes through the window's children at any depth and gives null where no menu bar
// exists. The window keeps ownership.
QMenuBar* MenuBarOf(const TForm1& form) { return platform::NativeWidget(form)->findChild<QMenuBar*>(); }

// A QAction's text keeps its "&" access-key marks, so a comparison sees them; the result is UTF-8,
// like the literals it is compared with.
std::vector<std::string> Texts(const QList<QAction*>& actions) {
  std::vector<std::string> texts;
  for (const QAction* a : actions) texts.push_back(a->text().toStdString());
  return texts;
}

class Form1Description : public GameFixture {};

TEST_F(Form1Description, CaptionColourAndFont) {
  EXPECT_EQ(form->Caption(), "  Новый старт: щелчок или Enter.");
  // The two leading spaces must reach Qt's title as well.
  EXPECT_EQ(platform::NativeWidget(*form)->windowTitle().toStdString(), form->Caption());
  // Blue is the high byte of the three: 0x99 blue, no green, no red.
  EXPECT_EQ(form->Color(), 0x00990000);
  EXPECT_EQ(form->Font().Name, "Arial");
  EXPECT_EQ(form->Font().Height, -15);
  EXPECT_EQ(form->Font().Charset, 204);
}

TEST_F(Form1Description, OpensAtItsOuterBounds) {
  CreateIn();
  form->Show();
  WaitForFirstPaint(*form);
  EXPECT_EQ(form->Left(), 692);
  EXPECT_EQ(form->Top(), 279);
  EXPECT_EQ(form->Width(), 862);
  EXPECT_EQ(form->Height(), 661);
  // The client area is what remains below the menu bar inside the frame.
  EXPECT_LT(form->ClientWidth(), 862);
  // The + 1 lets the height be exactly what the bar leaves: with a bar of 25, anything up to 636
  // passes. The width above must be strictly smaller than the outer one.
  EXPECT_LT(form->ClientHeight(), 661 - MenuBarOf(*form)->height() + 1);
  // The scene takes its size from the resize handler, so equality shows that the last resize
  // already had the final client size.
  EXPECT_EQ(Scene.ScreenW, form->ClientWidth());
  EXPECT_EQ(Scene.ScreenH, form->ClientHeight());
}

// Run on a 1920 x 1080 screen, where the bounds are kept, and (ctest's
// app_tests_on_*) on smaller ones, where they are moved and shrunk.
TEST_F(Form1Description, FitsTheScreenItOpensOn) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  CreateIn();
  form->Show();
  WaitForFirstPaint(*form);
  const QRect outer(form->Left(), form->Top(), form->Width(), form->Height());
  EXPECT_TRUE(area.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
  // On an area 800 wide the expected width is 800, on one 1920 wide it is 862.
  EXPECT_EQ(outer.width(), std::min(862, area.width())) << "shrunk only where it does not fit";
  EXPECT_EQ(outer.height(), std::min(661, area.height()));
  // The rectangle spans x 692 to 1553 and y 279 to 939. An area 1280 wide starting at 0 fails this
  // test although 862 would fit, so there only size and containment are checked.
  if (area.contains(QRect(692, 279, 862, 661))) {
    EXPECT_EQ(outer, QRect(692, 279, 862, 661)) << "kept where it fits";
  }
  EXPECT_EQ(Scene.ScreenW, form->ClientWidth());
  EXPECT_EQ(Scene.ScreenH, form->ClientHeight());
  // The client area is what the frame and the menu bar leave; its image
  // was made once, at that size, before the first paint.
  const QWidget* window = platform::NativeWidget(*form);
  // QWidget's width and height leave out the window frame, unlike the form's outer bounds above.
  EXPECT_EQ(form->ClientWidth(), window->width());
  EXPECT_EQ(form->ClientHeight(), window->height() - MenuBarOf(*form)->height());
  EXPECT_EQ(platform::RepaintCountersOf(*form).surfaces, 1);
}

TEST_F(Form1Description, MenuItemsInTheirOrder) {
  platform::TMenuItem* bar = form->MainMenu1->Items();
  // Fatal, so that no item is fetched by an index beyond the count.
  ASSERT_EQ(bar->Count(), 3);
  EXPECT_EQ(bar->Items(0), form->N1);
  EXPECT_EQ(bar->Items(1), form->N9);
  EXPECT_EQ(bar->Items(2), form->N5);
  EXPECT_EQ(form->N1->Caption(), "Действия:");
  EXPECT_EQ(form->N9->Caption(), "Настройка");
  EXPECT_EQ(form->N5->Caption(), "Выход");
  ASSERT_EQ(form->N1->Count(), 2);
  EXPECT_EQ(form->N1->Items(0), form->N6);
  EXPECT_EQ(form->N1->Items(1), form->N4);
  EXPECT_EQ(form->N6->Caption(), "Очиститка + Старт");
  EXPECT_EQ(form->N4->Caption(), "Торпеда");
  ASSERT_EQ(form->N9->Count(), 2);
  EXPECT_EQ(form->N9->Items(0), form->PenWidth1);
  EXPECT_EQ(form->N9->Items(1), form->PenColor1);
  EXPECT_EQ(form->PenWidth1->Caption(), "Pen.Width");
  EXPECT_EQ(form->PenColor1->Caption(), "Pen.Color");
  EXPECT_EQ(form->N5->Count(), 0);
  EXPECT_EQ(form->Menu(), form->MainMenu1);
}

TEST_F(Form1Description, MenuBarShowsTheCaptionsWithLatinAccessKeysOnly) {
  QMenuBar* bar = MenuBarOf(*form);
  ASSERT_NE(bar, nullptr);
  const QList<QAction*> top = bar->actions();
  EXPECT_EQ(Texts(top), (std::vector<std::string>{"Действия:", "Настройка", "Выход"}));
  ASSERT_EQ(top.size(), 3);
  ASSERT_NE(top[0]->menu(), nullptr);
  ASSERT_NE(top[1]->menu(), nullptr);
  EXPECT_EQ(top[2]->menu(), nullptr);  // "Выход" is a command on the bar itself
  EXPECT_EQ(Texts(top[0]->menu()->actions()), (std::vector<std::string>{"Очиститка + Старт", "Торпеда"}));
  // The captions themselves hold no "&". Both begin with P, so the second item takes its next
  // letter, e, to keep the keys distinct.
  EXPECT_EQ(Texts(top[1]->menu()->actions()), (std::vector<std::string>{"&Pen.Width", "P&en.Color"}));
  // An access key is part of the text; a shortcut is a separate property and must stay unset.
  for (const QAction* a : top[1]->menu()->actions()) EXPECT_TRUE(a->shortcut().isEmpty());
}

TEST_F(Form1Description, ChoosingACommandRunsItsHandler) {
  int exits = 0, widths = 0;
  // Replacing the handlers keeps the real ones from running: the pen width one would open an input
  // box. The lambdas refer to this test's local counters, so they must not fire after it ends.
  form->N5->OnClick = [&exits](platform::TObject* sender) {
    EXPECT_NE(sender, nullptr);
    ++exits;
  };
  form->PenWidth1->OnClick = [&widths](platform::TObject*) { ++widths; };
  QMenuBar* bar = MenuBarOf(*form);
  // Positions follow the menu order: 2 is the exit command, and 1 then 0 is Pen.Width.
  bar->actions()[2]->trigger();
  bar->actions()[1]->menu()->actions()[0]->trigger();
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(widths, 1);
}

TEST_F(Form1Description, TimersAreDisabledWithTheirIntervals) {
  EXPECT_FALSE(form->TM1->Enabled());
  EXPECT_EQ(form->TM1->Interval(), 10);
  EXPECT_FALSE(form->TM2->Enabled());
  EXPECT_EQ(form->TM2->Interval(), 20);
  // The cast only asks whether a handler is set; nothing is called.
  EXPECT_TRUE(static_cast<bool>(form->TM1->OnTimer));
  EXPECT_TRUE(static_cast<bool>(form->TM2->OnTimer));
  EXPECT_EQ(form->TM1->Owner(), form.get());
  EXPECT_EQ(form->TM2->Owner(), form.get());
}

TEST_F(Form1Description, EveryFormEventHasItsHandler) {
  EXPECT_TRUE(static_cast<bool>(form->OnCreate));
  EXPECT_TRUE(static_cast<bool>(form->OnDestroy));
  EXPECT_TRUE(static_cast<bool>(form->OnResize));
  EXPECT_TRUE(static_cast<bool>(form->OnPaint));
  EXPECT_TRUE(static_cast<bool>(form->OnClick));
  EXPECT_TRUE(static_cast<bool>(form->OnKeyDown));
}

}  // namespace
