#include "allocation_watch.h"

#include <atomic>

#if defined(__SANITIZE_ADDRESS__)
#define TORPEDO_WATCH_WITH_SANITIZER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TORPEDO_WATCH_WITH_SANITIZER_HOOKS 1
#endif
#endif

namespace {

std::atomic<int> open_watches{0};
std::atomic<std::size_t> largest{0};

void Record(std::size_t size) {
  if (open_watches.load(std::memory_order_relaxed) == 0) return;
  std::size_t seen = largest.load(std::memory_order_relaxed);
  while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
}

}  // namespace

#ifdef TORPEDO_WATCH_WITH_SANITIZER_HOOKS

// The sanitizer's allocator replaces malloc; it calls these hooks instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {
void OnMalloc(const volatile void*, std::size_t size) { Record(size); }
void OnFree(const volatile void*) {}
[[maybe_unused]] const bool hooks_installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
}  // namespace

#else

// Without a sanitizer, the program's own malloc stands in front of the C
// library's; every block (operator new included) is still the library's,
// so its free releases them as usual.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* malloc(std::size_t size) {
  Record(size);
  return __libc_malloc(size);
}

#endif

AllocationWatch::AllocationWatch() {
  largest.store(0);
  open_watches.fetch_add(1);
}

AllocationWatch::~AllocationWatch() { open_watches.fetch_sub(1); }

std::size_t AllocationWatch::Largest() const { return largest.load(); }
