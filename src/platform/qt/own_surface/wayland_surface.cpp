/*
 * Shows the client area on a Wayland subsurface laid over Qt's window, fed from shared-memory
 * buffers. Show gathers damage, takes a buffer the compositor does not hold, copies in what that
 * buffer lacks and commits it; damage that finds no free buffer waits until Released brings one
 * back. All protocol objects live on a private event queue of Qt's connection, dispatched by a
 * reader thread whose listeners only post Released and FrameDone to the owner's thread, so the
 * buffers need no lock. Drop joins that thread before it destroys any object, and the connection
 * must outlive the surface made on it.
 */
#include "qt/own_surface/wayland_surface.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>
#include <utility>

#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QMetaObject>
#include <QWindow>

#include <qpa/qplatformnativeinterface.h>

#include "qt/wayland_client.h"

namespace platform {
namespace {

// The Wayland client library, loaded here and only under Wayland: the
// program does not link it.
using namespace wayland_client;

// Except for the pixel format at the end, these are request numbers: a request's position within
// its interface in the protocol. They count from 0 for each interface, which is why values repeat,
// and they go out on the wire as they are, so they must not be renumbered.
enum : std::uint32_t {
  kRegistryBind = 0,
  kCompositorCreateSurface = 0,
  kCompositorCreateRegion = 1,
  kSubcompositorDestroy = 0,
  kSubcompositorGetSubsurface = 1,
  kSubsurfaceDestroy = 0,
  kSubsurfaceSetPosition = 1,
  kSubsurfaceSetDesync = 5,
  kSurfaceDestroy = 0,
  kSurfaceAttach = 1,
  kSurfaceDamage = 2,
  kSurfaceFrame = 3,
  kSurfaceSetOpaqueRegion = 4,
  kSurfaceSetInputRegion = 5,
  kSurfaceCommit = 6,
  kRegionDestroy = 0,
  kRegionAdd = 1,
  kShmCreatePool = 0,
  kShmPoolCreateBuffer = 0,
  kShmPoolDestroy = 1,
  kBufferDestroy = 0,
  kShmFormatXrgb8888 = 1,  // QImage::Format_RGB32 as it lies in memory
};

// The function members are called through these types with nothing to check them against the
// library, so each signature must match the library's own. The wl_interface members are addresses
// of data in the library, needed to create objects of those kinds.
struct Api {
  wl_proxy* (*marshalConstructor)(wl_proxy*, std::uint32_t, const wl_interface*, ...) = nullptr;
  wl_proxy* (*marshalConstructorVersioned)(wl_proxy*, std::uint32_t, const wl_interface*, std::uint32_t, ...) = nullptr;
  void (*marshal)(wl_proxy*, std::uint32_t, ...) = nullptr;
  int (*addListener)(wl_proxy*, void (**)(void), void*) = nullptr;
  void (*destroy)(wl_proxy*) = nullptr;
  void* (*createWrapper)(void*) = nullptr;
  void (*wrapperDestroy)(void*) = nullptr;
  void (*setQueue)(wl_proxy*, wl_event_queue*) = nullptr;
  wl_event_queue* (*createQueue)(wl_display*) = nullptr;
  void (*queueDestroy)(wl_event_queue*) = nullptr;
  int (*prepareReadQueue)(wl_display*, wl_event_queue*) = nullptr;
  int (*readEvents)(wl_display*) = nullptr;
  void (*cancelRead)(wl_display*) = nullptr;
  int (*dispatchQueuePending)(wl_display*, wl_event_queue*) = nullptr;
  int (*roundtripQueue)(wl_display*, wl_event_queue*) = nullptr;
  int (*flush)(wl_display*) = nullptr;
  int (*getFd)(wl_display*) = nullptr;
  const wl_interface* registry = nullptr;
  const wl_interface* compositor = nullptr;
  const wl_interface* subcompositor = nullptr;
  const wl_interface* shm = nullptr;
  const wl_interface* shmPool = nullptr;
  const wl_interface* buffer = nullptr;
  const wl_interface* surface = nullptr;
  const wl_interface* subsurface = nullptr;
  const wl_interface* region = nullptr;
  const wl_interface* callback = nullptr;
};

// T is deduced from the member passed in, so the symbol takes on whatever type that member
// declares.
template <typename T>
bool Load(void* library, const char* name, T& to) {
  to = Symbol<T>(library, name);
  return to != nullptr;
}

/// The library's entry points, or null where it cannot be loaded.
const Api* LoadApi() {
  // Runs once and keeps its result, null included, for the life of the process.
  static const Api* api = [] () -> const Api* {
    // Qt's Wayland plugin has loaded the library already: this only finds it.
    void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    // The library is null here if nothing has loaded it yet, and that answer would stick. The
    // first call must therefore come after the platform plugin is up, which Available makes sure
    // of by testing the platform name first.
    if (!library) return nullptr;
    static Api a;
    // One missing symbol refuses the whole table, so code holding an Api never has to test a
    // single member.
    const bool ok = Load(library, "wl_proxy_marshal_constructor", a.marshalConstructor) &&
                    Load(library, "wl_proxy_marshal_constructor_versioned", a.marshalConstructorVersioned) &&
                    Load(library, "wl_proxy_marshal", a.marshal) && Load(library, "wl_proxy_add_listener", a.addListener) &&
                    Load(library, "wl_proxy_destroy", a.destroy) && Load(library, "wl_proxy_create_wrapper", a.createWrapper) &&
                    Load(library, "wl_proxy_wrapper_destroy", a.wrapperDestroy) &&
                    Load(library, "wl_proxy_set_queue", a.setQueue) && Load(library, "wl_display_create_queue", a.createQueue) &&
                    Load(library, "wl_event_queue_destroy", a.queueDestroy) &&
                    Load(library, "wl_display_prepare_read_queue", a.prepareReadQueue) &&
                    Load(library, "wl_display_read_events", a.readEvents) &&
                    Load(library, "wl_display_cancel_read", a.cancelRead) &&
                    Load(library, "wl_display_dispatch_queue_pending", a.dispatchQueuePending) &&
                    Load(library, "wl_display_roundtrip_queue", a.roundtripQueue) &&
                    Load(library, "wl_display_flush", a.flush) && Load(library, "wl_display_get_fd", a.getFd) &&
                    Load(library, "wl_registry_interface", a.registry) &&
                    Load(library, "wl_compositor_interface", a.compositor) &&
                    Load(library, "wl_subcompositor_interface", a.subcompositor) &&
                    Load(library, "wl_shm_interface", a.shm) && Load(library, "wl_shm_pool_interface", a.shmPool) &&
                    Load(library, "wl_buffer_interface", a.buffer) && Load(library, "wl_surface_interface", a.surface) &&
                    Load(library, "wl_subsurface_interface", a.subsurface) &&
                    Load(library, "wl_region_interface", a.region) && Load(library, "wl_callback_interface", a.callback);
    return ok ? &a : nullptr;
  }();
  return api;
}

using Listener = void (**)(void);

}  // namespace

/// The connection's part that is ours: an event queue of our own on Qt's
/// connection, the globals bound on it, and a thread that reads and
/// dispatches it (Qt's own threads read the connection too, and libwayland
/// shares the reading out; none of Qt's dispatching touches our queue).
struct WaylandSurface::Connection {
  const Api* api = nullptr;
  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;
  wl_proxy* compositor = nullptr;
  wl_proxy* subcompositor = nullptr;
  wl_proxy* shm = nullptr;
  std::uint32_t compositorVersion = 0;
  std::thread reader;
  // An eventfd that Stop writes to, so that the reader leaves its poll, which has no timeout.
  int wake = -1;
  // Atomic because the owner's thread sets and tests it while the reader clears it. Whoever takes
  // the pointer out destroys the proxy, so that happens once.
  std::atomic<wl_proxy*> frame{nullptr};  // the frame call not yet come
  // Not owned: the surface that holds this connection, and the receiver of the calls the reader
  // posts.
  WaylandSurface* owner = nullptr;
  // What a buffer's listener is given: the buffer's serial, kept here for
  // as long as the reader may dispatch to it.
  struct Tag {
    Connection* wl;
    std::uintptr_t serial;
  };
  // A deque, because listeners keep the address of their tag and push_back must not move earlier
  // ones. Tags stay until the connection goes, so they outlive their buffers.
  std::deque<Tag> tags;

