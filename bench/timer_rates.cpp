// Ticks per second of the two timers on the real event loop, with the
// game's own handlers running: a round under way and a torpedo always in
// flight (a new one is fired when a flight ends, a new round started after
// a hit, the ship's period put back each time).
//
//   timer_rates [SECONDS_PER_PERIOD] [SHIP_PERIOD_MS...]
//
// Defaults: 3 seconds at ship periods 15, 30 and 44 ms. The window system is
// Qt's choice (QT_QPA_PLATFORM=offscreen runs it without a display).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <QEventLoop>
#include <QTimer>

#include "app/form1.h"
#include "platform/beep.h"
#include "platform/forms.h"

using namespace platform;

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  std::vector<int> periods;
  for (int i = 2; i < argc; ++i) periods.push_back(std::atoi(argv[i]));
  if (periods.empty()) periods = {15, 30, 44};

  TApplication application(argc, argv);
  application.Initialize();
  SetBeepHookForTesting([](unsigned) {});  // hits are many: keep them quiet
  std::filesystem::current_path(TORPEDO_ASSETS_DIR);
  application.CreateForm(Form1);
  Form1->Show();

  int period = periods.front();
  long tm1Ticks = 0, tm2Ticks = 0;
  auto fire = [] {
    std::uint16_t key = VK_UP;
    Form1->FormKeyDown(nullptr, key, TShiftState{});
  };
  const TNotifyEvent flight = Form1->TM1->OnTimer;
  const TNotifyEvent ship = Form1->TM2->OnTimer;
  Form1->TM1->OnTimer = [&](TObject* sender) {
    ++tm1Ticks;
    flight(sender);
    if (!Form1->TM1->Enabled()) fire();
  };
  Form1->TM2->OnTimer = [&](TObject* sender) {
    ++tm2Ticks;
    ship(sender);
    if (!Form1->TM2->Enabled()) {
      Form1->StartShip();
      Form1->TM2->SetInterval(period);
      fire();
    }
  };

  std::printf("%-10s %12s %12s %12s %12s\n", "ship ms", "TM1 /s", "TM1 nominal", "TM2 /s", "TM2 nominal");
  for (int p : periods) {
    period = p;
    Form1->StartShip();
    Form1->TM2->SetInterval(period);
    fire();
    tm1Ticks = tm2Ticks = 0;
    const auto start = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Form1->TM1->SetEnabled(false);
    Form1->TM2->SetEnabled(false);
    std::printf("%-10d %12.2f %12.2f %12.2f %12.2f\n", period, tm1Ticks / elapsed, 100.0, tm2Ticks / elapsed,
                1000.0 / period);
  }
  SetBeepHookForTesting(nullptr);
  application.DestroyForm(Form1);
  return 0;
}
