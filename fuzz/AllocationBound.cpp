// Runs every fuzz target under one resource rule: while an input of n bytes is processed, the
// memory allocated and not yet freed never exceeds KESTRIN_FUZZ_BYTES_PER_BYTE * n plus a fixed
// allowance. A loader that allocates for what a file claims rather than for what it holds breaks
// the rule on a small input, long before it could exhaust the machine.
//
// The build renames each target's LLVMFuzzerTestOneInput to KestrinFuzzOneInput, so the targets
// stay plain libFuzzer targets and none can forget the rule.
#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#ifndef KESTRIN_FUZZ_BYTES_PER_BYTE
#error "the build sets the allocation allowed per input byte"
#endif

extern "C" int KestrinFuzzOneInput(const uint8_t* data, std::size_t size);

namespace {

// Covers what any input costs whatever its size: file names, the first growth of every
// container, the stream buffers of the standard library.
constexpr long long kFixedAllowance = 256 * 1024;
constexpr long long kBytesPerInputByte = KESTRIN_FUZZ_BYTES_PER_BYTE;
// Inputs below this size say little about the cost per byte; the report at exit skips them.
constexpr std::size_t kReportedInputSize = 1024;

std::atomic<bool> counting{false};
std::atomic<long long> live{0};
std::atomic<long long> peak{0};

struct Worst {
  double bytesPerByte = 0;
  long long peak = 0;
  std::size_t inputSize = 0;
} worst;

void CountMalloc(const volatile void*, std::size_t size) {
  if (!counting.load(std::memory_order_relaxed)) return;
  const long long now = live.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
  long long seen = peak.load(std::memory_order_relaxed);
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
}

// Called before the memory is released, while its size can still be asked for.
void CountFree(const volatile void* pointer) {
  if (!counting.load(std::memory_order_relaxed) || pointer == nullptr) return;
  live.fetch_sub(
      static_cast<long long>(__sanitizer_get_allocated_size(const_cast<const void*>(pointer))));
}

void ReportWorst() {
  if (worst.inputSize == 0) return;
  std::fprintf(stderr,
               "allocation: at most %.1f bytes per input byte (peak %lld bytes for an input of "
               "%zu bytes); allowed %lld per byte\n",
               worst.bytesPerByte, worst.peak, worst.inputSize, kBytesPerInputByte);
}

void RememberWorst(long long used, std::size_t size) {
  if (size < kReportedInputSize) return;
  const double perByte = static_cast<double>(used) / static_cast<double>(size);
  if (perByte > worst.bytesPerByte) worst = {perByte, used, size};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree);
  std::atexit(ReportWorst);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  live = 0;
  peak = 0;
  counting = true;
  const int result = KestrinFuzzOneInput(data, size);
  counting = false;
  const long long used = peak.load();
  RememberWorst(used, size);
  const long long allowed = kFixedAllowance + kBytesPerInputByte * static_cast<long long>(size);
  if (used > allowed) {
    std::fprintf(stderr,
                 "allocation bound broken: %lld bytes held at once for an input of %zu "
                 "bytes (allowed %lld)\n",
                 used, size, allowed);
    std::abort();
  }
  return result;
}