  static std::unique_ptr<Connection> Open(const Api* api, wl_display* display, WaylandSurface* owner);

  // The reader has to be gone before the queue it dispatches, and the proxies before the queue
  // they belong to. Members may be null here, as Open gives up halfway by letting the connection
  // go. Of the globals, only the subcompositor has a destroy request to send at the versions
  // bound.
  ~Connection() {
    Stop();
    for (wl_proxy* p : {compositor, shm})
      if (p) api->destroy(p);
    if (subcompositor) {
      api->marshal(subcompositor, kSubcompositorDestroy);
      api->destroy(subcompositor);
    }
    if (queue) api->queueDestroy(queue);
    if (wake >= 0) close(wake);
  }

  // Ends the reader and waits for it; afterwards no listener runs, and the caller may destroy what
  // listeners use. Does nothing where no reader runs, so a second call is harmless, and
  // MakeSubsurface can start a new reader later.
  void Stop() {
    if (!reader.joinable()) return;
    const std::uint64_t one = 1;
    if (write(wake, &one, sizeof one) < 0) std::perror("torpedo: waking the Wayland reader");
    reader.join();
    // Reading sets the eventfd back to zero. Left set, it would make the next reader's first poll
    // return and that reader quit at once.
    std::uint64_t count = 0;
    if (read(wake, &count, sizeof count) < 0) count = 0;  // ready for the next reader
    // A frame call still pending would never be cleared now, and Commit would then ask for no new
    // one on the next surface.
    if (wl_proxy* f = frame.exchange(nullptr)) api->destroy(f);
  }

