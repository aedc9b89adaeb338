// The whole BMP corpus (tests/data/bmpsuite) through the game's own loading, then each
// broken file as each of the game's three sprites: one error box at most,
// and the game opens its window and plays on.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QString>

#include "allocation_watch.h"
#include "platform/bitmap_header.h"
#include "platform/exceptions.h"
#include "platform/keys.h"
#include "qt/qt_bridge.h"
#include "platform/timer.h"
#include "support/game_fixture.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Files(const std::string& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(BmpSuiteDir() / folder))
    if (entry.is_regular_file() && entry.path().extension() == ".bmp") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

/// What loading a file through the game's path did: the message of our
/// error when it was refused.
struct Outcome {
  std::optional<std::string> refusal;
  int width = 0;
  int height = 0;
  QImage pixels;
  std::size_t largestBlock = 0;
};

Outcome Load(const fs::path& file) {
  Outcome outcome;
  platform::TBitmap bitmap;
  AllocationWatch watch;
  try {
    bitmap.LoadFromFile(file.string());
    outcome.pixels = platform::ImageOf(bitmap);
  } catch (const platform::EReadError& error) {
    outcome.refusal = error.what();
  } catch (const platform::EInvalidGraphic& error) {
    outcome.refusal = error.what();
  }
  outcome.largestBlock = watch.Largest();
  outcome.width = bitmap.Width();
  outcome.height = bitmap.Height();
  return outcome;
}

// The most any one file may make the loader ask for at once: the file itself
// (read whole) or the largest picture we decode, at 4 bytes a pixel.
constexpr std::size_t kMostOneFileMayCost = 4 * static_cast<std::size_t>(platform::kMaxBitmapPixels) + (1u << 20);

/// Loads every file of the folder, checks what every load must satisfy and
/// prints the folder's counts. Returns the outcomes by file name.
std::map<std::string, Outcome> LoadFolder(const std::string& folder) {
  std::map<std::string, Outcome> outcomes;
  int loaded = 0;
  int refused = 0;
  for (const fs::path& file : Files(folder)) {
    SCOPED_TRACE(file.string());
    Outcome outcome = Load(file);
    if (outcome.refusal) {
      ++refused;
      EXPECT_TRUE(*outcome.refusal == "Bitmap image is not valid" || *outcome.refusal == "Stream read error")
          << *outcome.refusal;
      EXPECT_EQ(outcome.width, 0);
      EXPECT_EQ(outcome.height, 0);
    } else {
      ++loaded;
      EXPECT_GT(outcome.width, 0);
      EXPECT_GT(outcome.height, 0);
      EXPECT_LE(std::int64_t{outcome.width} * outcome.height, platform::kMaxBitmapPixels);
    }
    EXPECT_LE(outcome.largestBlock, kMostOneFileMayCost);
    outcomes.emplace(file.filename().string(), std::move(outcome));
  }
  std::printf("bmpsuite %s/: %zu files, %d loaded, %d refused, 0 crashed\n", folder.c_str(), outcomes.size(), loaded,
              refused);
  return outcomes;
}

}  // namespace

