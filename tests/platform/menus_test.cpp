// Access keys of menu captions: Latin letters and digits only, the first
// free one in each level.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyle>
#include <QToolButton>

#include "platform/form.h"
#include "platform/menus.h"
#include "qt/qt_bridge.h"

using Captions = std::vector<std::string>;

struct AccessKeyCase {
  const char* name;
  Captions captions;
  Captions shown;
};

class MenuAccessKeys : public ::testing::TestWithParam<AccessKeyCase> {};

TEST_P(MenuAccessKeys, GoToTheFirstFreeLatinLetterOrDigit) {
  EXPECT_EQ(platform::WithAccessKeys(GetParam().captions), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, MenuAccessKeys,
    ::testing::Values(AccessKeyCase{"PenSettings", {"Pen.Width", "Pen.Color"}, {"&Pen.Width", "P&en.Color"}},
                      AccessKeyCase{"CyrillicGetsNone", {"Действия:", "Настройка", "Выход"},
                                    {"Действия:", "Настройка", "Выход"}},
                      AccessKeyCase{"CaseIsIgnored", {"Open", "open"}, {"&Open", "o&pen"}},
                      AccessKeyCase{"DigitsCount", {"1st", "12"}, {"&1st", "1&2"}},
                      AccessKeyCase{"MixedScripts", {"Старт 2", "Торпеда T"}, {"Старт &2", "Торпеда &T"}},
                      AccessKeyCase{"NoFreeLetterLeft", {"ab", "ba", "a"}, {"&ab", "&ba", "a"}},
                      AccessKeyCase{"LiteralAmpersandDoubled", {"A&B"}, {"&A&&B"}},
                      AccessKeyCase{"Empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Menu, ChangedCaptionKeepsItsAccessKeyOnTheMenu) {
  platform::TForm form;
  auto* menu = new platform::TMainMenu(&form);
  auto* settings = new platform::TMenuItem(menu);
  settings->SetCaption("Settings");
  menu->Items()->Add(settings);
  auto* width = new platform::TMenuItem(menu);
  width->SetCaption("Width");
  settings->Add(width);
  auto* size = new platform::TMenuItem(menu);
  size->SetCaption("Size");
  settings->Add(size);
  form.SetMenu(menu);
  size->SetCaption("Scale");
  QMenuBar* bar = platform::NativeWidget(form)->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  const QList<QAction*> items = bar->actions().at(0)->menu()->actions();
  EXPECT_EQ(items.at(0)->text().toStdString(), "&Width");
  EXPECT_EQ(items.at(1)->text().toStdString(), "&Scale");
}

// The button a menu bar shows when its titles do not fit gets its picture
// when it is first drawn, not as the bar is made; drawn, it is the
// desktop style's own.
TEST(Menu, BarsMoreButtonHasTheStylesPicture) {
  platform::TForm form;
  QMenuBar* bar = platform::NativeWidget(form)->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
  ASSERT_NE(more, nullptr);
  // The desktop's style, under the application's own where that wraps it.
  const QStyle* desktop = QApplication::style();
  if (const auto* proxy = qobject_cast<const QProxyStyle*>(desktop)) desktop = proxy->baseStyle();
  // Both icons are asked for the same sizes in the same order: Qt 6.8
  // gives a first picture of a size a little differently scaled from the
  // ones after it. Compared as colours, which the premultiplied bytes of
  // transparent pixels do not change.
  const QIcon expected = desktop->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
  for (const int size : {16, 32}) {
    for (const qreal scale : {1.0, 2.0}) {
      const QImage shown = more->icon().pixmap(QSize(size, size), scale).toImage().convertToFormat(QImage::Format_ARGB32);
      const QImage own = expected.pixmap(QSize(size, size), scale).toImage().convertToFormat(QImage::Format_ARGB32);
      ASSERT_FALSE(own.isNull());
      EXPECT_EQ(shown, own) << size << " px at scale " << scale;
    }
  }
  EXPECT_FALSE(more->icon().availableSizes().isEmpty());
}
