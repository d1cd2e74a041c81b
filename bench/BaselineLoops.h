#pragma once

#include <cstddef>

// The memory floor of a frame step: value written into each of count ints.
// In a source file of its own, built with auto-vectorisation on, so that it
// is the plain loop at the best speed the compiler gives it.
void writeEvery(int* values, std::size_t count, int value);
