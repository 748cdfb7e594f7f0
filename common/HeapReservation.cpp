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
constexpr int kUsualTopPad = 128 * 1024;  // glibc's own default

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
  // One block larger than the free space at the top of the heap makes the heap grow now, by the
  // whole pad, so that the growth can be advised in one piece. Carved from the top, the block
  // reaches across the old end of the heap; a block from anywhere else means the heap did not
  // grow through the program break, and then nothing is advised.
  const std::size_t size = ::mallinfo2().keepcost + 1;
  void* const probe = std::malloc(size);
  const auto start = reinterpret_cast<std::uintptr_t>(probe);
  const std::uintptr_t after = ProgramBreak();
  const bool grewHere =
      probe != nullptr && after > before && start < after && start + size >= before;
  std::free(probe);  // back into the top of the heap, which keeps the pad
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
