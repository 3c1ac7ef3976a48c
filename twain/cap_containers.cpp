/*
 * Reads integers and list elements out of raw TWAIN containers. ReadCurrentValue picks the layout
 * by container type, checks block size and item type, and then copies the value out; for an
 * enumeration it takes the current index and lets EnumerationElement find the item. That function
 * relies on itemTypeSize for the item width and treats width 0 as unreadable. No state is kept and
 * no memory is locked or freed here, so the caller must keep the block valid during the call.
 */
#include "cap_containers.h"

#include <cstring>

namespace velmora {
namespace {

// A size of 0 means unknown and passes, leaving NumItems as the one limit on a list.
bool Fits(size_t size, size_t needed) { return size == 0 || needed <= size; }

// Copies the bytes because a field or item in a container need not be aligned for its type.
template <class T>
T Read(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

size_t itemTypeSize(TW_UINT16 itemType) {
  switch (itemType) {
    case TWTY_INT8:
    case TWTY_UINT8: return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL: return 2;
    case TWTY_INT32:
    case TWTY_UINT32:
    case TWTY_FIX32:
    case TWTY_HANDLE: return 4;
    case TWTY_FRAME: return 16;
    case TWTY_STR32: return 34;
    case TWTY_STR64: return 66;
    case TWTY_STR128: return 130;
    case TWTY_STR255: return 256;
    case TWTY_STR1024: return 1026;
    case TWTY_UNI512: return 1024;
    default: return 0;
  }
}

const uint8_t* EnumerationElement(const uint8_t* data, size_t size, TW_UINT32 index) {
  constexpr size_t kHead = offsetof(TW_ENUMERATION, ItemList);
  if (!data || !Fits(size, kHead)) return nullptr;
  TW_UINT16 type = Read<TW_UINT16>(data);
  TW_UINT32 count = Read<TW_UINT32>(data + offsetof(TW_ENUMERATION, NumItems));
  size_t width = itemTypeSize(type);
  if (width == 0 || index >= count) return nullptr;
  // For 2-byte items, index 3 starts 6 bytes after the head and needs 8 bytes there.
  size_t offset = kHead + static_cast<size_t>(index) * width;
  if (!Fits(size, offset + width)) return nullptr;
  return data + offset;
}

ReadResult ReadCurrentValue(TW_UINT16 conType, const uint8_t* data, size_t size, TW_UINT32* value) {
  if (!data) return ReadResult::kNoValue;
  switch (conType) {
    case TWON_ONEVALUE:
      // The integer types and TWTY_BOOL have the lowest type numbers, so this one comparison turns
      // away fixed-point numbers, frames, strings and handles.
      if (!Fits(size, sizeof(TW_ONEVALUE)) || Read<TW_UINT16>(data) > TWTY_BOOL) return ReadResult::kNoValue;
      *value = Read<TW_UINT32>(data + offsetof(TW_ONEVALUE, Item));
      return ReadResult::kValue;
    case TWON_RANGE:
      if (!Fits(size, sizeof(TW_RANGE)) || Read<TW_UINT16>(data) > TWTY_BOOL) return ReadResult::kNoValue;
      *value = Read<TW_UINT32>(data + offsetof(TW_RANGE, CurrentValue));
      return ReadResult::kValue;
    case TWON_ENUMERATION: {
      if (!Fits(size, offsetof(TW_ENUMERATION, ItemList))) return ReadResult::kNoValue;
      TW_UINT16 type = Read<TW_UINT16>(data);
      if (type > TWTY_BOOL) return ReadResult::kNoValue;
      TW_UINT32 index = Read<TW_UINT32>(data + offsetof(TW_ENUMERATION, CurrentIndex));
      const uint8_t* item = EnumerationElement(data, size, index);
      // The type was checked above and has a width, so null here means that the index is not below
      // NumItems or that the item lies past the block.
      if (!item) return ReadResult::kIndexOutsideList;
      switch (type) {
        // Signed items are sign-extended: an INT16 of -1 gives 0xFFFFFFFF, while a UINT16 with the
        // same bits gives 0x0000FFFF.
        case TWTY_INT8: *value = static_cast<TW_UINT32>(static_cast<TW_INT32>(Read<TW_INT8>(item))); break;
        case TWTY_INT16: *value = static_cast<TW_UINT32>(static_cast<TW_INT32>(Read<TW_INT16>(item))); break;
        case TWTY_UINT8: *value = Read<TW_UINT8>(item); break;
        case TWTY_UINT16:
        case TWTY_BOOL: *value = Read<TW_UINT16>(item); break;
        default: *value = Read<TW_UINT32>(item); break;
      }
      return ReadResult::kValue;
    }
    default:
      return ReadResult::kNoValue;
  }
}

}  // namespace velmora
