// The cost of each drawing handler at the real client size, beside its
// floor: the same pixels drawn straight onto an image of the client size
// with one QPainter and nothing in between. Then the area that reaches the
// screen on each tick of a simulated round, against the client area.
//
// The main window is shown (offscreen unless the caller chose a window
// system), so that every canvas operation goes through the same
// bookkeeping as in the game; pending paints are handled between timed
// batches, outside the measured time.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "app/form1.h"
#include "platform/beep.h"
#include "platform/forms.h"
#include "qt/qt_bridge.h"
#include "scene/rounding.h"
#include "scene/scene_state.h"

using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;

// One handler call per timed sample, each followed by the paint it asked
// for, as on the event loop, where every tick is painted before the next.
constexpr int kBatch = 1;

QColor Background() { return QColor(0x00, 0x00, 0x99); }
QColor Olive() { return QColor(0x99, 0x99, 0x00); }

void ProcessPending() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// ---- the floor: a bare QPainter on an image of the client size ----------

/// A plain widget showing a floor's image, for the floor that also asks
/// for each drawn rectangle to be shown, as any program on this toolkit
/// must once per frame.
class FloorWidget final : public QWidget {
public:
  explicit FloorWidget(const QImage* image) : image_(image) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
  }

protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : event->region()) painter.drawImage(r, *image_, r);
  }

private:
  const QImage* image_;
};

struct Floor {
  QImage surface;
  QPainter painter;
  QImage torpedo, ship, blast;
  FloorWidget* shown = nullptr;  // asked to show every drawn rectangle, when set

  explicit Floor(QSize size) : surface(size, QImage::Format_RGB32) {
    surface.fill(Background());
    torpedo = ImageOf(*Scene.TorpedoBmp);
    ship = ImageOf(*Scene.ShipBmp);
    blast = ImageOf(*Scene.BlastBmp);
    painter.begin(&surface);
    painter.setRenderHint(QPainter::Antialiasing, false);
  }

  void Ask(const QRect& r) {
    if (shown) shown->update(r);
  }

  void Fill(int left, int top, int right, int bottom) {
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRect r(left, top, right - left, bottom - top);
    painter.fillRect(r, Background());
    Ask(r);
  }

  void Sprite(int x, int y, const QImage& image) {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(x, y, image);
    Ask(QRect(x, y, image.width(), image.height()));
  }

  void Launcher(double angle, int baseX, int baseY) {
    Fill(baseX - 88, baseY - 88, baseX + 88, baseY);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(QPen(Olive(), 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Olive());
    painter.drawEllipse(QRectF(baseX - 30, baseY - 30, 59, 59));
    Ask(QRect(baseX - 37, baseY - 37, 74, 74));
    const auto mx = static_cast<int>(baseX + RoundHalfEven(std::cos(angle) * 80));
    const auto my = static_cast<int>(baseY - RoundHalfEven(std::sin(angle) * 80));
    painter.drawLine(QPoint(baseX, baseY), QPoint(mx, my));
    Ask(QRect(QPoint(std::min(baseX, mx), std::min(baseY, my)), QPoint(std::max(baseX, mx), std::max(baseY, my)))
            .adjusted(-8, -8, 8, 8));
  }
};

Floor* TheFloor = nullptr;
std::unique_ptr<TForm1> TheForm;

// ---- timing ---------------------------------------------------------------

/// Runs `setup` (untimed), then `body` `batch` times (timed), then lets the
/// window system paint what was asked for (untimed).
template <class Setup, class Body>
void Measure(benchmark::State& state, int batch, Setup setup, Body body) {
  for (auto _ : state) {
    setup();
    const auto start = Clock::now();
    for (int i = 0; i < batch; ++i) body();
    const auto stop = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count() / batch);
    ProcessPending();
  }
}

void Nothing() {}

// Puts the scene back to a round in progress: launcher at the bottom
// middle, barrel straight up, timers switched off (the handlers are called
// directly here, never by the timers).
void FreshScene() {
  Scene.Angle = std::acos(-1.0) / 2;
  TheForm->TM1->SetEnabled(false);
  TheForm->TM2->SetEnabled(false);
  TheForm->FormResize(nullptr);
  ProcessPending();
}

