// Reading capability containers that the source handed over. A container
// is only raw memory with a header; every read is checked against the
// block's size (when the memory layer knows it) and against NumItems.
#pragma once

#include "twain_types.h"

#include <cstddef>
#include <cstdint>

namespace velmora {

// Bytes of one item of a TWTY_ type; 0 for unknown types.
size_t itemTypeSize(TW_UINT16 itemType);

enum class ReadResult { kValue, kNoValue, kIndexOutsideList };

// The current value of a one-value, range or enumeration container of
// integer or boolean items. `size` is the container's size, 0 when unknown.
ReadResult ReadCurrentValue(TW_UINT16 conType, const uint8_t* data, size_t size, TW_UINT32* value);

// The address of element `index` of an enumeration, null when the index is
// not below NumItems or the element lies beyond `size` (0 = unknown).
const uint8_t* EnumerationElement(const uint8_t* data, size_t size, TW_UINT32 index);

}  // namespace velmora
