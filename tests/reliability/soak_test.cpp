// A soak of the running game: the real message loop and the real timers
// (offscreen), driven for TORPEDO_SOAK_SECONDS (60 by default) by a seeded
// random stream of player actions sent as window-system events: keys (with
// auto-repeat), clicks, menu commands, both input boxes answered with random
// text (and the error box that follows bad text), resizes from 1 × 1 up to
// 4000 × 3000, minimise and restore. It checks that the game never dies,
// that its memory stays flat, and that the scene stays consistent: the
// launcher centre follows the client width, and the torpedo's timer runs
// exactly while a torpedo is flying. TORPEDO_SOAK_SEED picks another stream.
//
// By hand, for an hour: TORPEDO_SOAK_SECONDS=3600 build/dev/tests/soak_tests
#include <unistd.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "platform/application.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/keys.h"
#include "qt/qt_bridge.h"
#include "qt/report_text.h"
#include "platform/sysutils.h"
#include "platform/timer.h"
#include "support/game_fixture.h"

namespace {

// An unset or empty variable gives the fallback, but text that does not start with a number gives
// 0 through atoi, so "abc" for the seconds means a run of no length.
int EnvInt(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

// The second field of statm is the resident size in pages; with 4096-byte pages each counts 4 KiB.
// If the file cannot be read the result is 0.
long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// On Linux ru_maxrss is in KiB and is the highest value of the process's life, so it includes the
// largest windows and never falls. It is therefore printed, not compared.
long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Drives the game from inside its own message loop. A 3 ms timer calls Tick, which either answers
// the modal window that is open or checks the scene and performs one random action. Meanwhile the
// wrapped game handlers keep flying_, the test's own idea of whether a torpedo is in flight, for
// comparison with the real timer. Findings are collected as text and reported after the loop ends.
// The handlers capture this, so the object must outlive the message loop.
class Soak {
public:
  Soak(unsigned seed, int seconds) : rng_(seed), seed_(seed), seconds_(seconds) {}

  /// Hooks the checks into the game's handlers and starts driving once the
  /// message loop runs.
  void Arm() {
    // Both widgets are looked up once and kept, so the form must exist before Arm is called.
    window_ = platform::NativeWidget(*Form1);
    client_ = platform::NativeClientWidget(*Form1);

    auto keyDown = Form1->OnKeyDown;
    // The game's handler runs first and takes the key by reference, so the test below sees what
    // the handler left in it. Each Up counts as a launch, even during a flight, so launches_ can
    // exceed the flights out and hits together.
    Form1->OnKeyDown = [this, keyDown](platform::TObject* s, std::uint16_t& key, platform::TShiftState shift) {
      keyDown(s, key, shift);
      if (key == platform::VK_UP) {
        flying_ = true;
        ++launches_;
      }
    };
    auto torpedoTick = Form1->TM1->OnTimer;
    // The flight is checked and the distance read before the game's handler runs, because that
    // handler moves the torpedo and may stop the timer. A timer found stopped after its own tick
    // means that the torpedo left without a hit.
    Form1->TM1->OnTimer = [this, torpedoTick](platform::TObject* s) {
      if (!flying_) Violation("the torpedo's timer ticked with no torpedo in flight");
      const int dist = Scene.TorpDist;
      torpedoTick(s);
      if (Scene.TorpDist != dist + 2) Violation("a torpedo step did not advance the torpedo by 2");
      if (!Form1->TM1->Enabled()) {
        flying_ = false;
        ++flightsOut_;
      }
    };
    auto shipTick = Form1->TM2->OnTimer;
    // The ship's timer being off after its own tick is taken as a hit. The torpedo's timer must
    // then be off too, and flying_ is cleared here because no further torpedo tick would do it.
    Form1->TM2->OnTimer = [this, shipTick](platform::TObject* s) {
      shipTick(s);
      if (!Form1->TM2->Enabled()) {
        ++hits_;
        if (Form1->TM1->Enabled()) Violation("a hit left the torpedo's timer running");
        flying_ = false;
      }
    };

    clock_.start();
    driver_.setInterval(3);
    QObject::connect(&driver_, &QTimer::timeout, [this] { Tick(); });
    driver_.start();
  }

  void Report() const {
    std::printf("soak: seed %u, %.1f s, %d actions:", seed_, elapsedAtEnd_ / 1000.0, actions_);
    for (const auto& [kind, count] : counts_) std::printf(" %s %d,", kind.c_str(), count);
    std::printf(" launches %d, flights out %d, hits %d\n", launches_, flightsOut_, hits_);
    std::printf("soak: resident KiB at 845 x 600, every 3 s:");
    for (const long kib : baseline_) std::printf(" %ld", kib);
    std::printf("\n");
    std::printf("soak: resident at %zu samples of 845 x 600: first %ld KiB, last %ld KiB, highest %ld KiB; peak %ld KiB\n",
                baseline_.size(), baseline_.empty() ? 0 : baseline_.front(), baseline_.empty() ? 0 : baseline_.back(),
                baseline_.empty() ? 0 : *std::max_element(baseline_.begin(), baseline_.end()), PeakResidentKiB());
  }

  const std::vector<std::string>& violations() const { return violations_; }
  int actions() const { return actions_; }
  bool finished() const { return finished_; }
  const std::vector<long>& baseline() const { return baseline_; }
  // Looks the kind up without inserting it, so a kind that never came up gives 0.
  int count(const std::string& kind) const {
    const auto it = counts_.find(kind);
    return it == counts_.end() ? 0 : it->second;
  }

private:
  // Gives 0 to n - 1, so n must be at least 1. The standard leaves the distribution's algorithm
  // open, so one seed can give different streams with different standard libraries.
  int Roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  void Count(const char* kind) {
    ++actions_;
    ++counts_[kind];
  }
  // Keeps the first 20 findings, since a broken rule would otherwise add one on nearly every tick.
  // The action count shows how far into the stream it happened.
  void Violation(const std::string& what) {
    if (violations_.size() < 20) violations_.push_back(what + " (after " + std::to_string(actions_) + " actions)");
  }

  void Tick() {
    int boxes = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && (qobject_cast<QMessageBox*>(w) || w->objectName() == QLatin1String("InputBox"))) ++boxes;
    if (boxes > 1) Violation("two dialogs open at once");

    // While a modal window is open nothing below runs, neither the scene checks nor the sampling
    // nor the end of the run, so a soak can last slightly longer than its set time.
    if (QWidget* modal = QApplication::activeModalWidget()) {
      Answer(modal);
      return;
    }
    // Answer clears expectedError_ when it meets the box. If the text is still here with no modal
    // window open, the box never came; the reset makes this one finding instead of one per tick.
    if (expectedError_) {
      Violation("no error box after the bad text " + *expectedError_);
      expectedError_.reset();
    }
    CheckScene();
    if (finished_) return;
    if (clock_.elapsed() >= seconds_ * 1000LL) {
      Finish();
      return;
    }
    // Sampling takes two ticks: one restores and resizes the window, and the next measures, after
    // the message loop has had a chance to handle the resize. No random action comes between them.
    if (sampleNext_) {
      sampleNext_ = false;
      baseline_.push_back(ResidentKiB());
    }
    if (clock_.elapsed() >= nextSampleMs_) {
      // Every few seconds the same state, so that resident sizes compare.
      nextSampleMs_ += 3000;
      Restore();
      Resize(845, 600);
      sampleNext_ = true;
      return;
    }
    Act();
  }

  // Compares flying_ with the real timer, and the launcher centre with the integer half of the
  // width (845 gives 422). The scene's size is compared once per resize, on a later tick than the
  // request; while the window is minimised that check stays pending.
  void CheckScene() {
    if (flying_ != Form1->TM1->Enabled())
      Violation(flying_ ? "a torpedo in flight without its timer" : "the torpedo's timer runs with no flight");
    if (Scene.BaseX != Scene.ScreenW / 2) Violation("the launcher centre is not at half the client width");
    if (resized_ && !minimized_ && window_->isVisible()) {
      resized_ = false;
      if (Scene.ScreenW != Form1->ClientWidth() || Scene.ScreenH != Form1->ClientHeight())
        Violation("the scene's size " + std::to_string(Scene.ScreenW) + " x " + std::to_string(Scene.ScreenH) +
                  " is not the client's " + std::to_string(Form1->ClientWidth()) + " x " +
                  std::to_string(Form1->ClientHeight()));
    }
  }

  // Out of 1000: 42% single keys, 8% held keys, 10% each for clicks, menu commands and resizes, 3%
  // minimise or restore, and 17% idle. Idle ticks count as actions too.
  void Act() {
    const int r = Roll(1000);
    if (r < 420) {
      Key();
    } else if (r < 500) {
      Repeat();
    } else if (r < 600) {
      Click();
    } else if (r < 700) {
      Menu();
    } else if (r < 800) {
      RandomResize();
    } else if (r < 830) {
      Count("minimise/restore");
      if (minimized_) {
        Restore();
      } else {
        window_->showMinimized();
        minimized_ = true;
      }
    } else {
      Count("idle");  // the timers run on their own
    }
  }

  void Key() {
    // Left, Right and Up are listed twice, so each comes up 2 times in 15 and the other keys once.
    static const Qt::Key keys[] = {Qt::Key_Left,  Qt::Key_Left,  Qt::Key_Right,  Qt::Key_Right, Qt::Key_Up,
                                   Qt::Key_Up,    Qt::Key_Return, Qt::Key_Enter, Qt::Key_Down,  Qt::Key_A,
                                   Qt::Key_Space, Qt::Key_Shift, Qt::Key_Escape, Qt::Key_F1,    Qt::Key_Delete};
    const Qt::Key key = keys[Roll(std::size(keys))];
    Count("keys");
    QTest::keyClick(window_->windowHandle(), key);
  }

  void Repeat() {
    // A held key: one press, then the keyboard's auto-repeated key-downs.
    static const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_X};
    const Qt::Key key = keys[Roll(std::size(keys))];
    Count("held keys");
    const int repeats = 1 + Roll(15);
    // The loop includes its upper bound: with repeats at 1 to 15 it posts 2 to 16 presses, and
    // only the first is not marked as auto-repeat. Posted events must be on the heap, because Qt's
    // queue deletes them.
    for (int i = 0; i <= repeats; ++i)
      QApplication::postEvent(client_, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(), i > 0));
    QApplication::postEvent(client_, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
  }

