// How well the two timers keep time on the real event loop: the game's own
// window, a round running and a torpedo always in flight, for a few
// seconds at each ship interval. Reports the ticks achieved against the
// nominal count and the median, 99th-percentile and largest gap between
// ticks, and what the ticks repainted.
//
//   timer_fidelity [--seconds S] [--label TEXT] [SHIP_INTERVAL_MS...]
//
// The window system is Qt's choice (QT_QPA_PLATFORM, DISPLAY); the
// defaults are 10 seconds at ship intervals 15 and 44 ms.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QTimer>

#include "app/form1.h"
#include "platform/forms.h"
#include "qt/qt_bridge.h"
#include "scene/scene_state.h"

using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  double seconds = 10;
  std::string label;
  std::vector<int> shipIntervals;
};

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc)
      o.seconds = std::atof(argv[++i]);
    else if (arg == "--label" && i + 1 < argc)
      o.label = argv[++i];
    else
      o.shipIntervals.push_back(std::atoi(arg.c_str()));
  }
  if (o.shipIntervals.empty()) o.shipIntervals = {15, 44};
  return o;
}

/// The ticks of one timer during one phase.
struct TickLog {
  std::vector<Clock::time_point> ticks;
  int restarts = 0;  // times the timer was started again (a new flight, a new round)
  std::vector<double> gapsMs;

  void Tick(Clock::time_point now, bool continues) {
    if (continues && !ticks.empty())
      gapsMs.push_back(std::chrono::duration<double, std::milli>(now - ticks.back()).count());
    ticks.push_back(now);
  }
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(std::ceil(p * double(values.size())) - 1);
  return values[std::min(index, values.size() - 1)];
}

struct Phase {
  int shipInterval = 0;
  Clock::time_point start, stop;
  TickLog torpedo, ship;
  RepaintCounters repaint;
};

class Fidelity {
public:
  explicit Fidelity(Options options) : options_(std::move(options)) {}

  void Install() {
    TForm1* form = Form1;
    auto torpedo = form->TM1->OnTimer;
    auto ship = form->TM2->OnTimer;
    form->TM1->OnTimer = [this, form, torpedo](TObject* sender) {
      const auto now = Clock::now();
      if (Current()) Current()->torpedo.Tick(now, !torpedoRestarted_);
      torpedoRestarted_ = false;
      torpedo(sender);
      if (!form->TM1->Enabled()) Fire(true);  // the flight ended: the next one at once
    };
    form->TM2->OnTimer = [this, form, ship](TObject* sender) {
      const auto now = Clock::now();
      if (Current()) Current()->ship.Tick(now, !shipRestarted_);
      shipRestarted_ = false;
      ship(sender);
      if (form->TM2->Enabled()) return;
      StartRound();  // a hit stopped both timers: a new round and a new flight
      Fire(false);
    };
  }

  /// Starts the first phase once the loop runs and the window has been
  /// painted; gives up after five seconds without a paint.
  void Begin() {
    QTimer::singleShot(300, [this] {
      if (RepaintCountersOf(*Form1).paints > 0) {
        NextPhase();
      } else if (++waits_ < 50) {
        Begin();
      } else {
        std::fprintf(stderr, "timer_fidelity: the window was never painted\n");
        unpainted_ = true;
        Application->Terminate();
      }
    });
  }

  bool Unpainted() const { return unpainted_; }

