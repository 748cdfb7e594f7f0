#include "HeapReservation.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kestrin {

#if defined(__GLIBC__)
#if defined(MADV_HUGEPAGE) && __GLIBC_PREREQ(2, 33)
#define KESTRIN_LARGE_PAGE_HEAP
#endif
#endif

#if defined(KESTRIN_LARGE_PAGE_HEAP)

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
// glibc's own defaults, and the largest block that it lets the heap make on 64-bit systems.
constexpr int kUsualTopPad = 128 * 1024;
constexpr int kUsualMmapThreshold = 128 * 1024;
constexpr std::size_t kLargestHeapBlock = 32 * 1024 * 1024;

std::uintptr_t ProgramBreak() {
  return reinterpret_cast<std::uintptr_t>(::sbrk(0));
}

}  // namespace

THeapReservation::THeapReservation(std::size_t expected) {
  if (expected < 2 * kLargePage) return;  // a small build gains nothing
  const int pad = static_cast<int>(std::min<std::size_t>(expected, INT_MAX));
  const std::uintptr_t before = ProgramBreak();
  // An allocator of its own (a sanitizer's) accepts nothing here, and then nothing changes.
  if (::mallopt(M_TOP_PAD, pad) != 1) return;
  padded_ = true;
  // A block larger than all the free space of the heap cannot be made from what is free, so the
  // heap grows now, by the whole pad, and the growth can be advised in one piece. Carved from
  // the top, the block reaches across the old end of the heap; a block from anywhere else means
  // the heap did not grow through the program break, and then nothing is advised.
  const std::size_t size = ::mallinfo2().fordblks + 1;
  if (size > kLargestHeapBlock) return;  // a heap with that much free room builds in it
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargestHeapBlock));
  void* const probe = std::malloc(size);
  ::mallopt(M_MMAP_THRESHOLD, kUsualMmapThreshold);
  const auto start = reinterpret_cast<std::uintptr_t>(probe);
  const bool grewHere = probe != nullptr && start < ProgramBreak() && start + size >= before;
  // Back into the top of the heap, which keeps the pad; what lies beyond it is given back now,
  // so the end of the heap is read again afterwards.
  std::free(probe);
  const std::uintptr_t after = ProgramBreak();
  const std::uintptr_t first = (before + kLargePage - 1) & ~(kLargePage - 1);
  if (grewHere && after > first)
    ::madvise(reinterpret_cast<void*>(first), after - first, MADV_HUGEPAGE);
}

THeapReservation::~THeapReservation() {
  // The part of the step that the build did not use is given back at a later trim.
  if (padded_) ::mallopt(M_TOP_PAD, kUsualTopPad);
}

#else

THeapReservation::THeapReservation(std::size_t) {}
THeapReservation::~THeapReservation() {}

#endif

}  // namespace kestrin
