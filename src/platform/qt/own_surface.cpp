#include "qt/own_surface.h"

namespace platform {

// Set by src/CMakeLists.txt where platform/qt/own_surface/ is built, which
// then makes the surface itself.
#if !TORPEDO_OWN_WAYLAND_SURFACE
std::unique_ptr<OwnSurface> OwnSurface::Make() { return std::make_unique<OwnSurface>(); }
#endif

}  // namespace platform
