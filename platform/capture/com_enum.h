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

template <class IEnum, class Item>
class InterfaceEnum : public ComObject<IEnum> {
 public:
  explicit InterfaceEnum(std::vector<ComPtr<Item>> items, size_t position = 0)
      : items_(std::move(items)), position_(position) {}

  STDMETHODIMP Next(ULONG count, Item** out, ULONG* fetched) override {
    if (!out) return E_POINTER;
    if (count > 1 && !fetched) return E_INVALIDARG;
    ULONG n = 0;
    while (n < count && position_ < items_.size()) {
      items_[position_].CopyTo(&out[n]);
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
    *copy = MakeComObject<InterfaceEnum>(items_, position_).Detach();
    return S_OK;
  }

 private:
  std::vector<ComPtr<Item>> items_;
  size_t position_;
};

class MediaTypeEnum : public ComObject<IEnumMediaTypes> {
 public:
  explicit MediaTypeEnum(std::vector<MediaType> types, size_t position = 0)
      : types_(std::move(types)), position_(position) {}

  STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE** out, ULONG* fetched) override {
    if (!out) return E_POINTER;
    if (count > 1 && !fetched) return E_INVALIDARG;
    ULONG n = 0;
    while (n < count && position_ < types_.size()) {
      out[n] = types_[position_].CreateCopy();
      if (!out[n]) break;
      ++n;
      ++position_;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    size_t left = types_.size() - position_;
    if (count > left) {
      position_ = types_.size();
      return S_FALSE;
    }
    position_ += count;
    return S_OK;
  }
  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumMediaTypes** copy) override {
    if (!copy) return E_POINTER;
    *copy = MakeComObject<MediaTypeEnum>(types_, position_).Detach();
    return S_OK;
  }

 private:
  std::vector<MediaType> types_;
  size_t position_;
};

}  // namespace capture
}  // namespace w32
