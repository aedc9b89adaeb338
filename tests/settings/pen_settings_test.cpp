// The pen settings: the input boxes of "Pen.Width" and "Pen.Color", played
// through the real dialog, and what ends up in the canvas's pen.
#include <cstdlib>
#include <string>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>

#include "platform/dialogs.h"
#include "settings/input_box_driver.h"
#include "support/game_fixture.h"

using platform::TColor;

namespace {

constexpr TColor kDefaultColor = 0x00BBBB00;
constexpr int kDefaultWidth = 2;
// A pen unlike both defaults, so that a setting that changes nothing shows.
constexpr int kOtherWidth = 5;
constexpr TColor kOtherColor = 0x00112233;

class PenSettingsTest : public GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    CreateIn();
    canvas().Pen().SetWidth(kOtherWidth);
    canvas().Pen().SetColor(kOtherColor);
  }

public:
  // As the menu calls them: through the error report.
  void ClickPenWidth() {
    platform::Dispatch([this] { form->PenWidth1Click(nullptr); });
  }
  void ClickPenColor() {
    platform::Dispatch([this] { form->PenColor1Click(nullptr); });
  }

protected:
  int width() { return canvas().Pen().Width(); }
  TColor color() { return canvas().Pen().Color(); }
};

TEST_F(PenSettingsTest, EachBoxShowsItsCaptionPromptAndSelectedDefault) {
  struct Box {
    void (PenSettingsTest::*click)();
    std::string caption;
    std::string defaultText;
  };
  const Box boxes[] = {
      {&PenSettingsTest::ClickPenWidth, "Толщина линии пера (Pen.Width)", "2"},
      {&PenSettingsTest::ClickPenColor, "Цвет линии пера (Pen.Color)", "$BBBB00"},
  };
  for (const Box& box : boxes) {
    SCOPED_TRACE(box.caption);
    WhenInputBoxOpens player([&](InputBoxView& view) {
      EXPECT_EQ(view.dialog->windowTitle().toStdString(), box.caption);
      ASSERT_NE(view.prompt, nullptr);
      EXPECT_EQ(view.prompt->text().toStdString(), "Введите значение");
      EXPECT_LT(view.prompt->geometry().bottom(), view.field->geometry().top());
      EXPECT_EQ(view.field->text().toStdString(), box.defaultText);
      EXPECT_EQ(view.field->selectedText().toStdString(), box.defaultText);
      // 255 characters may take twice as many UTF-16 units; the field
      // itself counts characters (TheFieldCountsCharactersNotHalvesOfThem).
      EXPECT_EQ(view.field->maxLength(), 2 * 255);
      EXPECT_EQ(view.ok->text().toStdString(), "OK");
      EXPECT_EQ(view.cancel->text().toStdString(), "Cancel");
      EXPECT_TRUE(view.ok->isDefault());
      EXPECT_FALSE(view.cancel->isDefault());
      EXPECT_TRUE(view.dialog->isModal());
      EXPECT_EQ(view.dialog->windowModality(), Qt::ApplicationModal);
      EXPECT_EQ(view.dialog->minimumSize(), view.dialog->maximumSize());
      const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
      const QPoint boxCentre = view.dialog->frameGeometry().center();
      EXPECT_LE(std::abs(boxCentre.x() - screenCentre.x()), 1);
      EXPECT_LE(std::abs(boxCentre.y() - screenCentre.y()), 1);
      view.dialog->reject();
    });
    (this->*box.click)();
  }
}

