// Font units to the 1/1000 em that font metrics leave the font layer in.
#pragma once

#include <cstdint>

// value x 1000 / unitsPerEm in integer arithmetic; the raw value when the
// face declares no units per em.
inline int CA_FontUnitsToThousandths(int64_t value, int unitsPerEm) {
  if (unitsPerEm == 0) return static_cast<int>(value);
  return static_cast<int>(value * 1000 / unitsPerEm);
}
