// Enumerators over a fixed list taken when the enumerator is made:
// IEnumPins, IEnumFilters and IEnumMoniker hand out references,
// IEnumMediaTypes hands out new media types.
#pragma once

#include "capture/media_type_util.h"

#include <w32/capture/filter.h>

#include <w32/com/com_object.h>

#include <vector>

namespace w32 {
namespace capture {

// The enumerator protocol over `Stored` items. `HandOut(item, slot)` gives
// the caller one item and says whether it could; Next stops at the first it
// could not.
template <class IEnum, class Out, class Stored, class HandOut>
class ListEnum : public ComObject<IEnum> {
 public:
  explicit ListEnum(std::vector<Stored> items, size_t position = 0)
      : items_(std::move(items)), position_(position) {}

  STDMETHODIMP Next(ULONG count, Out* out, ULONG* fetched) override {
    if (!out) return E_POINTER;
    if (count > 1 && !fetched) return E_INVALIDARG;
    ULONG n = 0;
    while (n < count && position_ < items_.size()) {
      if (!HandOut()(items_[position_], &out[n])) break;
      ++n;
      ++position_;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    size_t left = items_.size() - position_;
    if (count > left) {
      position_ = items_.size();
      return S_FALSE;
    }
    position_ += count;
    return S_OK;
  }
  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnum** copy) override {
    if (!copy) return E_POINTER;
    *copy = MakeComObject<ListEnum>(items_, position_).Detach();
    return S_OK;
  }

 private:
  std::vector<Stored> items_;
  size_t position_;
};

// A new reference on each interface.
struct HandOutReference {
  template <class Item>
  bool operator()(const ComPtr<Item>& item, Item** slot) const {
    item.CopyTo(slot);
    return true;
  }
};

// A new task-memory copy of each type; false when out of memory.
struct HandOutTypeCopy {
  bool operator()(const MediaType& type, AM_MEDIA_TYPE** slot) const {
    *slot = type.CreateCopy();
    return *slot != nullptr;
  }
};

template <class IEnum, class Item>
using InterfaceEnum = ListEnum<IEnum, Item*, ComPtr<Item>, HandOutReference>;
using MediaTypeEnum = ListEnum<IEnumMediaTypes, AM_MEDIA_TYPE*, MediaType, HandOutTypeCopy>;

}  // namespace capture
}  // namespace w32