// ---- handlers and their floors ----------------------------------------------

void ClearSceneGame(benchmark::State& state) {
  FreshScene();
  Measure(state, kBatch, Nothing, [] { TheForm->ClearScene(); });
}

void ClearSceneFloor(benchmark::State& state) {
  Measure(state, kBatch, Nothing, [] { TheFloor->Fill(0, 0, Scene.ScreenW, Scene.ScreenH); });
}

void DrawLauncherGame(benchmark::State& state) {
  FreshScene();
  Measure(state, kBatch, Nothing, [] { TheForm->DrawLauncher(Scene.Angle); });
}

void DrawLauncherFloor(benchmark::State& state) {
  FreshScene();
  Measure(state, kBatch, Nothing, [] { TheFloor->Launcher(Scene.Angle, Scene.ScreenW / 2, Scene.ScreenH); });
}

// A turn: Left and Right alternately, so the barrel swings about the upright.
void KeyDownTurnGame(benchmark::State& state) {
  FreshScene();
  bool left = true;
  Measure(state, kBatch, Nothing, [&] {
    std::uint16_t key = left ? VK_LEFT : VK_RIGHT;
    left = !left;
    TheForm->FormKeyDown(nullptr, key, TShiftState{});
  });
}

void KeyDownTurnFloor(benchmark::State& state) {
  FreshScene();
  bool left = true;
  double angle = Scene.Angle;
  Measure(state, kBatch, Nothing, [&] {
    angle += left ? Scene.AngleStep : -Scene.AngleStep;
    left = !left;
    TheFloor->Launcher(angle, Scene.ScreenW / 2, Scene.ScreenH);
  });
}

// A torpedo flying straight up, started again before it would leave the
// play area, so that every measured tick is a plain flight step.
constexpr int kFlightStart = 120;
constexpr int kFlightRestart = 400;

void TorpedoFlightGame(benchmark::State& state) {
  FreshScene();
  Scene.TorpAngle = Scene.Angle;
  Scene.TorpDist = kFlightStart;
  Measure(
      state, kBatch,
      [] {
        if (Scene.TorpDist > kFlightRestart) Scene.TorpDist = kFlightStart;
      },
      [] { TheForm->TM1Timer(nullptr); });
}

void TorpedoFlightFloor(benchmark::State& state) {
  FreshScene();
  const double angle = Scene.Angle;
  int dist = kFlightStart;
  const int baseX = Scene.ScreenW / 2, baseY = Scene.ScreenH;
  const int halfW = Scene.TorpHalfW, halfH = Scene.TorpHalfH;
  bool flying = true;
  Measure(
      state, kBatch,
      [&] {
        if (dist > kFlightRestart) dist = kFlightStart;
      },
      [&] {
        const auto x = baseX + RoundHalfEven(std::cos(angle) * dist) - halfW;
        const auto y = baseY - RoundHalfEven(std::sin(angle) * dist) - halfH;
        TheFloor->Sprite(static_cast<int>(x), static_cast<int>(y), TheFloor->torpedo);
        dist += 2;
        const auto nx = baseX + RoundHalfEven(std::cos(angle) * dist - halfW);
        const auto ny = baseY - RoundHalfEven(std::sin(angle) * dist) - halfH;
        flying = nx >= 0 && nx <= Scene.ScreenW - 20 && ny >= 0 && ny <= Scene.ScreenH - 20;
        benchmark::DoNotOptimize(flying);
      });
}

// The ship crossing high up with no torpedo near it: erase, step, draw, test.
constexpr int kShipRow = 100;

void ShipStepGame(benchmark::State& state) {
  FreshScene();
  Scene.TorpDist = 0;
  Scene.ShipX = Scene.ScreenW;
  Scene.ShipY = kShipRow;
  Measure(state, kBatch, Nothing, [] { TheForm->TM2Timer(nullptr); });
}

