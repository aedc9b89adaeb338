// Loading bitmaps: our errors for broken files, every good file of the
// BMP test suite at its size, and no crash on the bad ones.
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>

#include "platform/bitmap.h"
#include "platform/bitmap_header.h"
#include "platform/exceptions.h"
#include "qt/qt_bridge.h"
#include "platform/test_images.h"
#include "support/game_fixture.h"

namespace fs = std::filesystem;
using platform::TBitmap;

namespace {

enum class Outcome { Loads, Empty, OpenError, ReadError, NotValid };

struct LoadCase {
  const char* name;
  // Makes the file in `dir` and returns the name to load.
  std::function<fs::path(const TempDir& dir)> make;
  Outcome outcome;
  std::string message;  // "<path>" stands for the absolute path of the file
};

std::vector<std::uint8_t> GoodBmp() { return Bmp24(5, 3, std::vector<platform::TColor>(15, 0x00123456)); }

std::vector<std::uint8_t> Prefix(std::vector<std::uint8_t> bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

std::vector<std::uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

class BitmapLoadFromFile : public ::testing::TestWithParam<LoadCase> {};

TEST_P(BitmapLoadFromFile, GivesTheRightOutcome) {
  const LoadCase& c = GetParam();
  TempDir dir;
  const fs::path file = c.make(dir);
  std::string expected = c.message;
  if (const auto at = expected.find("<path>"); at != std::string::npos) expected.replace(at, 6, file.string());

  TBitmap bitmap;
  bitmap.LoadFromBytes(GoodBmp());  // a failed load must not keep an older picture
  ASSERT_EQ(bitmap.Width(), 5);
  try {
    bitmap.LoadFromFile(file.string());
    EXPECT_TRUE(c.outcome == Outcome::Loads || c.outcome == Outcome::Empty) << "no error raised";
  } catch (const platform::EFOpenError& e) {
    EXPECT_EQ(c.outcome, Outcome::OpenError);
    EXPECT_EQ(e.what(), expected);
  } catch (const platform::EReadError& e) {
    EXPECT_EQ(c.outcome, Outcome::ReadError);
    EXPECT_EQ(e.what(), expected);
  } catch (const platform::EInvalidGraphic& e) {
    EXPECT_EQ(c.outcome, Outcome::NotValid);
    EXPECT_EQ(e.what(), expected);
  }
  if (c.outcome == Outcome::Loads) {
    EXPECT_EQ(bitmap.Width(), 5);
    EXPECT_EQ(bitmap.Height(), 3);
  } else {
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_TRUE(bitmap.Empty());
  }
}

const char* const kNotValid = "Bitmap image is not valid";

INSTANTIATE_TEST_SUITE_P(
    Files, BitmapLoadFromFile,
    ::testing::Values(
        LoadCase{"GoodFile", [](const TempDir& d) { return d.Write("good.bmp", GoodBmp()); }, Outcome::Loads, ""},
        LoadCase{"MissingFile", [](const TempDir& d) { return d / "missing.bmp"; }, Outcome::OpenError,
                 "Cannot open file \"<path>\". No such file or directory"},
        LoadCase{"Directory",
                 [](const TempDir& d) {
                   fs::create_directory(d / "folder.bmp");
                   return d / "folder.bmp";
                 },
                 Outcome::OpenError, "Cannot open file \"<path>\". Is a directory"},
        LoadCase{"ZeroBytes", [](const TempDir& d) { return d.Write("zero.bmp", {}); }, Outcome::Empty, ""},
        LoadCase{"FiveBytes", [](const TempDir& d) { return d.Write("five.bmp", Prefix(GoodBmp(), 5)); },
                 Outcome::ReadError, "Stream read error"},
        LoadCase{"ThirteenBytes", [](const TempDir& d) { return d.Write("thirteen.bmp", Prefix(GoodBmp(), 13)); },
                 Outcome::ReadError, "Stream read error"},
        LoadCase{"ShortTextWithoutMagic", [](const TempDir& d) { return d.Write("hi.bmp", Text("hi")); },
                 Outcome::ReadError, "Stream read error"},
        LoadCase{"WrongMagic",
                 [](const TempDir& d) {
                   auto b = GoodBmp();
                   b[0] = 'M';
                   b[1] = 'B';
                   return d.Write("magic.bmp", b);
                 },
                 Outcome::NotValid, kNotValid},
        LoadCase{"TextFile",
                 [](const TempDir& d) { return d.Write("text.bmp", Text("this is not a picture at all")); },
                 Outcome::NotValid, kNotValid},
        LoadCase{"FileHeaderOnly", [](const TempDir& d) { return d.Write("fh.bmp", Prefix(GoodBmp(), 14)); },
                 Outcome::NotValid, kNotValid},
        LoadCase{"TruncatedInfoHeader", [](const TempDir& d) { return d.Write("ih.bmp", Prefix(GoodBmp(), 30)); },
                 Outcome::NotValid, kNotValid},
        LoadCase{"HeadersWithoutPixels", [](const TempDir& d) { return d.Write("np.bmp", Prefix(GoodBmp(), 54)); },
                 Outcome::NotValid, kNotValid},
        LoadCase{"LastRowCutShort",
                 [](const TempDir& d) { return d.Write("cut.bmp", Prefix(GoodBmp(), GoodBmp().size() - 4)); },
                 Outcome::NotValid, kNotValid},
        LoadCase{"ZeroWidth",
                 [](const TempDir& d) {
                   auto b = GoodBmp();
                   std::fill(b.begin() + 18, b.begin() + 22, 0);
                   return d.Write("w0.bmp", b);
                 },
                 Outcome::NotValid, kNotValid},
        LoadCase{"HugeDeclaredSize",
                 [](const TempDir& d) {
                   auto b = GoodBmp();
                   b[20] = 0x7F;  // width about 8 million
                   b[24] = 0x7F;  // height about 8 million
                   return d.Write("huge.bmp", b);
                 },
                 Outcome::NotValid, kNotValid}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapLoadFromFile, RelativeNameIsReportedWithItsFullPath) {
  TempDir dir;
  ScopedWorkingDirectory cwd(dir.path());
  TBitmap bitmap;
  try {
    bitmap.LoadFromFile("krug.bmp");
    FAIL() << "no error raised";
  } catch (const platform::EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot open file \"" + (fs::current_path() / "krug.bmp").string() + "\". No such file or directory");
  }
}

TEST(BitmapLoadFromFile, UnreadableFileReportsTheSystemsReason) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  const fs::path file = dir.Write("locked.bmp", GoodBmp());
  fs::permissions(file, fs::perms::none);
  TBitmap bitmap;
  try {
    bitmap.LoadFromFile(file.string());
    FAIL() << "no error raised";
  } catch (const platform::EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + file.string() + "\". Permission denied");
  }
}

