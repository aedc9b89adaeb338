// The standard error report: its text, its caption, the real message box,
// and one box at a time.
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>

#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/form.h"
#include "platform/qt/report_text.h"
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

// ---- What the box shows: the whole message, in its own order, wrapped.

namespace {

/// The text without the marks that only steer its layout.
std::u16string WithoutMarks(const QString& shown) {
  std::u16string text;
  for (const QChar c : shown) {
    const char16_t u = c.unicode();
    if (u == 0x200B || u == 0x200E || (u >= 0x2066 && u <= 0x2069)) continue;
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

// Right-to-left text and direction controls in the entry stay in the
// entry: the sentence reads left to right around it, whatever it holds.
TEST(ErrorReportText, RightToLeftTextAndOverridesInTheEntryCannotReorderTheSentence) {
  const char* const entries[] = {
      "\u05E9\u05DC\u05D5\u05DD",                    // Hebrew
      "\u0645\u0631\u062D\u0628\u0627 \u0661\u0662",  // Arabic, with Arabic digits
      "\u202E12345",                                  // a right-to-left override
      "\u202B\u05D0",                                 // an embedding, never closed
      "1\u2069\u202E2",                               // a closing isolate of its own, then an override
      "\u2067\u05D0\u2067",                           // isolates it leaves open
  };
  for (const char* entry : entries) {
    SCOPED_TRACE(entry);
    const QString shown = Shown("'%s' is not a valid integer value", {entry});
    EXPECT_EQ(WithoutMarks(shown), WithoutMarks(QStringLiteral("'%1' is not a valid integer value.").arg(QString::fromUtf8(entry))));
    EXPECT_TRUE(shown.contains(QString::fromUtf8(entry))) << "the entry is shown as it was entered";
    const Layout layout(shown);
    const qsizetype quote = shown.indexOf(u'\'');
    const qsizetype is = shown.indexOf(QStringLiteral("is not"));
    const qsizetype valid = shown.indexOf(QStringLiteral("valid"));
    const qsizetype stop = shown.size() - 1;
    EXPECT_LT(layout.LeftOf(quote), layout.LeftOf(is));
    EXPECT_LT(layout.LeftOf(is), layout.LeftOf(valid));
    EXPECT_LT(layout.LeftOf(valid), layout.LeftOf(stop));
  }
  // A folder with a right-to-left name, and a reason in that script too.
  const QString shown = Shown("Cannot open file \"%s\". %s", {"/\u05EA\u05D9\u05E7\u05D9\u05D9\u05D4/krug.bmp",
                                                             "\u05D0\u05D9\u05DF \u05E7\u05D5\u05D1\u05E5"});
  const Layout layout(shown);
  EXPECT_LT(layout.LeftOf(shown.indexOf(QStringLiteral("Cannot"))), layout.LeftOf(shown.indexOf(QStringLiteral("file"))));
  EXPECT_LT(layout.LeftOf(shown.indexOf(QStringLiteral("file"))), layout.LeftOf(shown.indexOf(QStringLiteral("krug"))));
  EXPECT_LT(layout.LeftOf(shown.indexOf(QStringLiteral("krug"))), layout.LeftOf(shown.indexOf(u'\u05D0')));
}

namespace {

/// Shows `error` in the real box and measures it.
struct BoxSeen {
  QString text;
  QRect frame;
  QRect screen;
  bool textFits = false;  // the label shows all its lines at its width
};

BoxSeen ShowInTheBox(const std::exception& error) {
  BoxSeen seen;
  bool opened = false;
  WhenABoxOpens(
      [&](QMessageBox* box) {
        QApplication::processEvents();
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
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
// a path of 3,000 characters, and an entry of 255 emoji.
TEST(ErrorReportText, LongTextWithoutBlanksWrapsInsideABoxThatFitsTheScreen) {
  std::string path = "/tmp/";
  while (path.size() < 3000) path += "abcdefghijklmnopqrstuvwxyz"[path.size() % 26];
  std::string emoji;
  for (int i = 0; i < 255; ++i) emoji += "\U0001F600";
  const platform::EFOpenError openError(platform::Format("Cannot open file \"%s\". %s", {path, "No such file or directory"}));
  const platform::EConvertError convertError(platform::Format("'%s' is not a valid integer value", {emoji}));
  for (const platform::Exception* error : {static_cast<const platform::Exception*>(&openError),
                                           static_cast<const platform::Exception*>(&convertError)}) {
    SCOPED_TRACE(error->Message().substr(0, 20));
    const BoxSeen seen = ShowInTheBox(*error);
    EXPECT_EQ(WithoutMarks(seen.text), QString::fromStdString(error->Message() + ".").toStdU16String());
    EXPECT_TRUE(seen.textFits) << "clipped";
    EXPECT_TRUE(seen.screen.contains(seen.frame)) << "box " << seen.frame.width() << " x " << seen.frame.height()
                                                  << " on " << seen.screen.width() << " x " << seen.screen.height();
  }
}
