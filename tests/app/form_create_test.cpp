// FormCreate with the sprites present, missing or broken: which bitmaps
// exist, which are empty, which are absent, and that the game still opens.
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>

#include "qt/qt_bridge.h"
#include "platform/test_images.h"
#include "scene/scene_constants.h"
#include "support/game_fixture.h"

namespace fs = std::filesystem;

namespace {

// Creates the form in a temporary directory whose three sprite files are prepared by each case,
// then compares the reported error, the bitmaps with their half sizes, and the scene and canvas
// settings with the expected ones. The files have to be in place before CreateIn, which is given
// that directory. The cases expect loading in the order torpedo, ship, blast, ending at the first
// failure: the failing sprite is left as an empty bitmap and the later ones as null. Two further
// tests show the form after a failed load and call its destroy handler directly.
enum class Sprite { Loaded, Empty, Absent };

/// What a sprite file in the working directory is.
enum class File { Copy, Missing, ZeroBytes, FiveBytes, WrongMagic };

struct CreateCase {
  const char* name;
  File torpedo, ship, blast;
  Sprite torpedoBmp, shipBmp, blastBmp;
  std::string error;  // "<dir>" stands for the working directory; empty: none
};

void Place(const TempDir& dir, const char* name, File file) {
  switch (file) {
    case File::Copy: fs::copy_file(AssetsDir() / name, dir / name); break;
    case File::Missing: break;
    // An empty file is expected to count as no failure: its sprite stays empty, no error is
    // reported and the sprites after it still load.
    case File::ZeroBytes: dir.Write(name, {}); break;
    // The magic is right, but the data ends inside the 14-byte bitmap file header, so the case
    // meets a read error and not an invalid image.
    case File::FiveBytes: dir.Write(name, {'B', 'M', 0, 0, 0}); break;
    case File::WrongMagic: {
      auto bytes = ReadBytes(AssetsDir() / name);
      // Only the first byte differs from the good file, so the magic alone decides this case.
      bytes[0] = 'P';
      dir.Write(name, bytes);
      break;
    }
  }
}

// A failed ASSERT leaves only this function, so the caller still checks the remaining sprites; the
// trace tells which one a failure belongs to.
void ExpectSprite(const char* what, const std::unique_ptr<platform::TBitmap>& bmp, std::int32_t halfW,
                  std::int32_t halfH, Sprite expected, int width, int height) {
  SCOPED_TRACE(what);
  switch (expected) {
    case Sprite::Loaded:
      ASSERT_NE(bmp, nullptr);
      EXPECT_EQ(bmp->Width(), width);
      EXPECT_EQ(bmp->Height(), height);
      EXPECT_EQ(halfW, width / 2);
      EXPECT_EQ(halfH, height / 2);
      break;
    case Sprite::Empty:
      ASSERT_NE(bmp, nullptr);
      EXPECT_TRUE(bmp->Empty());
      EXPECT_EQ(halfW, 0);
      EXPECT_EQ(halfH, 0);
      break;
    case Sprite::Absent:
      EXPECT_EQ(bmp, nullptr);
      EXPECT_EQ(halfW, 0);
      EXPECT_EQ(halfH, 0);
      break;
  }
}

class FormCreateSprites : public GameFixture, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(FormCreateSprites, StopsAtTheFirstFailingFile) {
  const CreateCase& c = GetParam();
  TempDir dir;
  Place(dir, "krug.bmp", c.torpedo);
  Place(dir, "korabl.bmp", c.ship);
  Place(dir, "bumm.bmp", c.blast);
  CreateIn(dir.path());