std::vector<fs::path> SuiteFiles(const std::string& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(BmpSuiteDir() / folder))
    if (entry.path().extension() == ".bmp") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(BitmapSuite, EveryGoodFileLoadsWithItsSize) {
  const std::map<std::string, std::pair<int, int>> notTheUsualSize = {
      {"pal8w124.bmp", {124, 61}},
      {"pal8w125.bmp", {125, 62}},
      {"pal8w126.bmp", {126, 63}},
      {"pal8nonsquare.bmp", {127, 32}},
  };
  const auto files = SuiteFiles("g");
  ASSERT_GE(files.size(), 20u);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    auto [w, h] = std::pair{127, 64};
    if (auto it = notTheUsualSize.find(file.filename().string()); it != notTheUsualSize.end()) std::tie(w, h) = it->second;
    TBitmap bitmap;
    EXPECT_NO_THROW(bitmap.LoadFromFile(file.string()));
    EXPECT_EQ(bitmap.Width(), w);
    EXPECT_EQ(bitmap.Height(), h);
  }
}

QImage Loaded(const fs::path& file) {
  TBitmap bitmap;
  bitmap.LoadFromFile(file.string());
  return platform::ImageOf(bitmap).convertToFormat(QImage::Format_RGB32);
}

TEST(BitmapSuite, PixelsMatchQtsOwnDecoding) {
  for (const char* name : {"rgb24.bmp", "pal8.bmp", "pal4rle.bmp", "pal1bg.bmp", "rgb16-565.bmp", "rgb32bf.bmp",
                           "pal8topdown.bmp", "pal8w125.bmp"}) {
    SCOPED_TRACE(name);
    const fs::path file = BmpSuiteDir() / "g" / name;
    const QImage reference = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(reference.isNull());
    EXPECT_EQ(Loaded(file), reference);
  }
}

