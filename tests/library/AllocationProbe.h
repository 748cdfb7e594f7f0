// What the program allocates through the global operator new: the largest single allocation
// since the last reset, so that a test can show that a file claiming huge counts allocates
// nothing large, and the number of allocations not yet freed, so that a test can show that a tree
// given back frees everything it took.
#pragma once

#include <cstddef>

void ResetLargestAllocation();
std::size_t LargestAllocation();
long long LiveAllocations();