TEST(BmpSuiteCorpus, EveryGoodFileLoadsWithItsSizeAndThePixelsQtDecodes) {
  const std::map<std::string, std::pair<int, int>> unusualSizes = {
      {"pal8w124.bmp", {124, 61}},
      {"pal8w125.bmp", {125, 62}},
      {"pal8w126.bmp", {126, 63}},
      {"pal8nonsquare.bmp", {127, 32}},
  };
  const auto outcomes = LoadFolder("g");
  ASSERT_EQ(outcomes.size(), 27u);
  for (const auto& [name, outcome] : outcomes) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(outcome.refusal) << *outcome.refusal;
    auto [w, h] = std::pair{127, 64};
    if (const auto it = unusualSizes.find(name); it != unusualSizes.end()) std::tie(w, h) = it->second;
    EXPECT_EQ(outcome.width, w);
    EXPECT_EQ(outcome.height, h);
    const QImage reference =
        QImage(QString::fromStdString((BmpSuiteDir() / "g" / name).string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(reference.isNull());
    EXPECT_TRUE(outcome.pixels.convertToFormat(QImage::Format_RGB32) == reference);
  }
}

TEST(BmpSuiteCorpus, EveryQuestionableFileLoadsOrIsRefusedWithOurError) {
  EXPECT_EQ(LoadFolder("q").size(), 41u);
}

TEST(BmpSuiteCorpus, EveryBadOrRelatedFileIsRefusedWithOurErrorOrLoads) {
  const auto bad = LoadFolder("b");
  EXPECT_EQ(bad.size(), 20u);
  // Headers that declare gigabytes are refused before anything is decoded.
  for (const char* name : {"reallybig.bmp", "badbitssize.bmp", "badfilesize.bmp", "shortfile.bmp"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(bad.count(name));
    EXPECT_TRUE(bad.at(name).refusal || bad.at(name).width * bad.at(name).height <= 127 * 64);
  }
  EXPECT_EQ(bad.at("reallybig.bmp").refusal, "Bitmap image is not valid");
  EXPECT_LT(bad.at("reallybig.bmp").largestBlock, std::size_t{1} << 20);
  EXPECT_EQ(LoadFolder("x").size(), 1u);
}

// Each broken file dropped into the game's folder under each sprite's name,
// next to the two good sprites.
class BrokenSprite : public GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    dir_ = fs::temp_directory_path() / ("torpedo_broken_sprite_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    GameFixture::TearDown();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(BrokenSprite, EachBadFileAsEachSpriteGivesAtMostOneErrorAndTheGamePlaysOn) {
  const char* const sprites[] = {"krug.bmp", "korabl.bmp", "bumm.bmp"};
  int runs = 0;
  int reported = 0;
  for (const fs::path& bad : Files("b")) {
    const std::optional<std::string> refusal = Load(bad).refusal;
    for (int which = 0; which < 3; ++which) {
      SCOPED_TRACE(bad.filename().string() + " as " + sprites[which]);
      // A fresh window and scene for each placement.
      GameFixture::TearDown();
      GameFixture::SetUp();
      errors.clear();
      for (int i = 0; i < 3; ++i) fs::remove(dir_ / sprites[i]);
      for (int i = 0; i < 3; ++i) fs::copy_file(i == which ? bad : AssetsDir() / sprites[i], dir_ / sprites[i]);

      CreateIn(dir_);
      ++runs;
      if (refusal) {
        ++reported;
        ASSERT_EQ(errors.size(), 1u) << errors[0].text << " / " << errors.back().text;
        EXPECT_EQ(errors[0].text, *refusal + ".");
        // The refused sprite is empty; those after it were never created.
        platform::TBitmap* const bitmaps[] = {Scene.TorpedoBmp.get(), Scene.ShipBmp.get(), Scene.BlastBmp.get()};
        ASSERT_NE(bitmaps[which], nullptr);
        EXPECT_TRUE(bitmaps[which]->Empty());
        for (int later = which + 1; later < 3; ++later) EXPECT_EQ(bitmaps[later], nullptr);
      } else {
        EXPECT_TRUE(errors.empty()) << errors[0].text;
      }

      form->Show();
      EXPECT_TRUE(form->Visible());
      form->FormResize(nullptr);
      form->N6Click(nullptr);
      EXPECT_TRUE(form->TM2->Enabled());
      const int shipX = Scene.ShipX;
      form->TM2Timer(nullptr);
      EXPECT_EQ(Scene.ShipX, shipX - 2);
      std::uint16_t up = platform::VK_UP;
      form->FormKeyDown(nullptr, up, {});
      EXPECT_TRUE(form->TM1->Enabled());
      const int dist = Scene.TorpDist;
      form->TM1Timer(nullptr);
      EXPECT_EQ(Scene.TorpDist, dist + 2);
      form->FormPaint(nullptr);
      EXPECT_EQ(errors.size(), refusal ? 1u : 0u);
      form->Hide();
    }
  }
  std::printf("broken sprites: %d placements, %d with one error box, %d with none\n", runs, reported, runs - reported);
  EXPECT_EQ(runs, 60);
}