  // The reader's loop. Every successful prepareReadQueue must be followed by readEvents or
  // cancelRead on each way out, or other threads reading the same connection would wait for this
  // one forever.
  void Read() {
    const int fd = api->getFd(display);
    for (;;) {
      // Preparing fails while events are queued, possibly read in by one of Qt's threads. They are
      // dispatched first, so that the poll below does not sleep on them.
      while (api->prepareReadQueue(display, queue) != 0)
        if (api->dispatchQueuePending(display, queue) < 0) return;
      api->flush(display);
      pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        api->cancelRead(display);
        if (errno == EINTR) continue;
        return;
      }
      // The wake is looked at before the connection, so a busy compositor cannot delay Stop.
      if (fds[1].revents) {
        api->cancelRead(display);
        return;
      }
      if (fds[0].revents & POLLIN) {
        if (api->readEvents(display) < 0) return;
      } else {
        api->cancelRead(display);
        // A broken connection stays ready, and without this return the loop would spin.
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
      }
      if (api->dispatchQueuePending(display, queue) < 0) return;
    }
  }
};

// One shared-memory buffer with everything that backs it: the file, its mapping, the pool and the
// protocol object. It is used on the owner's thread only.
struct WaylandSurface::Buffer {
  const Api* api = nullptr;
  wl_proxy* pool = nullptr;
  wl_proxy* buffer = nullptr;
  uchar* bits = nullptr;
  std::size_t bytes = 0;
  int fd = -1;
  int stride = 0;
  std::uintptr_t serial = 0;
  // Set by Commit and cleared by Released; the pixels must not be written in between.
  bool busy = false;  // held by the compositor
  QRegion stale;      // what changed since its pixels were last brought up to date

  // Each handle is tested, since FreeBuffer drops a half-made buffer when one of its steps fails.
  ~Buffer() {
    if (buffer) {
      api->marshal(buffer, kBufferDestroy);
      api->destroy(buffer);
    }
    if (pool) {
      api->marshal(pool, kShmPoolDestroy);
      api->destroy(pool);
    }
    if (bits) munmap(bits, bytes);
    if (fd >= 0) close(fd);
  }
};

namespace {

// Laid out as libwayland expects a listener: one function pointer for each event, in the
// protocol's order.
struct BufferListener {
  void (*release)(void*, wl_proxy*);
};

// Starts at 1, so the 0 of a new Buffer matches no tag. Numbers are not reused, so a late release
// cannot be taken for that of a newer buffer.
std::uintptr_t NextSerial() {
  static std::uintptr_t serial = 0;
  return ++serial;
}

}  // namespace

bool WaylandSurface::Available() {
  // The name is tested first, so the library is not looked for on other platforms. Setting the
  // variable to 1 keeps Qt's buffers in use.
  static const bool available = QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
                                qEnvironmentVariableIntValue("TORPEDO_BENCH_QT_BUFFERS") != 1 && LoadApi();
  return available;
}

