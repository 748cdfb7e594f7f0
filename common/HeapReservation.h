// Heap growth in large steps for building a large object graph.
#pragma once

#include <cstddef>

namespace kestrin {

// While it lives, the heap grows by about `expected` bytes at a time, and the first such step is
// backed by large pages where the platform offers them (Linux with glibc: 2 MiB pages). Building
// the units of a large game writes hundreds of megabytes that the process never touched before,
// and some machines charge as much for each fresh 4 KiB page as for thousands of instructions.
// Only a hint to the allocator: nothing that the program computes depends on it.
class THeapReservation {
 public:
  explicit THeapReservation(std::size_t expected);
  ~THeapReservation();
  THeapReservation(const THeapReservation&) = delete;
  THeapReservation& operator=(const THeapReservation&) = delete;

 private:
  [[maybe_unused]] bool padded_ = false;
};

}  // namespace kestrin
