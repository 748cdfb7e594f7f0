// The largest single allocation made through operator new since the last reset, so that a test
// can show that a file claiming huge counts allocates nothing large.
#pragma once

#include <cstddef>

void ResetLargestAllocation();
std::size_t LargestAllocation();
