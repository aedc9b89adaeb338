// The game with the launcher in place, beeps recorded instead of sounded
// and a fixed random seed; sprites either the repository's or plain
// rectangles of one colour each, written for the test, so that every pixel
// tells which sprite drew it.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <QColor>
#include <QImage>

#include "support/game_fixture.h"
#include "platform/beep.h"
#include "platform/random.h"
#include "scene/scene_constants.h"

constexpr int kClientW = 845;  // odd: the launcher centre is at x 422
constexpr int kClientH = 600;
constexpr std::int32_t kBaseX = 422;
constexpr std::int32_t kBaseY = 600;

constexpr platform::TColor kTorpedoColor = 0x000000FF;  // red
constexpr platform::TColor kShipColor = 0x0000FF00;     // green
constexpr platform::TColor kBlastColor = 0x0000FFFF;    // yellow
constexpr platform::TColor kMarkColor = 0x00FF00FF;     // magenta: "something was here"

struct SpriteSizes {
  int torpedoW = 20, torpedoH = 20;
  int shipW = 90, shipH = 36;
  int blastW = 130, blastH = 100;
};

class PlayFixture : public GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    platform::SetRandomSeedForTesting(20240601);
    platform::SetBeepHookForTesting([this](unsigned type) {
      beeps.push_back(type);
      if (onBeep) onBeep();
    });
  }

  void TearDown() override {
    platform::SetBeepHookForTesting(nullptr);
    platform::SetRandomSeedForTesting(std::nullopt);
    GameFixture::TearDown();
    if (!spriteDir_.empty()) std::filesystem::remove_all(spriteDir_);
  }

  /// The repository's sprites in a client area of 845 × 600.
  void StartGame() { StartWithClient(kClientW, kClientH); }

  /// One-colour sprites of the given sizes in a client area of 845 × 600.
  void StartGameWithPlainSprites(const SpriteSizes& sizes = {}) {
    static std::atomic<int> serial{0};
    spriteDir_ = std::filesystem::temp_directory_path() /
                 ("torpedo-play-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(spriteDir_);
    WritePlainBmp(spriteDir_ / "krug.bmp", sizes.torpedoW, sizes.torpedoH, kTorpedoColor);
    WritePlainBmp(spriteDir_ / "korabl.bmp", sizes.shipW, sizes.shipH, kShipColor);
    WritePlainBmp(spriteDir_ / "bumm.bmp", sizes.blastW, sizes.blastH, kBlastColor);
    CreateIn(spriteDir_);
    ASSERT_TRUE(errors.empty()) << errors.front().text;
    form->SetClientSize(kClientW, kClientH);
    form->FormResize(nullptr);
  }

  static void WritePlainBmp(const std::filesystem::path& path, int w, int h, platform::TColor color) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(platform::RedOf(color), platform::GreenOf(color), platform::BlueOf(color)));
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "BMP"));
  }

  /// Fills a rectangle with the mark colour, leaving the brush as it was.
  void Mark(const platform::TRect& r) {
    const platform::TColor saved = canvas().Brush().Color();
    canvas().Brush().SetColor(kMarkColor);
    canvas().FillRect(r);
    canvas().Brush().SetColor(saved);
  }

  platform::TColor PixelAt(int x, int y) { return canvas().Pixel(x, y); }

  std::uint16_t Press(std::uint16_t key) {
    form->FormKeyDown(nullptr, key, platform::TShiftState{});
    return key;
  }

  /// Runs torpedo ticks while the flight goes on, at most `limit`; returns their number.
  int FlyToTheEnd(int limit = 10000) {
    int ticks = 0;
    while (form->TM1->Enabled() && ticks < limit) {
      form->TM1Timer(nullptr);
      ++ticks;
    }
    return ticks;
  }

  std::vector<unsigned> beeps;
  std::function<void()> onBeep;

private:
  std::filesystem::path spriteDir_;
};
