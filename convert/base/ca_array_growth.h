// How the library's growable arrays grow: by their stored step, or with
// step 0 by one eighth of their size, clamped to 4 ... 1024 elements.
#pragma once

#include <cstdint>

// The capacity for `n` elements of an array of `size` elements in
// `capacity` (n > capacity): capacity plus the step, or n when that is more;
// never above INT32_MAX.
inline int CA_GrownCapacity(int n, int size, int capacity, int growBy) {
  int grow = growBy;
  if (grow == 0) {
    grow = size / 8;
    grow = grow < 4 ? 4 : (grow > 1024 ? 1024 : grow);
  }
  int64_t wanted = int64_t(capacity) + grow;
  return n > wanted ? n : static_cast<int>(wanted > INT32_MAX ? INT32_MAX : wanted);
}