  void Click() {
    Count("clicks");
    // A point of the client area as the window system has it now.
    QWindow* handle = window_->windowHandle();
    // The client rectangle in window coordinates, clipped to the native window, whose size can
    // differ from the widget's. An empty area must return before the rolls below, which need at
    // least 1; the click has been counted by then.
    const QRect area = QRect(client_->mapTo(window_, QPoint(0, 0)), client_->size())
                           .intersected(QRect(QPoint(0, 0), handle->size()));
    if (area.isEmpty()) return;
    const QPoint inside(area.left() + Roll(area.width()), area.top() + Roll(area.height()));
    switch (Roll(4)) {
      case 0:
        QTest::mouseClick(handle, Qt::RightButton, Qt::NoModifier, inside);
        break;
      case 1:
        QTest::mouseDClick(handle, Qt::LeftButton, Qt::NoModifier, inside);
        break;
      default:
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, inside);
        break;
    }
  }

  void Menu() {
    Count("menu commands");
    platform::TMenuItem* const items[] = {Form1->N6, Form1->N4, Form1->PenWidth1, Form1->PenColor1};
    platform::TMenuItem* item = items[Roll(std::size(items))];
    // Counted when the command is chosen, and outside Count, so that the box does not add a second
    // action.
    if (item == Form1->PenWidth1 || item == Form1->PenColor1) ++counts_["input boxes"];
    // Queued, as a menu's click is: the input box's own loop then runs
    // under this driver, which answers it on a later tick.
    QAction* action = item->impl()->action;
    QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
  }

  void RandomResize() {
    Count("resizes");
    switch (Roll(6)) {
      case 0: Resize(1, 1); break;
      case 1: Resize(Roll(40), Roll(3)); break;  // down to no client height at all
      case 2: Resize(4000, 3000); break;
      case 3: Resize(1 + Roll(4000), 1 + Roll(3000)); break;
      default: Resize(100 + Roll(1200), 100 + Roll(900)); break;
    }
  }

  // The window also holds what lies above the client area, so that height is added: with 25 pixels
  // of it, a client height of 600 asks for 625. The lower bound of 1 applies to the window, so the
  // client height itself may become 0.
  void Resize(int clientW, int clientH) {
    const int menu = window_->height() - client_->height();
    window_->resize(std::max(1, clientW), std::max(1, clientH + menu));
    resized_ = true;
  }

  // Does nothing unless minimised. The focus goes back to the client widget for the keys that
  // follow, and the scene's size is due for another check.
  void Restore() {
    if (!minimized_) return;
    window_->showNormal();
    window_->activateWindow();
    client_->setFocus();
    minimized_ = false;
    resized_ = true;
  }

  std::string RandomText() {
    static const char* const texts[] = {"2",   "12",  " 12", "12 ", "-1",   "0",     "$ff",  "0xFF", "$BBBB00",
                                        "x10", "-x1", "1.5", "",    "   ",  "abc",   "$",    "0x",   "+",
                                        "2147483647",   "2147483648",  "-2147483648", "$FFFFFFFF", "$100000000",
                                        "\xd0\x96",     "\t3",         "99999"};
    // One text in eight is 200 to 319 characters drawn from a 20-character set; the others come
    // from the list, which mixes valid numbers, values at the 32-bit limits and plain nonsense.
    if (Roll(8) == 0) {
      // Long texts, beyond what the field takes.
      std::string text;
      const int n = 200 + Roll(120);
      for (int i = 0; i < n; ++i) text += "0123456789abcdefx$ -"[Roll(20)];
      return text;
    }
    return texts[Roll(std::size(texts))];
  }

  // Called on every tick while a modal window is up. Returning without acting leaves it open for
  // another tick, so an error box lasts about 4 ticks on average and an input box about 3.
  void Answer(QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      // Let the timers tick under the box for a while before closing it.
      if (Roll(4) != 0) return;
      ++counts_["error boxes"];
      if (expectedError_) {
        // As the box lays it out (control pictures, break opportunities).
        const std::string expected =
            platform::ReportBoxText(platform::Format("'%s' is not a valid integer value.", {*expectedError_}))
                .toStdString();
        if (box->text().toStdString() != expected)
          Violation("error box says \"" + box->text().toStdString() + "\", expected \"" + expected + "\"");
        expectedError_.reset();
      } else {
        Violation("an error box nobody asked for: " + box->text().toStdString());
      }
      if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
      return;
    }
    if (modal->objectName() == QLatin1String("InputBox")) {
      if (Roll(3) != 0) return;
      auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("Edit"));
      if (!edit) {
        Violation("an input box without its edit field");
        return;
      }
      edit->setText(QString::fromStdString(RandomText()));
      // Read back from the field rather than taken from RandomText, because the field may have
      // shortened the text and the error box must quote what was really entered.
      const std::string text = edit->text().toStdString();
      bool accepted = false;
      // Two of the five ways accept the text; Cancel, Escape and closing the window do not, so no
      // error box may follow them.
      switch (Roll(5)) {
        case 0:
          modal->findChild<QPushButton*>(QStringLiteral("OK"))->click();
          accepted = true;
          break;
        case 1:
          QTest::keyClick(edit, Qt::Key_Return);
          accepted = true;
          break;
        case 2:
          modal->findChild<QPushButton*>(QStringLiteral("Cancel"))->click();
          break;
        case 3:
          QTest::keyClick(edit, Qt::Key_Escape);
          break;
        default:
          modal->close();
          break;
      }
      if (accepted) {
        // The platform's own StrToInt decides whether an error box is due. The text is stored in
        // the same tick that accepted it, before a later tick can meet the box.
        try {
          platform::StrToInt(text);
        } catch (const platform::EConvertError&) {
          expectedError_ = text;
        }
      }
      return;
    }
    Violation("an unknown modal window: " + modal->objectName().toStdString());
    // Closed even though unknown, since an open modal window would keep Tick from ever reaching
    // Finish.
    modal->close();
  }

  // The driver stops before the exit command is queued, so no further action can come between.
  // finished_ tells the test that the loop ended by this route and not because the game quit
  // early.
  void Finish() {
    finished_ = true;
    elapsedAtEnd_ = clock_.elapsed();
    driver_.stop();
    Restore();
    // "Выход", as the player would leave.
    QMetaObject::invokeMethod(Form1->N5->impl()->action, &QAction::trigger, Qt::QueuedConnection);
  }

  std::mt19937 rng_;
  unsigned seed_;
  int seconds_;
  QTimer driver_;
  QElapsedTimer clock_;
  QWidget* window_ = nullptr;
  QWidget* client_ = nullptr;

  int actions_ = 0;
  std::map<std::string, int> counts_;
  int launches_ = 0;
  int flightsOut_ = 0;
  int hits_ = 0;
  bool flying_ = false;
  bool resized_ = false;
  bool minimized_ = false;
  bool finished_ = false;
  bool sampleNext_ = false;
  long long nextSampleMs_ = 3000;
  long long elapsedAtEnd_ = 0;
  std::optional<std::string> expectedError_;
  std::vector<long> baseline_;
  std::vector<std::string> violations_;
};

}  // namespace