std::unique_ptr<OwnSurface> OwnSurface::Make() {
  // The base object stands in rather than null, so callers can use the result untested.
  if (!WaylandSurface::Available()) return std::make_unique<OwnSurface>();
  return std::make_unique<WaylandSurface>();
}

WaylandSurface::WaylandSurface() = default;

// Drop sends its destroy requests through the connection, which therefore goes second. Calls
// already posted to this object are discarded by Qt along with it.
WaylandSurface::~WaylandSurface() {
  Drop();
  wl_.reset();
}

/// Our part of Qt's connection: its own event queue and the globals bound
/// on it; null where the compositor or the library will not have it.
std::unique_ptr<WaylandSurface::Connection> WaylandSurface::Connection::Open(const Api* api, wl_display* display,
                                                                        WaylandSurface* owner) {
  auto wl = std::make_unique<Connection>();
  wl->api = api;
  wl->owner = owner;
  wl->display = display;
  wl->queue = api->createQueue(wl->display);
  wl->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (!wl->queue || wl->wake < 0) return nullptr;
  // The registry on our queue from the start, through a wrapper of the
  // display, so that none of its events reaches Qt's.
  void* wrapper = api->createWrapper(wl->display);
  if (!wrapper) return nullptr;
  // Objects inherit the queue of the proxy they are made from. Set on the wrapper, ours passes to
  // the registry, then to the globals, and from them to every surface, buffer and callback.
  api->setQueue(static_cast<wl_proxy*>(wrapper), wl->queue);
  // The trailing null holds the place of the new object's id, which the library fills in; the
  // other constructor calls do the same.
  wl_proxy* registry = api->marshalConstructor(static_cast<wl_proxy*>(wrapper), kDisplayGetRegistry, api->registry, nullptr);
  api->wrapperDestroy(wrapper);
  if (!registry) return nullptr;
  static const RegistryListener listener = {
      [](void* data, wl_proxy* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
        auto* wl = static_cast<Connection*>(data);
        const Api* api = wl->api;
        auto bind = [&](const wl_interface* iface, std::uint32_t v) {
          // A bind carries the interface's name as text, read here as the first member of
          // wl_interface.
          return api->marshalConstructorVersioned(registry, kRegistryBind, iface, v, name,
                                                  *reinterpret_cast<const char* const*>(iface), v, nullptr);
        };
        if (!wl->compositor && std::strcmp(interface, "wl_compositor") == 0) {
          // Binding above the offered version is a protocol error: an offer of 6 is bound at 4, an
          // offer of 3 at 3.
          wl->compositorVersion = std::min<std::uint32_t>(version, 4);
          wl->compositor = bind(api->compositor, wl->compositorVersion);
        } else if (!wl->subcompositor && std::strcmp(interface, "wl_subcompositor") == 0) {
          wl->subcompositor = bind(api->subcompositor, 1);
        } else if (!wl->shm && std::strcmp(interface, "wl_shm") == 0) {
          wl->shm = bind(api->shm, 1);
        }
      },
      [](void*, wl_proxy*, std::uint32_t) {}};
  api->addListener(registry, reinterpret_cast<Listener>(const_cast<RegistryListener*>(&listener)), wl.get());
  // Dispatches our queue on this thread until the compositor has answered, so the listener has
  // seen every global once it returns. The reader is not running yet.
  const int trip = api->roundtripQueue(wl->display, wl->queue);
  api->destroy(registry);
  if (trip < 0 || !wl->compositor || !wl->subcompositor || !wl->shm) return nullptr;
  return wl;
}

