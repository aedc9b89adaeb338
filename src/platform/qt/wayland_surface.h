// Inside the forms layer: under Wayland with a Qt whose shared-memory
// backing store copies the whole window into another buffer at every
// hand-over the compositor still holds the last one for (Qt before 6.8),
// the client area's pixels go to the compositor on a surface of their own,
// in buffers of their own that are brought up to date only where they are
// behind.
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

namespace platform {

/// A Wayland subsurface over a window's client area, shown from a retained
/// image. Its buffers are ours: each remembers what changed since it was
/// last brought up to date, and a hand-over copies into the free one only
/// that and the new damage, where Qt 6.4 would copy the whole window. It
/// takes no input (pointer events fall through to the window beneath) and
/// is opaque. Used only where Available() says so; once it has failed to
/// be made, every Show returns false, and the caller shows the image
/// through Qt as before. Its events are read on a thread of its own and
/// handled on the thread that made it.
class WaylandSurface final : public QObject {
public:
  /// Whether this process hands the client area over on a surface of its
  /// own: Qt's Wayland platform, a Qt that would copy the whole window at
  /// every hand-over, and TORPEDO_QT_BUFFERS unset (=1 keeps Qt's own
  /// buffers, to compare).
  static bool Available();

  /// Whether Qt of that version ("6.4.2") copies the whole window into
  /// another buffer whenever the compositor still holds the last one.
  static bool QtCopiesWholeWindow(const char* qtVersion);

  WaylandSurface();
  ~WaylandSurface() override;
  WaylandSurface(const WaylandSurface&) = delete;
  WaylandSurface& operator=(const WaylandSurface&) = delete;

  /// Shows the image's damage on a subsurface of the window's surface, at
  /// `at` (the client area's place in the window's surface). Makes the
  /// subsurface on first use, and anew where Qt made the window's surface
  /// anew; the subsurface appears with the window's next commit. Where
  /// every buffer is still the compositor's, the damage is shown as one
  /// comes back. False where it cannot (the compositor or the library will
  /// not have it, the window has no surface, a scaled window), and the
  /// subsurface is down: the caller shows the image through Qt.
  bool Show(QWindow* window, const QPoint& at, const QImage& image, const QRegion& damage);

  /// Whether the last Show has been taken by the compositor and it is
  /// ready for another (the compositor's frame call has come); `ready`
  /// is called once it is, from the event loop, when it was not.
  bool WhenReady(std::function<void()> ready);

  /// Whether the subsurface is up and showing.
  bool Active() const { return surface_ != nullptr; }

  /// Takes the subsurface down; the window's own surface shows the client
  /// area again.
  void Drop();

private:
  struct Buffer;  // one shared-memory buffer and what it is behind by
  bool Make(void* parent);
  void Resize(const QSize& size);
  Buffer* FreeBuffer();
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
  QRegion pending_;  // damage not yet shown: no buffer was free
  std::unique_ptr<Buffer> buffers_[3];
  std::function<void()> ready_;
  bool failed_ = false;
};

}  // namespace platform