  if (c.error.empty()) {
    EXPECT_TRUE(errors.empty());
  } else {
    std::string expected = c.error;
    // 5 is the length of "<dir>". Messages without the placeholder, such as "Stream read error.",
    // are compared as they stand.
    if (const auto at = expected.find("<dir>"); at != std::string::npos) expected.replace(at, 5, dir.path().string());
    // Stops the test unless there is exactly one error, as errors[0] is read next.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, expected);
    EXPECT_EQ(errors[0].caption, platform::Application->Title());
  }
  ExpectSprite("torpedo", Scene.TorpedoBmp, Scene.TorpHalfW, Scene.TorpHalfH, c.torpedoBmp, 20, 20);
  ExpectSprite("ship", Scene.ShipBmp, Scene.ShipHalfW, Scene.ShipHalfH, c.shipBmp, 78, 32);
  ExpectSprite("blast", Scene.BlastBmp, Scene.BlastHalfW, Scene.BlastHalfH, c.blastBmp, 130, 100);
  // The steps before the sprites ran in every case.
  EXPECT_EQ(Scene.Angle, std::numbers::pi / 2);
  EXPECT_EQ(Scene.AngleStep, 0.1);
  EXPECT_EQ(canvas().Pen().Width(), 2);
  EXPECT_EQ(canvas().Pen().Color(), 0x00FFFFFF);
  EXPECT_EQ(canvas().Brush().Color(), kBackgroundColor);
  EXPECT_EQ(canvas().CopyMode(), platform::cmSrcCopy);
}

using F = File;
using S = Sprite;

// The last argument turns each case's name into part of the test's name, so names must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, FormCreateSprites,
    ::testing::Values(
        CreateCase{"AllPresent", F::Copy, F::Copy, F::Copy, S::Loaded, S::Loaded, S::Loaded, ""},
        CreateCase{"TorpedoMissing", F::Missing, F::Copy, F::Copy, S::Empty, S::Absent, S::Absent,
                   "Cannot open file \"<dir>/krug.bmp\". No such file or directory."},
        CreateCase{"ShipTooShort", F::Copy, F::FiveBytes, F::Copy, S::Loaded, S::Empty, S::Absent,
                   "Stream read error."},
        CreateCase{"BlastNotABitmap", F::Copy, F::Copy, F::WrongMagic, S::Loaded, S::Loaded, S::Empty,
                   "Bitmap image is not valid."},
        CreateCase{"TorpedoOfZeroBytes", F::ZeroBytes, F::Copy, F::Copy, S::Empty, S::Loaded, S::Loaded, ""},
        CreateCase{"NoSpriteAtAll", F::Missing, F::Missing, F::Missing, S::Empty, S::Absent, S::Absent,
                   "Cannot open file \"<dir>/krug.bmp\". No such file or directory."}),
    [](const auto& info) { return std::string(info.param.name); });

/// Waits until the shown form has been painted once.
void WaitForFirstPaint(const TForm1& form) {
  // On a timeout this fails the test but returns only from this helper; the caller carries on.
  ASSERT_TRUE(QTest::qWaitFor([&] { return platform::RepaintCountersOf(form).paints >= 1; }, 20000))
      << "the form was never painted";
  QCoreApplication::sendPostedEvents();
  QApplication::processEvents();
}

class FormCreateOpens : public GameFixture {};

TEST_F(FormCreateOpens, WindowOpensAndDrawsTheLauncherAfterAMissingSprite) {
  TempDir dir;
  // The directory is empty, so the torpedo already fails and just one error is expected, not
  // three.
  CreateIn(dir.path());
  ASSERT_EQ(errors.size(), 1u);
  form->Show();
  WaitForFirstPaint(*form);
  EXPECT_TRUE(form->Visible());
  EXPECT_GT(form->ClientWidth(), 0);
  EXPECT_EQ(Scene.ScreenW, form->ClientWidth());
  EXPECT_EQ(Scene.ScreenH, form->ClientHeight());
  EXPECT_EQ(canvas().Pixel(5, 5), kBackgroundColor);
  EXPECT_EQ(canvas().Pixel(Scene.BaseX, Scene.BaseY - 40), kLauncherColor);
  EXPECT_EQ(errors.size(), 1u);  // drawing with empty and absent sprites raises nothing
}

TEST_F(FormCreateOpens, DestroyFreesTheSprites) {
  CreateIn();
  // The blast is the last sprite reached, so a null here would mean that the checks after
  // FormDestroy could pass without anything having been freed.
  ASSERT_NE(Scene.BlastBmp, nullptr);
  form->FormDestroy(nullptr);
  EXPECT_EQ(Scene.TorpedoBmp, nullptr);
  EXPECT_EQ(Scene.ShipBmp, nullptr);
  EXPECT_EQ(Scene.BlastBmp, nullptr);
}

}  // namespace