// The same picture stored in different ways decodes to the same pixels:
// rows bottom-up or top-down, compressed or not, old and new headers.
TEST(BitmapSuite, OnePictureInEveryStorageGivesTheSamePixels) {
  const QImage plain = Loaded(BmpSuiteDir() / "g" / "pal8.bmp");
  for (const char* name : {"pal8topdown.bmp", "pal8rle.bmp", "pal8os2.bmp", "pal8v4.bmp", "pal8v5.bmp", "pal8-0.bmp"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Loaded(BmpSuiteDir() / "g" / name), plain);
  }
}

long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Bad and questionable files: each either loads or raises one of our three
// errors with its message; none crashes, hangs or allocates without bound.
TEST(BitmapSuite, EveryBadOrQuestionableFileLoadsOrRaisesOurError) {
  const long peakBefore = PeakResidentKiB();
  int checked = 0;
  for (const char* folder : {"b", "q"}) {
    for (const fs::path& file : SuiteFiles(folder)) {
      SCOPED_TRACE(file.string());
      ++checked;
      TBitmap bitmap;
      try {
        bitmap.LoadFromFile(file.string());
        EXPECT_FALSE(bitmap.Empty());
        EXPECT_LE(std::int64_t{bitmap.Width()} * bitmap.Height(), platform::kMaxBitmapPixels);
      } catch (const platform::EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
        EXPECT_TRUE(bitmap.Empty());
      } catch (const platform::EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), kNotValid);
        EXPECT_TRUE(bitmap.Empty());
      } catch (const std::exception& e) {
        ADD_FAILURE() << "not one of our errors: " << e.what();
      }
    }
  }
  EXPECT_GE(checked, 40);
  // The largest picture we accept takes 64 MiB; nothing here may come near
  // the gigabytes a hostile header asks for.
  EXPECT_LT(PeakResidentKiB() - peakBefore, 200L * 1024);
}

TEST(BitmapSuite, ReallyBigHeaderIsRefusedBeforeDecoding) {
  TBitmap bitmap;
  EXPECT_THROW(bitmap.LoadFromFile((BmpSuiteDir() / "b" / "reallybig.bmp").string()), platform::EInvalidGraphic);
}

}  // namespace

namespace {

/// A 4 x 3 run-length coded picture at 8 bits with palette entry i of
/// colour 0x0000i0 + 1 (entry 0 is 0x000001), and the given stream.
std::vector<std::uint8_t> Rle8(const std::vector<std::uint8_t>& stream) {
  std::vector<std::uint8_t> b = Bmp24(4, 3, std::vector<platform::TColor>(12, 0));
  b.resize(54);
  b[10] = 54 + 4 * 8;  // data offset
  b[28] = 8;           // bits
  b[30] = 1;           // RLE8
  b[46] = 8;           // colours used
  for (std::uint8_t i = 0; i < 8; ++i) {
    const std::uint8_t entry[] = {1, static_cast<std::uint8_t>(i << 4), 0, 0};
    b.insert(b.end(), std::begin(entry), std::end(entry));
  }
  b.insert(b.end(), stream.begin(), stream.end());
  return b;
}

}  // namespace

// The pixels a broken stream never sets are palette entry 0, as if the
// picture had been cleared to it before decoding: here a run on the bottom
// row that goes past its end, a jump beyond the picture, and a stream that
// stops without an end of picture.
TEST(BitmapRunLength, PixelsTheStreamDoesNotSetArePaletteEntryZero) {
  TBitmap bitmap;
  bitmap.LoadFromBytes(Rle8({9, 3, 0, 2, 200, 200, 1, 5}));
  ASSERT_EQ(bitmap.Width(), 4);
  const QImage& image = platform::ImageOf(bitmap);
  const QRgb entry0 = 0xFF000001;
  const QRgb expected[3][4] = {
      {entry0, entry0, entry0, 0xFF005001},  // the jump's end, clamped to the last pixel
      {entry0, entry0, entry0, entry0},
      {0xFF003001, 0xFF003001, 0xFF003001, 0xFF003001},  // the run, cut at the row's end
  };
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(image.pixel(x, y), expected[y][x]) << x << ", " << y;
}
