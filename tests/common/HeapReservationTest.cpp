#include "HeapReservation.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace {

// A reservation only advises the allocator; what it must never do is damage what the heap holds
// or serves. Blocks of every size class are made while it lives (growing the heap into the
// advised part) and after it ends, and each must keep its bytes.
TEST(THeapReservation, HeapKeepsEveryBlockWhileAndAfterItLives) {
  std::vector<std::string> blocks;
  auto fill = [&blocks](int count) {
    for (int i = 0; i < count; ++i)
      blocks.emplace_back(static_cast<std::size_t>(16 + (i * 97) % 40000),
                          static_cast<char>('a' + i % 26));
  };
  {
    const kestrin::THeapReservation reservation(std::size_t{256} << 20);
    fill(600);
  }
  fill(600);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const int n = static_cast<int>(i % 600);
    ASSERT_EQ(blocks[i], std::string(static_cast<std::size_t>(16 + (n * 97) % 40000),
                                     static_cast<char>('a' + n % 26)))
        << i;
  }
}

}  // namespace
