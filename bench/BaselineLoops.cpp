/*
 * A plain indexed loop; a count of zero writes nothing.
 */
#include "BaselineLoops.h"

void writeEvery(int* values, std::size_t count, int value) {
  for (std::size_t i = 0; i < count; ++i)
    values[i] = value;
}