  void Print() const {
    const std::string platform = QGuiApplication::platformName().toStdString();
    const std::string label = options_.label.empty() ? "idle" : options_.label;
    for (const Phase& p : phases_) {
      const double ms = std::chrono::duration<double, std::milli>(p.stop - p.start).count();
      Row(platform, label, p.shipInterval, "TM1", 10, p.torpedo, ms);
      Row(platform, label, p.shipInterval, "TM2", p.shipInterval, p.ship, ms);
      const std::int64_t client = std::int64_t{Scene.ScreenW} * Scene.ScreenH;
      std::printf("%-9s %-12s ship %2d ms  repaint: %lld paints, %.0f pixels each (%.2f%% of the client area)\n",
                  platform.c_str(), label.c_str(), p.shipInterval, static_cast<long long>(p.repaint.paints),
                  p.repaint.paints ? double(p.repaint.paintedPixels) / double(p.repaint.paints) : 0.0,
                  p.repaint.paints && client
                      ? 100.0 * double(p.repaint.paintedPixels) / double(p.repaint.paints) / double(client)
                      : 0.0);
    }
  }

private:
  static void Row(const std::string& platform, const std::string& label, int ship, const char* timer, int interval,
                  const TickLog& log, double ms) {
    const double nominal = ms / interval;
    std::printf(
        "%-9s %-12s ship %2d ms  %s %2d ms: %6zu ticks of %7.1f nominal (%.3f)  gap mean %6.2f median %6.2f "
        "p99 %6.2f max %6.2f ms  restarts %d\n",
        platform.c_str(), label.c_str(), ship, timer, interval, log.ticks.size(), nominal,
        double(log.ticks.size()) / nominal,
        log.gapsMs.empty() ? 0.0 : std::accumulate(log.gapsMs.begin(), log.gapsMs.end(), 0.0) / double(log.gapsMs.size()),
        Percentile(log.gapsMs, 0.5), Percentile(log.gapsMs, 0.99),
        log.gapsMs.empty() ? 0.0 : *std::max_element(log.gapsMs.begin(), log.gapsMs.end()), log.restarts);
  }

  Phase* Current() { return running_ ? &phases_.back() : nullptr; }

  void NextPhase() {
    if (running_) {
      phases_.back().stop = Clock::now();
      phases_.back().repaint = RepaintCountersOf(*Form1);
      running_ = false;
    }
    if (phases_.size() == options_.shipIntervals.size()) {
      Form1->TM1->SetEnabled(false);
      Form1->TM2->SetEnabled(false);
      Application->Terminate();
      return;
    }
    Phase phase;
    phase.shipInterval = options_.shipIntervals[phases_.size()];
    phases_.push_back(phase);
    StartRound();
    Fire(false);
    RepaintCountersOf(*Form1) = RepaintCounters{};
    phases_.back().start = Clock::now();
    running_ = true;
    QTimer::singleShot(static_cast<int>(options_.seconds * 1000), [this] { NextPhase(); });
  }

  // A round whose ship crosses high up at the phase's speed, out of reach
  // of the torpedoes, which fly off to the right well below it.
  void StartRound() {
    Form1->N6Click(nullptr);
    Form1->TM2->SetInterval(phases_.back().shipInterval);
    Scene.ShipY = 5;
    shipRestarted_ = true;
    if (Current()) ++Current()->ship.restarts;
  }

  /// Fires again. From the torpedo's own last tick the new flight keeps the
  /// 10 ms rhythm (its first tick is one period on), so that gap counts.
  void Fire(bool continuous) {
    Scene.Angle = std::acos(-1.0) / 2 - 1.0;
    std::uint16_t key = VK_UP;
    Form1->FormKeyDown(nullptr, key, TShiftState{});
    torpedoRestarted_ = !continuous;
    if (Current()) ++Current()->torpedo.restarts;
  }

  Options options_;
  std::vector<Phase> phases_;
  bool running_ = false;
  bool torpedoRestarted_ = false;
  bool shipRestarted_ = false;
  int waits_ = 0;
  bool unpainted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  TApplication application(argc, argv);
  application.Initialize();
  {
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(TORPEDO_ASSETS_DIR);
    application.CreateForm(Form1);
    std::filesystem::current_path(saved);
  }
  Fidelity fidelity(options);
  fidelity.Install();
  fidelity.Begin();
  application.Run();
  if (fidelity.Unpainted()) return 3;
  fidelity.Print();
  return 0;
}