TEST_F(PenSettingsTest, OkStoresTheTypedValue) {
  {
    // Typing replaces the selected default; Enter is OK.
    WhenInputBoxOpens player(TypeAndPressEnter("7"));
    ClickPenWidth();
  }
  EXPECT_EQ(width(), 7);
  {
    WhenInputBoxOpens player(EnterAndClickOk(" $123456"));
    ClickPenColor();
  }
  EXPECT_EQ(color(), 0x00123456);
  {
    // A negative colour names a system colour and is stored as it is.
    WhenInputBoxOpens player(EnterAndClickOk("$80000008"));
    ClickPenColor();
  }
  EXPECT_EQ(color(), platform::clWindowText);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PenSettingsTest, CancelEscAndTheCloseBoxStoreTheDefault) {
  struct Way {
    const char* name;
    std::function<void(InputBoxView&)> close;
  };
  const Way ways[] = {
      {"Cancel", [](InputBoxView& box) { QTest::mouseClick(box.cancel, Qt::LeftButton); }},
      {"Esc", [](InputBoxView& box) { QTest::keyClick(box.field, Qt::Key_Escape); }},
      {"close box", [](InputBoxView& box) { box.dialog->close(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    canvas().Pen().SetWidth(kOtherWidth);
    canvas().Pen().SetColor(kOtherColor);
    // Whatever was typed before closing is dropped.
    const auto typeThenClose = [&way](InputBoxView& box) {
      box.field->setText(QStringLiteral("9"));
      way.close(box);
    };
    {
      WhenInputBoxOpens player(typeThenClose);
      ClickPenWidth();
    }
    EXPECT_EQ(width(), kDefaultWidth);
    {
      WhenInputBoxOpens player(typeThenClose);
      ClickPenColor();
    }
    EXPECT_EQ(color(), kDefaultColor);
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(PenSettingsTest, TextThatIsNotANumberIsReportedAndKeepsThePen) {
  {
    WhenInputBoxOpens player(TypeAndPressEnter("12 "));
    ClickPenWidth();
  }
  {
    WhenInputBoxOpens player(EnterAndClickOk("teal"));
    ClickPenColor();
  }
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].caption, platform::Application->Title());
  EXPECT_EQ(errors[0].text, "'12 ' is not a valid integer value.");
  EXPECT_EQ(errors[1].caption, platform::Application->Title());
  EXPECT_EQ(errors[1].text, "'teal' is not a valid integer value.");
  EXPECT_EQ(width(), kOtherWidth);
  EXPECT_EQ(color(), kOtherColor);
}

// The message carries the entry as it was entered, a NUL, right-to-left
// letters and an override included, and nothing after them is lost.
TEST_F(PenSettingsTest, TheMessageHoldsTheEntryWhole) {
  const std::string entries[] = {std::string("5\0x", 3), "\u05E9\u05DC\u05D5\u05DD 12", "\u202E12345"};
  for (const std::string& entry : entries) {
    WhenInputBoxOpens player(EnterAndClickOk(entry));
    ClickPenWidth();
  }
  ASSERT_EQ(errors.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(errors[i].text, "'" + entries[i] + "' is not a valid integer value.");
  EXPECT_EQ(width(), kOtherWidth);
}

TEST_F(PenSettingsTest, NegativeWidthKeepsTheWidthWithoutAMessage) {
  for (const char* text : {"-1", "$FFFFFFFF", "-2147483648"}) {
    SCOPED_TRACE(text);
    WhenInputBoxOpens player(EnterAndClickOk(text));
    ClickPenWidth();
  }
  EXPECT_EQ(width(), kOtherWidth);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PenSettingsTest, TheFieldTakesAtMost255Characters) {
  {
    // 254 zeros and a 7 fill the field; the nines typed after are dropped.
    WhenInputBoxOpens player(TypeAndPressEnter(std::string(254, '0') + "7999"));
    ClickPenWidth();
  }
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(width(), 7);
}

namespace {

/// Pastes `text` into the field as a player does (the clipboard, then the
/// paste keys), and lets the field settle what fits.
void Paste(QLineEdit* field, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  QTest::keySequence(field, QKeySequence::Paste);
  QCoreApplication::processEvents();
}

}  // namespace

// Characters beyond the BMP take two UTF-16 units: the limit is 255 of
// them all the same, and what goes beyond it goes whole, never half of a
// pair or a base without its mark.
TEST(InputBoxTest, TheFieldCountsCharactersNotHalvesOfThem) {
  const QString grin = QString::fromUtf8("\U0001F600");
  const QString thumbWithTone = QString::fromUtf8("\U0001F44D\U0001F3FD");
  struct Case {
    const char* what;
    QString typed;     // put in at the cursor of an emptied field, as a paste
    QString expected;  // what the field then holds
  };
  const Case cases[] = {
      {"255 emoji fill the field", grin.repeated(255), grin.repeated(255)},
      {"the 256th emoji goes", grin.repeated(300), grin.repeated(255)},
      {"after one plain letter, 254 emoji", QStringLiteral("a") + grin.repeated(300),
       QStringLiteral("a") + grin.repeated(254)},
      {"a thumb with its skin tone goes whole", QString(254, u'0') + thumbWithTone, QString(254, u'0')},
      {"255 letters fit, the 256th goes", QString(256, u'z'), QString(255, u'z')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QString held;
    {
      WhenInputBoxOpens player([&](InputBoxView& box) {
        box.field->clear();
        Paste(box.field, c.typed);
        held = box.field->text();
        QTest::keyClick(box.field, Qt::Key_Return);
      });
      const std::string returned = platform::InputBox("caption", "prompt", "2");
      EXPECT_TRUE(returned == held.toStdString()) << "the box returns what its field holds";
    }
    EXPECT_TRUE(held == c.expected) << held.size() << " UTF-16 units held, " << c.expected.size() << " expected";
  }
  // Typed into the middle of a full field, a character does not push one
  // out at the end: it is refused.
  QString held;
  {
    WhenInputBoxOpens player([&](InputBoxView& box) {
      box.field->setText(grin.repeated(255));
      box.field->setCursorPosition(10);
      QTest::keyClicks(box.field, QStringLiteral("x"));
      held = box.field->text();
      box.cancel->click();
    });
    platform::InputBox("caption", "prompt", "2");
  }
  EXPECT_TRUE(held == grin.repeated(255)) << held.size() << " UTF-16 units held";
}

// A paste cut to the limit is one edit: undo brings back what the field
// held before it, and the undo steps before that are still there.
TEST(InputBoxTest, UndoAfterAPasteCutToTheLimitBringsBackTheTextBeforeIt) {
  struct Steps {
    QString afterPaste;
    QString afterUndo;
    QString afterSecondUndo;
    QString afterTypingIntoAFullField;
    QString afterUndoOfTyping;
  } seen;
  {
    WhenInputBoxOpens player([&](InputBoxView& box) {
      box.field->clear();
      QTest::keyClicks(box.field, QStringLiteral("12"));
      QTest::keyClicks(box.field, QStringLiteral("3"));
      Paste(box.field, QString(300, u'9'));
      seen.afterPaste = box.field->text();
      QTest::keySequence(box.field, QKeySequence::Undo);
      seen.afterUndo = box.field->text();
      QTest::keySequence(box.field, QKeySequence::Undo);
      seen.afterSecondUndo = box.field->text();
      // Full again: a key typed then is refused, and the paste's undo stays.
      QTest::keySequence(box.field, QKeySequence::Redo);
      QTest::keySequence(box.field, QKeySequence::Redo);
      QTest::keyClicks(box.field, QStringLiteral("x"));
      QCoreApplication::processEvents();
      seen.afterTypingIntoAFullField = box.field->text();
      QTest::keySequence(box.field, QKeySequence::Undo);
      seen.afterUndoOfTyping = box.field->text();
      box.cancel->click();
    });
    platform::InputBox("caption", "prompt", "2");
  }
  EXPECT_TRUE(seen.afterPaste == QStringLiteral("123") + QString(252, u'9')) << seen.afterPaste.size();
  EXPECT_TRUE(seen.afterUndo == QStringLiteral("123")) << seen.afterUndo.toStdString();
  EXPECT_TRUE(seen.afterSecondUndo.size() < 3) << seen.afterSecondUndo.toStdString();
  EXPECT_TRUE(seen.afterTypingIntoAFullField == QStringLiteral("123") + QString(252, u'9'))
      << seen.afterTypingIntoAFullField.size();
  EXPECT_TRUE(seen.afterUndoOfTyping == QStringLiteral("123")) << seen.afterUndoOfTyping.toStdString();
}

TEST_F(PenSettingsTest, PenSetHereSurvivesTheLauncher) {
  StartWithClient(600, 400);
  {
    WhenInputBoxOpens player(EnterAndClickOk("9"));
    ClickPenWidth();
  }
  {
    WhenInputBoxOpens player(EnterAndClickOk("$0000FF"));
    ClickPenColor();
  }
  form->DrawLauncher(Scene.Angle);
  form->FormPaint(nullptr);
  EXPECT_EQ(width(), 9);
  EXPECT_EQ(color(), 0x000000FF);
}

TEST_F(PenSettingsTest, BothGameTimersKeepTickingWhileTheBoxIsOpen) {
  int torpedoTicks = 0;
  int shipTicks = 0;
  form->TM1->OnTimer = [&](platform::TObject*) { ++torpedoTicks; };
  form->TM2->OnTimer = [&](platform::TObject*) { ++shipTicks; };
  form->TM2->SetInterval(20);
  form->TM1->SetEnabled(true);
  form->TM2->SetEnabled(true);
  // Ticks counted from the moment the box is open until it is closed.
  int torpedoAtOpen = 0, shipAtOpen = 0, torpedoWhileOpen = 0, shipWhileOpen = 0;
  {
    WhenInputBoxOpens player([&](InputBoxView& box) {
      torpedoAtOpen = torpedoTicks;
      shipAtOpen = shipTicks;
      QTimer::singleShot(100, box.dialog, [&, dialog = box.dialog] {
        torpedoWhileOpen = torpedoTicks - torpedoAtOpen;
        shipWhileOpen = shipTicks - shipAtOpen;
        dialog->reject();
      });
    });
    ClickPenWidth();
  }
  form->TM1->SetEnabled(false);
  form->TM2->SetEnabled(false);
  EXPECT_GT(torpedoWhileOpen, 0);
  EXPECT_GT(shipWhileOpen, 0);
  EXPECT_EQ(width(), kDefaultWidth);
}

TEST(InputBoxTest, ReturnsTheDefaultTextUnchangedOnCancel) {
  // Longer than the field takes: Cancel still gives it back whole.
  const std::string longDefault(300, 'x');
  WhenInputBoxOpens player([](InputBoxView& box) { QTest::keyClick(box.field, Qt::Key_Escape); });
  EXPECT_EQ(platform::InputBox("caption", "prompt", longDefault), longDefault);
}

}  // namespace
