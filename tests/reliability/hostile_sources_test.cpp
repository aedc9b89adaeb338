// Sprite files that are not plain files, or are mostly holes: a pipe with
// no writer, a pipe that never stops, links to endless devices, a sparse
// file of 256 MiB. None may stall the loading or make it read (and keep)
// more than the picture in it can use; each gets the outcome a plain file
// with the same bytes would get.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "allocation_watch.h"
#include "platform/bitmap.h"
#include "platform/bitmap_header.h"
#include "platform/exceptions.h"
#include "platform/test_images.h"
#include "support/game_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

std::vector<std::uint8_t> SmallPicture() { return Bmp24(5, 3, std::vector<platform::TColor>(15, 0x00336699)); }

/// The other end of a pipe while a load runs: nobody, a writer that sends
/// its head and then nothing, or one that sends its head and then filler
/// without end. The writer holds the pipe open from before the load. A
/// load that would wait for ever is ended after 20 seconds: the peer opens
/// or closes the writing end, so that the loader sees the pipe's end, and
/// records that it had to.
class PipePeer {
public:
  enum class Mode { NoWriter, Silent, Endless };

  PipePeer(fs::path fifo, Mode mode, std::vector<std::uint8_t> head = {}, std::uint8_t filler = 0)
      : fifo_(std::move(fifo)) {
    // Read and write: opens at once, and makes the pipe have a writer.
    if (mode != Mode::NoWriter) fd_ = open(fifo_.c_str(), O_RDWR | O_NONBLOCK);
    thread_ = std::thread([this, mode, head = std::move(head), filler] { Run(mode, head, filler); });
  }
  ~PipePeer() {
    done_ = true;
    thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  PipePeer(const PipePeer&) = delete;
  PipePeer& operator=(const PipePeer&) = delete;

  /// The loader waited until this peer gave up on it.
  bool HadToRescue() const { return rescued_; }

private:
  static constexpr auto kPatience = std::chrono::seconds(20);

  void Run(Mode mode, const std::vector<std::uint8_t>& head, std::uint8_t filler) {
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    const auto waiting = [&] { return !done_ && std::chrono::steady_clock::now() < giveUp; };
    if (fd_ >= 0 && !head.empty()) {
      EXPECT_EQ(write(fd_, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    }
    std::vector<std::uint8_t> block(65536, filler);
    while (waiting()) {
      if (mode != Mode::Endless || write(fd_, block.data(), block.size()) < 0)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (done_) return;
    rescued_ = true;
    if (mode == Mode::NoWriter) {
      // A reader stuck in open() is let through, then sees the end.
      const int fd = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
    } else {
      close(fd_);
      fd_ = -1;
    }
  }

  fs::path fifo_;
  int fd_ = -1;
  std::atomic<bool> done_{false};
  std::atomic<bool> rescued_{false};
  std::thread thread_;
};

enum class Outcome { LoadsTheSmallPicture, Empty, NotValid };

struct HostileSource {
  const char* what;
  /// Makes the source in `dir` and returns its path; may start a peer.
  std::function<fs::path(const TempDir& dir, std::unique_ptr<PipePeer>& peer)> make;
  Outcome outcome;
};

fs::path Fifo(const TempDir& dir) {
  const fs::path fifo = dir / "korabl.bmp";
  EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  return fifo;
}

fs::path LinkTo(const TempDir& dir, const char* target) {
  const fs::path link = dir / "korabl.bmp";
  fs::create_symlink(target, link);
  return link;
}

const HostileSource kSources[] = {
    {"a pipe without a writer: read as the empty file it is",
     [](const TempDir& d, auto& peer) {
       const fs::path f = Fifo(d);
       peer = std::make_unique<PipePeer>(f, PipePeer::Mode::NoWriter);
       return f;
     },
     Outcome::Empty},
    {"a pipe whose writer sends nothing",
     [](const TempDir& d, auto& peer) {
       const fs::path f = Fifo(d);
       peer = std::make_unique<PipePeer>(f, PipePeer::Mode::Silent);
       return f;
     },
     Outcome::Empty},
    {"a pipe fed zeros without end",
     [](const TempDir& d, auto& peer) {
       const fs::path f = Fifo(d);
       peer = std::make_unique<PipePeer>(f, PipePeer::Mode::Endless);
       return f;
     },
     Outcome::NotValid},
    {"a pipe fed a small picture, then bytes without end",
     [](const TempDir& d, auto& peer) {
       const fs::path f = Fifo(d);
       peer = std::make_unique<PipePeer>(f, PipePeer::Mode::Endless, SmallPicture(), 0x5A);
       return f;
     },
     Outcome::LoadsTheSmallPicture},
    {"a pipe fed a picture's headers, then nothing",
     [](const TempDir& d, auto& peer) {
       const fs::path f = Fifo(d);
       std::vector<std::uint8_t> headers = SmallPicture();
       headers.resize(54);
       peer = std::make_unique<PipePeer>(f, PipePeer::Mode::Silent, headers);
       return f;
     },
     Outcome::NotValid},
    {"a link to /dev/zero", [](const TempDir& d, auto&) { return LinkTo(d, "/dev/zero"); }, Outcome::NotValid},
    {"a link to /dev/urandom", [](const TempDir& d, auto&) { return LinkTo(d, "/dev/urandom"); }, Outcome::NotValid},
    {"a link to /dev/full", [](const TempDir& d, auto&) { return LinkTo(d, "/dev/full"); }, Outcome::NotValid},
    {"a sparse 256 MiB file that starts with a small picture",
     [](const TempDir& d, auto&) {
       const fs::path f = d.Write("korabl.bmp", SmallPicture());
       fs::resize_file(f, platform::kMaxBitmapFileBytes);
       return f;
     },
     Outcome::LoadsTheSmallPicture},
};

}  // namespace

// Each source loads or is refused as a plain file of its bytes would be, at
// once (a load that waits is ended by the peer after 20 seconds, and fails),
// and no block near the 256 MiB the old reading took is ever asked for.
TEST(HostileSources, NeitherStallNorFloodTheLoading) {
  for (const HostileSource& source : kSources) {
    SCOPED_TRACE(source.what);
    TempDir dir;
    std::unique_ptr<PipePeer> peer;
    const fs::path path = source.make(dir, peer);
    platform::TBitmap bitmap;
    std::string refusal;
    AllocationWatch watch;
    try {
      bitmap.LoadFromFile(path.string());
    } catch (const platform::Exception& error) {
      refusal = error.Message();
    }
    const std::size_t largest = watch.Largest();
    if (peer) {
      EXPECT_FALSE(peer->HadToRescue()) << "the load waited on the pipe";
      peer.reset();
    }
    switch (source.outcome) {
      case Outcome::LoadsTheSmallPicture:
        EXPECT_EQ(refusal, "");
        EXPECT_EQ(bitmap.Width(), 5);
        EXPECT_EQ(bitmap.Height(), 3);
        EXPECT_LT(largest, kMiB) << "no more than the small picture costs";
        break;
      case Outcome::Empty:
        EXPECT_EQ(refusal, "");
        EXPECT_TRUE(bitmap.Empty());
        break;
      case Outcome::NotValid:
        EXPECT_EQ(refusal, "Bitmap image is not valid");
        EXPECT_TRUE(bitmap.Empty());
        break;
    }
    EXPECT_LT(largest, 100 * kMiB);
  }
}

class HostileShipFile : public GameFixture {
protected:
  /// The repository's torpedo and explosion, and `make` as the ship.
  void CreateWithShip(const std::function<void(const TempDir&)>& make) {
    for (const char* name : {"krug.bmp", "bumm.bmp"}) fs::copy_file(AssetsDir() / name, dir / name);
    make(dir);
    CreateIn(dir.path());
  }
  TempDir dir;
};

// Through the game's start: the ship from a pipe nobody writes to is empty
// and the start goes on to the explosion, without an error box.
TEST_F(HostileShipFile, APipeWithoutAWriterIsAnEmptyShip) {
  std::unique_ptr<PipePeer> peer;
  CreateWithShip([&](const TempDir& d) { peer = std::make_unique<PipePeer>(Fifo(d), PipePeer::Mode::NoWriter); });
  EXPECT_FALSE(peer->HadToRescue()) << "the start waited on the pipe";
  EXPECT_TRUE(errors.empty());
  ASSERT_TRUE(Scene.ShipBmp);
  EXPECT_TRUE(Scene.ShipBmp->Empty());
  ASSERT_TRUE(Scene.BlastBmp);
  EXPECT_FALSE(Scene.BlastBmp->Empty());
}

// A link to an endless device is one box with the usual text; the start
// ends at the ship, as with any file that is not a bitmap.
TEST_F(HostileShipFile, ALinkToAnEndlessDeviceIsOneBoxSayingItIsNotABitmap) {
  AllocationWatch watch;
  CreateWithShip([](const TempDir& d) { LinkTo(d, "/dev/zero"); });
  EXPECT_LT(watch.Largest(), 100 * kMiB);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, "Bitmap image is not valid.");
  ASSERT_TRUE(Scene.ShipBmp);
  EXPECT_TRUE(Scene.ShipBmp->Empty());
  EXPECT_FALSE(Scene.BlastBmp);
}
