// Inside the forms layer: the one place the hand-over of a client area's
// drawing reaches a surface of its own, over the window's. Where Qt's
// shared-memory buffers copy the whole window at every hand-over the
// compositor still holds the last one for (Qt before 6.8), the build has
// one (platform/qt/own_surface/); everywhere else this does nothing, and
// the client area is shown through Qt's buffers.
#pragma once

#include <functional>
#include <memory>

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QWindow>

namespace platform {

/// A surface of the client area's own, shown from its retained image. This
/// base is the one that does nothing: never up, never shows.
class OwnSurface {
public:
  /// The surface for one client area: the build's own where it has one and
  /// this session can use it, else the one that does nothing.
  static std::unique_ptr<OwnSurface> Make();

  OwnSurface() = default;
  virtual ~OwnSurface() = default;
  OwnSurface(const OwnSurface&) = delete;
  OwnSurface& operator=(const OwnSurface&) = delete;

  /// Whether this surface can ever show anything (false: the one that does
  /// nothing).
  virtual bool Used() const { return false; }

  /// Whether it is up and showing the client area.
  virtual bool Active() const { return false; }

  /// Shows the image's damage over the window, at `at` (the client area's
  /// place in the window's surface), making the surface where it is not up.
  /// False where it cannot, and it is down: the caller shows the image
  /// through Qt.
  virtual bool Show(QWindow* /*window*/, const QPoint& /*at*/, const QImage& /*image*/, const QRegion& /*damage*/) {
    return false;
  }

  /// Whether the last Show has been taken and the surface is ready for
  /// another; `ready` is called once it is, from the event loop, when it
  /// was not.
  virtual bool WhenReady(std::function<void()> /*ready*/) { return true; }
};

}  // namespace platform