// The working directory is set before the form is created, and Arm comes after that because it
// wraps the form's handlers. Run blocks until the game exits; the findings become test failures
// only then.
TEST(Soak, TheGameSurvivesARandomStreamOfPlayerActionsWithFlatMemory) {
  const int seconds = EnvInt("TORPEDO_SOAK_SECONDS", 60);
  const auto seed = static_cast<unsigned>(EnvInt("TORPEDO_SOAK_SEED", 20240607));
  ScopedWorkingDirectory cwd(AssetsDir());

  platform::Application->CreateForm(Form1);
  Soak soak(seed, seconds);
  soak.Arm();
  platform::Application->Run();  // until the soak chooses "Выход"
  Form1 = nullptr;

  soak.Report();
  EXPECT_TRUE(soak.finished());
  for (const std::string& v : soak.violations()) ADD_FAILURE() << v;
  EXPECT_GT(soak.actions(), seconds * 20);
  if (seconds >= 20) {
    // Long enough for every kind of action to have come up.
    for (const char* kind : {"keys", "held keys", "clicks", "menu commands", "input boxes", "error boxes", "resizes",
                             "minimise/restore"})
      EXPECT_GT(soak.count(kind), 0) << kind;
  }
  // Flat: after the first samples (caches, fonts, the allocator's own
  // reserves fill), the resident size at the same window size does not
  // keep growing.
  const auto& rss = soak.baseline();
  if (rss.size() >= 6) {
    // With 19 samples, warm is 6, so settled is the highest of the first 7 and late the lower of
    // the last 2. Taking the lower keeps a single high sample at the end from failing the test;
    // growth must stay under 64 MiB.
    const std::size_t warm = rss.size() / 3;
    const long settled = *std::max_element(rss.begin(), rss.begin() + static_cast<long>(warm) + 1);
    const long late = *std::min_element(rss.end() - 2, rss.end());
    EXPECT_LT(late - settled, 64L * 1024) << "resident KiB went from " << settled << " to " << late;
  }
}