struct FloorShip {
  int x = 0;
  int y = kShipRow;
};

bool FloorShipStep(FloorShip& s) {
  TheFloor->Fill(s.x - 2, s.y - 2, s.x + 2 * Scene.ShipHalfW + 2, s.y + 2 * Scene.ShipHalfH + 2);
  s.x -= 2;
  const int sx = s.x + Scene.ShipHalfW, sy = s.y + Scene.ShipHalfH;
  TheFloor->Sprite(s.x, s.y, TheFloor->ship);
  const auto tx = Scene.BaseX + RoundHalfEven(std::cos(Scene.TorpAngle) * Scene.TorpDist);
  const auto ty = Scene.BaseY - RoundHalfEven(std::sin(Scene.TorpAngle) * Scene.TorpDist);
  const bool hit = std::llabs(sx - tx) < 30 && std::llabs(sy - ty) < 10;
  if (s.x < -80) s.x = Scene.ScreenW * 5 / 4;
  return hit;
}

void ShipStepFloor(benchmark::State& state) {
  FreshScene();
  Scene.TorpDist = 0;
  FloorShip ship{Scene.ScreenW, kShipRow};
  Measure(state, kBatch, Nothing, [&] { benchmark::DoNotOptimize(FloorShipStep(ship)); });
}

// A hit: the ship placed so that its step brings its centre onto the
// torpedo, which waits at the muzzle (where a hit leaves it).
void PlaceShipForHit() {
  Scene.TorpAngle = std::acos(-1.0) / 2;
  Scene.TorpDist = Scene.BarrelLen;
  Scene.ShipX = Scene.BaseX - Scene.ShipHalfW + 2;
  Scene.ShipY = Scene.BaseY - Scene.BarrelLen - Scene.ShipHalfH;
}

// The beep of a hit is sound, not drawing: it is left out here (a hook that
// does nothing) and measured on its own below.
void ShipHitGame(benchmark::State& state) {
  FreshScene();
  SetBeepHookForTesting([](unsigned) {});
  Measure(
      state, 1,
      [] {
        PlaceShipForHit();
        TheForm->TM1->SetEnabled(true);
        TheForm->TM2->SetEnabled(true);
      },
      [] { TheForm->TM2Timer(nullptr); });
  SetBeepHookForTesting(nullptr);
  if (TheForm->TM2->Enabled()) state.SkipWithError("the placed ship was not hit");
  FreshScene();
}

// The beep itself, as a hit sounds it (the desktop's sound server when one
// answers, the window system's bell otherwise).
void Beep(benchmark::State& state) {
  Measure(state, 1, Nothing, [] { MessageBeep(0); });
}

void ShipHitFloor(benchmark::State& state) {
  FreshScene();
  FloorShip ship;
  Measure(
      state, 1,
      [&] {
        PlaceShipForHit();
        ship = FloorShip{Scene.ShipX, Scene.ShipY};
      },
      [&] {
        if (FloorShipStep(ship)) {
          const int sx = ship.x + Scene.ShipHalfW, sy = ship.y + Scene.ShipHalfH;
          TheFloor->Fill(ship.x - 10, ship.y - 10, ship.x + 2 * Scene.ShipHalfW + 10, ship.y + 2 * Scene.ShipHalfH + 20);
          TheFloor->Sprite(sx - Scene.BlastHalfW, sy - Scene.BlastHalfH, TheFloor->blast);
        }
      });
}

// ---- collecting the figures ---------------------------------------------