// Makes the surface and its subsurface on `parent`, the Wayland surface of Qt's window. None may
// be up when this is called; Show drops the old one first.
bool WaylandSurface::MakeSubsurface(void* parent) {
  const Api* api = LoadApi();
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  if (!api || !native) return false;
  // The connection survives Drop, so a later surface uses it again.
  if (!wl_) {
    auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    if (!display || !(wl_ = Connection::Open(api, display, this))) return false;
  }
  const Api* a = wl_->api;
  auto* surface = a->marshalConstructor(wl_->compositor, kCompositorCreateSurface, a->surface, nullptr);
  if (!surface) return false;
  auto* subsurface = a->marshalConstructor(wl_->subcompositor, kSubcompositorGetSubsurface, a->subsurface, nullptr,
                                           surface, static_cast<wl_proxy*>(parent));
  if (!subsurface) {
    // Destroyed by hand, because surface_ is not set yet and Drop would return without doing
    // anything.
    a->marshal(surface, kSurfaceDestroy);
    a->destroy(surface);
    return false;
  }
  // Its pixels show at once, not with the window's next commit; the pointer
  // goes through to the window beneath: an empty input region.
  a->marshal(subsurface, kSubsurfaceSetDesync);
  // The compositor copies the region when it is set, so it can be destroyed straight away. It
  // takes effect with the first commit.
  if (wl_proxy* none = a->marshalConstructor(wl_->compositor, kCompositorCreateRegion, a->region, nullptr)) {
    a->marshal(surface, kSurfaceSetInputRegion, none);
    a->marshal(none, kRegionDestroy);
    a->destroy(none);
  }
  surface_ = surface;
  subsurface_ = subsurface;
  parent_ = parent;
  // Place and size are reset to values a real client area does not have, so the Show in progress
  // sends the position and calls Resize.
  at_ = QPoint(-1, -1);
  size_ = QSize();
  // Started for the first surface and again after each Drop. The raw pointer holds, as the
  // connection joins the thread before it goes.
  if (!wl_->reader.joinable()) wl_->reader = std::thread([wl = wl_.get()] { wl->Read(); });
  return true;
}

// Buffers have a fixed size, so all are dropped, even those the compositor holds; their releases
// then find no matching serial. FreeBuffer makes new ones as they are needed.
void WaylandSurface::Resize(const QSize& size) {
  for (auto& b : buffers_) b.reset();
  size_ = size;
  if (surface_) {
    const Api* a = wl_->api;
    // Tells the compositor that nothing beneath the surface shows through, so it need not draw it.
    // Applies from the next commit.
    if (wl_proxy* opaque = a->marshalConstructor(wl_->compositor, kCompositorCreateRegion, a->region, nullptr)) {
      a->marshal(opaque, kRegionAdd, 0, 0, size.width(), size.height());
      a->marshal(static_cast<wl_proxy*>(surface_), kSurfaceSetOpaqueRegion, opaque);
      a->marshal(opaque, kRegionDestroy);
      a->destroy(opaque);
    }
  }
}

WaylandSurface::Buffer* WaylandSurface::FreeBuffer() {
  // A buffer already made is preferred; an empty slot is filled only while all the others are
  // busy.
  for (auto& b : buffers_)
    if (b && !b->busy) return b.get();
  for (auto& slot : buffers_) {
    if (slot) continue;
    const Api* a = wl_->api;
    auto b = std::make_unique<Buffer>();
    b->api = a;
    // Four bytes a pixel with no padding: 800 by 600 gives a stride of 3200 and 1920000 bytes.
    b->stride = size_.width() * 4;
    b->bytes = std::size_t(b->stride) * std::size_t(size_.height());
    // New memory holds none of the image, so the first use copies all of it.
    b->stale = QRegion(QRect(QPoint(0, 0), size_));
    b->fd = memfd_create("torpedo-client-area", MFD_CLOEXEC);
    // The file starts empty, and touching mapped pages beyond its end would kill the process, so
    // it is sized before it is mapped.
    if (b->fd < 0 || ftruncate(b->fd, off_t(b->bytes)) < 0) return nullptr;
    void* bits = mmap(nullptr, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, b->fd, 0);
    if (bits == MAP_FAILED) return nullptr;
    b->bits = static_cast<uchar*>(bits);
    b->pool = a->marshalConstructor(wl_->shm, kShmCreatePool, a->shmPool, nullptr, b->fd, int(b->bytes));
    if (!b->pool) return nullptr;
    b->buffer = a->marshalConstructor(b->pool, kShmPoolCreateBuffer, a->buffer, nullptr, 0, size_.width(),
                                      size_.height(), b->stride, std::uint32_t{kShmFormatXrgb8888});
    if (!b->buffer) return nullptr;
    // The compositor gives the buffer back on the reader's thread; the
    // buffer is looked up by its serial on ours, where it may be gone.
    wl_->tags.push_back({wl_.get(), b->serial = NextSerial()});
    static const BufferListener listener = {[](void* data, wl_proxy*) {
      const auto* tag = static_cast<const Connection::Tag*>(data);
      WaylandSurface* owner = tag->wl->owner;
      const std::uintptr_t serial = tag->serial;
      // Queued, so that buffers_ and busy are touched on the owner's thread only.
      QMetaObject::invokeMethod(owner, [owner, serial] { owner->Released(serial); }, Qt::QueuedConnection);
    }};
    a->addListener(b->buffer, reinterpret_cast<Listener>(const_cast<BufferListener*>(&listener)),
                   const_cast<Connection::Tag*>(&wl_->tags.back()));
    slot = std::move(b);
    return slot.get();
  }
  return nullptr;
}

