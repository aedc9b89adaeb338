// Inside the forms layer, built against Qt before 6.8 only: under Wayland
// with a Qt whose shared-memory backing store copies the whole window into
// another buffer at every hand-over the compositor still holds the last
// one for, the client area's pixels go to the compositor on a surface of
// their own, in buffers of their own that are brought up to date only
// where they are behind.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QPoint>
#include <QRegion>
#include <QSize>

#include "qt/own_surface.h"

namespace platform {

/// A Wayland subsurface over a window's client area, shown from a retained
/// image. Its buffers are ours: each remembers what changed since it was
/// last brought up to date, and a hand-over copies into the free one only
/// that and the new damage, where Qt would copy the whole window. It
/// takes no input (pointer events fall through to the window beneath) and
/// is opaque. Made by OwnSurface::Make under Qt's Wayland platform only;
/// once it has failed to be made, every Show returns false, and the caller
/// shows the image through Qt as before. Its events are read on a thread
/// of its own and handled on the thread that made it.
class WaylandSurface final : public QObject, public OwnSurface {
public:
  /// Whether this process hands the client area over on a surface of its
  /// own: Qt's Wayland platform and its client library loaded, and
  /// TORPEDO_BENCH_QT_BUFFERS unset (=1 keeps Qt's own buffers, for the
  /// benchmarks' comparison).
  static bool Available();

  WaylandSurface();
  ~WaylandSurface() override;

  bool Used() const override { return true; }

  /// Makes the subsurface on first use, and anew where Qt made the window's
  /// surface anew; the subsurface appears with the window's next commit.
  /// Where every buffer is still the compositor's, the damage is shown as
  /// one comes back. False where it cannot (the compositor or the library
  /// will not have it, the window has no surface, a scaled window).
  bool Show(QWindow* window, const QPoint& at, const QImage& image, const QRegion& damage) override;

  /// Ready once the compositor's frame call for the last Show has come.
  bool WhenReady(std::function<void()> ready) override;

  bool Active() const override { return surface_ != nullptr; }

  /// Takes the subsurface down; the window's own surface shows the client
  /// area again.
  void Drop();

private:
  struct Buffer;  // one shared-memory buffer and what it is behind by
  bool MakeSubsurface(void* parent);
  void Resize(const QSize& size);
  Buffer* FreeBuffer();
  void BringUpToDate(Buffer* target, const QImage& image, const QRegion& damaged);
  void Commit(Buffer* target, const QRegion& damaged);
  void Released(std::uintptr_t serial);
  void FrameDone();

  struct Connection;
  std::unique_ptr<Connection> wl_;
  void* parent_ = nullptr;   // the window's wl_surface the subsurface is on
  void* surface_ = nullptr;  // our wl_surface
  void* subsurface_ = nullptr;
  QPointer<QWindow> window_;
  const QImage* image_ = nullptr;  // the image last shown from
  QPoint at_{-1, -1};
  QSize size_;
  // What Show was given and no buffer has taken yet: every buffer was with
  // the compositor, or they were made anew at another size. It is this
  // surface's own: the pacer has handed it over, and it goes out as a
  // buffer comes back. A buffer's `stale` is another thing: what that
  // buffer lacks of what went out in the others.
  QRegion waitingForBuffer_;
  std::unique_ptr<Buffer> buffers_[3];
  std::function<void()> ready_;
  bool failed_ = false;
};

}  // namespace platform