/// The console report, keeping the median time of every benchmark.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
  CollectingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_None) {}

  std::map<std::string, double> medianNs;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medianNs[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

struct Pair {
  const char* handler;
  const char* name;  // "<name>/game", "<name>/floor", "<name>/floor+ask"
};

constexpr Pair kPairs[] = {
    {"TM1Timer (flight step)", "TM1Timer"}, {"TM2Timer (plain step)", "TM2Timer.step"},
    {"TM2Timer (hit)", "TM2Timer.hit"},     {"DrawLauncher", "DrawLauncher"},
    {"ClearScene", "ClearScene"},           {"FormKeyDown (turn)", "FormKeyDown.turn"},
};

void PrintRatios(const CollectingReporter& reporter) {
  auto median = [&](const std::string& name) {
    const auto it = reporter.medianNs.find(name);
    return it == reporter.medianNs.end() ? -1.0 : it->second;
  };
  const double clock = std::max(median("clock"), 0.0);
  std::printf("\nHandler cost against its floor at client %dx%d: median ns per call, %.0f ns of timing overhead\n"
              "taken off each; floor = the same drawing with a bare QPainter on an image; floor+ask = the same\n"
              "plus asking a plain widget to show each drawn rectangle. Goal: game/floor <= 1.20.\n",
              Scene.ScreenW, Scene.ScreenH, clock);
  std::printf("%-24s %10s %10s %8s %11s %8s\n", "handler", "game", "floor", "ratio", "floor+ask", "ratio");
  for (const Pair& p : kPairs) {
    const std::string name = p.name;
    const double g = median(name + "/game"), f = median(name + "/floor"), a = median(name + "/floor+ask");
    if (g < 0 || f < 0 || a < 0) continue;
    std::printf("%-24s %10.0f %10.0f %8.2f %11.0f %8.2f\n", p.handler, g - clock, f - clock, (g - clock) / (f - clock),
                a - clock, (g - clock) / (a - clock));
  }
  if (const double beep = median("MessageBeep"); beep >= 0)
    std::printf("%-24s %10.0f   (a hit's beep, left out of the hit above)\n", "MessageBeep", beep - clock);
}

// ---- what reaches the screen ------------------------------------------------

struct AreaStats {
  int ticks = 0;
  std::int64_t requested = 0, painted = 0, maxPainted = 0;
  int wholeWindow = 0;  // ticks whose paint covered the whole client area
};

/// Plays two seconds of a round on a simulated clock, each tick of either
/// timer followed by its paint, and adds up what each tick repainted.
void PrintRepaintPerTick() {
  FreshScene();
  TheForm->N6Click(nullptr);  // a new round: ship beyond the right edge
  std::uint16_t up = VK_UP;
  TheForm->FormKeyDown(nullptr, up, TShiftState{});
  ProcessPending();
  const std::int64_t client = std::int64_t{Scene.ScreenW} * Scene.ScreenH;

  std::map<std::string, AreaStats> stats;
  RepaintCounters& counters = RepaintCountersOf(*TheForm);
  auto tick = [&](const char* name, auto handler) {
    counters = RepaintCounters{};
    handler();
    ProcessPending();
    AreaStats& s = stats[name];
    ++s.ticks;
    s.requested += counters.requestedPixels;
    s.painted += counters.paintedPixels;
    s.maxPainted = std::max(s.maxPainted, counters.paintedPixels);
    if (counters.paintedPixels >= client) ++s.wholeWindow;
  };

  int shipDue = 0, torpedoDue = 0;
  for (int ms = 0; ms < 2000; ++ms) {
    if (TheForm->TM1->Enabled() && ms >= torpedoDue) {
      torpedoDue = ms + TheForm->TM1->Interval();
      tick("TM1Timer", [] { TheForm->TM1Timer(nullptr); });
    }
    if (TheForm->TM2->Enabled() && ms >= shipDue) {
      shipDue = ms + TheForm->TM2->Interval();
      tick("TM2Timer", [] { TheForm->TM2Timer(nullptr); });
    }
    if (!TheForm->TM1->Enabled()) {  // the flight ended: fire again
      tick("FormKeyDown (fire)", [] {
        std::uint16_t key = VK_UP;
        TheForm->FormKeyDown(nullptr, key, TShiftState{});
      });
      torpedoDue = ms + TheForm->TM1->Interval();
    }
    if (!TheForm->TM2->Enabled()) {  // a hit ended the round: start another
      tick("N6Click (new round)", [] { TheForm->N6Click(nullptr); });
      shipDue = ms + TheForm->TM2->Interval();
    }
  }
  TheForm->TM1->SetEnabled(false);
  TheForm->TM2->SetEnabled(false);

  std::printf("\nPixels repainted per tick during a round, client area %lld pixels (goal: only what a tick touched)\n",
              static_cast<long long>(client));
  std::printf("%-22s %7s %14s %14s %14s %8s %12s\n", "tick", "ticks", "asked/tick", "painted/tick", "max painted",
              "% client", "whole window");
  for (const auto& [name, s] : stats) {
    const double asked = double(s.requested) / s.ticks, painted = double(s.painted) / s.ticks;
    std::printf("%-22s %7d %14.0f %14.0f %14lld %7.2f%% %12d\n", name.c_str(), s.ticks, asked, painted,
                static_cast<long long>(s.maxPainted), 100.0 * painted / double(client), s.wholeWindow);
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  TApplication application(argc, argv);
  application.Initialize();
  application.SetErrorReportHook([](const std::string&, const std::string& text) {
    std::fprintf(stderr, "handler_bench: error report: %s\n", text.c_str());
  });

  {
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(TORPEDO_ASSETS_DIR);
    TheForm = std::make_unique<TForm1>();
    Form1 = TheForm.get();
    // The client size of the window as its description builds it.
    const int width = TheForm->ClientWidth(), height = TheForm->ClientHeight();
    Dispatch([] { TheForm->DoCreate(); });
    std::filesystem::current_path(saved);
    TheForm->SetClientSize(width, height);
    TheForm->TM1->OnTimer = nullptr;  // ticks come from the benchmarks only
    TheForm->TM2->OnTimer = nullptr;
    TheForm->Show();
    ProcessPending();
    if (!Scene.TorpedoBmp || !Scene.ShipBmp || !Scene.BlastBmp) {
      std::fprintf(stderr, "handler_bench: the sprites did not load from %s\n", TORPEDO_ASSETS_DIR);
      return 1;
    }
  }
  Floor floor(QSize(Scene.ScreenW, Scene.ScreenH));
  TheFloor = &floor;

  Floor asked(QSize(Scene.ScreenW, Scene.ScreenH));
  FloorWidget floorWidget(&asked.surface);
  floorWidget.resize(asked.surface.size());
  floorWidget.show();
  asked.shown = &floorWidget;
  ProcessPending();

  using Fn = void (*)(benchmark::State&);
  struct Entry {
    std::string name;
    Fn game;
    Fn floor;
  };
  const Entry entries[] = {
      {"TM1Timer", TorpedoFlightGame, TorpedoFlightFloor},    {"TM2Timer.step", ShipStepGame, ShipStepFloor},
      {"TM2Timer.hit", ShipHitGame, ShipHitFloor},            {"DrawLauncher", DrawLauncherGame, DrawLauncherFloor},
      {"ClearScene", ClearSceneGame, ClearSceneFloor},        {"FormKeyDown.turn", KeyDownTurnGame, KeyDownTurnFloor},
  };
  auto add = [](const std::string& name, auto fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)
        ->UseManualTime()
        ->Unit(benchmark::kNanosecond)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true)
        ->MinTime(0.05);
  };
  add("clock", [](benchmark::State& state) { Measure(state, 1, Nothing, Nothing); });
  for (const Entry& e : entries) {
    add(e.name + "/game", e.game);
    add(e.name + "/floor", [&floor, fn = e.floor](benchmark::State& state) {
      TheFloor = &floor;
      fn(state);
    });
    add(e.name + "/floor+ask", [&asked, fn = e.floor](benchmark::State& state) {
      TheFloor = &asked;
      fn(state);
    });
  }
  add("MessageBeep", Beep);

  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  PrintRepaintPerTick();
  std::fflush(stdout);

  TheFloor = nullptr;
  floor.painter.end();
  asked.painter.end();
  application.DestroyForm(TheForm.release());
  Form1 = nullptr;
  benchmark::Shutdown();
  return 0;
}