// True means the surface is responsible for the damage, even if it still waits for a buffer.
// Released calls this again with an empty region to send what has waited.
bool WaylandSurface::Show(QWindow* window, const QPoint& at, const QImage& image, const QRegion& damage) {
  if (failed_ || !window) return false;
  // A scaled window would need its pixels scaled as Qt scales them: Qt's
  // path shows it.
  if (window->devicePixelRatio() != 1.0 || image.isNull() || image.format() != QImage::Format_RGB32) {
    Drop();
    return false;
  }
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  void* parent = native ? native->nativeResourceForWindow("surface", window) : nullptr;
  if (!parent) {
    Drop();
    return false;
  }
  // Qt's window has another Wayland surface than the one ours was attached to, or ours is not up
  // yet.
  if (parent != parent_) {
    Drop();
    if (!MakeSubsurface(parent)) {
      failed_ = true;  // this compositor or library will not have it: Qt's path from here on
      Drop();
      return false;
    }
  }
  window_ = window;
  // Only the address is kept, and Released reads the image through it later, so the image must
  // stay in place while the surface is up.
  image_ = &image;
  const Api* a = wl_->api;
  // Added to what earlier calls could not show: if one rectangle found no buffer and a second
  // follows, both go out together.
  waitingForBuffer_ |= damage;
  if (image.size() != size_) {
    Resize(image.size());
    // The new buffers are empty, so the whole image counts as damage, whatever the caller passed.
    waitingForBuffer_ = QRegion(image.rect());
  }
  waitingForBuffer_ &= image.rect();
  if (at != at_) {
    // Takes effect with the window's next commit, which a move of the
    // client area within the window brings.
    a->marshal(static_cast<wl_proxy*>(subsurface_), kSubsurfaceSetPosition, at.x(), at.y());
    at_ = at;
  }
  if (waitingForBuffer_.isEmpty()) return true;
  Buffer* target = FreeBuffer();
  if (!target) return true;  // every buffer is with the compositor: shown as one comes back
  const QRegion damaged = std::exchange(waitingForBuffer_, QRegion());
  BringUpToDate(target, image, damaged);
  Commit(target, damaged);
  return true;
}

// The buffer is brought up to date where it is behind: what changed since
// it was last shown, and the new damage; the others fall behind by that.
void WaylandSurface::BringUpToDate(Buffer* target, const QImage& image, const QRegion& damaged) {
  // Say buffer A was shown, then B with rectangle r. When A's turn comes with new damage s, r is
  // in its stale region, and both r and s are copied.
  const QRegion copy = (target->stale | damaged) & image.rect();
  const uchar* from = image.constBits();
  const qsizetype fromStride = image.bytesPerLine();
  for (const QRect& r : copy) {
    const std::size_t rowBytes = std::size_t(r.width()) * 4;
    // QRect's bottom is inclusive: top 10 and height 5 end at row 14. Rows are copied one at a
    // time because the image's stride may differ from the buffer's.
    for (int y = r.top(); y <= r.bottom(); ++y)
      std::memcpy(target->bits + std::size_t(y) * target->stride + std::size_t(r.left()) * 4,
                  from + y * fromStride + r.left() * 4, rowBytes);
  }
  target->stale = QRegion();
  // Busy buffers are included: only the note of what they lack changes, not the pixels the
  // compositor is reading.
  for (auto& b : buffers_)
    if (b && b.get() != target) b->stale |= damaged;
}

