// The largest single heap block asked for while a watch is open: how a test
// sees that a hostile header was refused before the picture it declares was
// allocated (the pages of a huge block that is never written would not show
// in the resident size).
#pragma once

#include <cstddef>

class AllocationWatch {
public:
  AllocationWatch();   ///< starts from 0
  ~AllocationWatch();
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;

  /// Largest block requested, by any thread, since the watch opened.
  std::size_t Largest() const;
};