// The buffer goes to the compositor, damaged there, with a frame call
// asked for where none is on its way.
void WaylandSurface::Commit(Buffer* target, const QRegion& damaged) {
  const Api* a = wl_->api;
  auto* surface = static_cast<wl_proxy*>(surface_);
  // Attach, damage and frame requests only gather state that the commit applies in one step, so
  // all of them must come before it.
  a->marshal(surface, kSurfaceAttach, target->buffer, 0, 0);
  // Only the new damage is announced. Older areas copied to catch the buffer up are already on the
  // screen from another one.
  for (const QRect& r : damaged) a->marshal(surface, kSurfaceDamage, r.x(), r.y(), r.width(), r.height());
  // One frame call is pending at a time; a commit made before it comes asks for no second one.
  if (!wl_->frame.load()) {
    static const CallbackListener listener = {[](void* data, wl_proxy* callback, std::uint32_t) {
      auto* wl = static_cast<Connection*>(data);
      wl_proxy* expected = callback;
      // Runs on the reader's thread, and destroys the callback only if it is still the pending
      // one.
      if (wl->frame.compare_exchange_strong(expected, nullptr)) wl->api->destroy(callback);
      WaylandSurface* owner = wl->owner;
      QMetaObject::invokeMethod(owner, [owner] { owner->FrameDone(); }, Qt::QueuedConnection);
    }};
    if (wl_proxy* frame = a->marshalConstructor(surface, kSurfaceFrame, a->callback, nullptr)) {
      a->addListener(frame, reinterpret_cast<Listener>(const_cast<CallbackListener*>(&listener)), wl_.get());
      // Stored before the commit below: the compositor answers a frame request only once it is
      // committed, so the reader cannot get the call before the pointer is in place.
      wl_->frame.store(frame);
    }
  }
  a->marshal(surface, kSurfaceCommit);
  // Without this the requests could sit in the library's buffer while the reader sleeps in its
  // poll.
  a->flush(wl_->display);
  // Setting this after the commit is early enough, as Released is queued to this same thread and
  // cannot run in between.
  target->busy = true;
}

// A serial that matches nothing belongs to a buffer dropped by Resize or Drop since, and is
// ignored.
void WaylandSurface::Released(std::uintptr_t serial) {
  for (auto& b : buffers_) {
    if (!b || b->serial != serial) continue;
    b->busy = false;
    // Damage that found no free buffer goes now.
    if (!waitingForBuffer_.isEmpty() && window_ && image_) Show(window_, at_, *image_, QRegion());
    return;
  }
}

void WaylandSurface::FrameDone() {
  // Taken out before it is called, since the callback may draw and wait again; clearing ready_
  // afterwards would lose the new wait.
  if (auto ready = std::exchange(ready_, nullptr)) ready();
}

bool WaylandSurface::WhenReady(std::function<void()> ready) {
  // With no surface or no frame call pending there is nothing to wait for, and `ready` is not
  // kept: the caller has to go on by itself.
  if (!wl_ || !surface_ || !wl_->frame.load()) return true;
  ready_ = std::move(ready);
  return false;
}

// Takes the surface down but keeps the connection. The reader is stopped first, so that no
// listener runs while its objects are destroyed; the next Show that can use a surface builds a new
// one.
void WaylandSurface::Drop() {
  if (!surface_) return;
  if (wl_) wl_->Stop();
  for (auto& b : buffers_) b.reset();
  const Api* a = wl_->api;
  a->marshal(static_cast<wl_proxy*>(subsurface_), kSubsurfaceDestroy);
  a->destroy(static_cast<wl_proxy*>(subsurface_));
  a->marshal(static_cast<wl_proxy*>(surface_), kSurfaceDestroy);
  a->destroy(static_cast<wl_proxy*>(surface_));
  a->flush(wl_->display);
  surface_ = subsurface_ = parent_ = nullptr;
  size_ = QSize();
  waitingForBuffer_ = QRegion();
  image_ = nullptr;
  // No frame call will come any more, so whoever waits for one is called anyway, or it would wait
  // for good. It is posted because Drop may be running inside the caller's own Show.
  if (auto ready = std::exchange(ready_, nullptr)) QMetaObject::invokeMethod(this, std::move(ready), Qt::QueuedConnection);
}

}  // namespace platform
