// The search for a connection type that an output pin runs when Connect
// names no complete type: its own types that fit the partial type, in its
// order, then the types the receiving pin proposes. Shared by the layer's
// pins and the push-source pin, which hold their types in different
// classes.
#pragma once

#include "capture/media_type_util.h"

#include <w32/capture/capture_errors.h>
#include <w32/capture/filter.h>
#include <w32/com/com_ptr.h>

#include <cstring>

namespace w32 {
namespace capture {

inline const AM_MEDIA_TYPE& AsAmMediaType(const AM_MEDIA_TYPE& type) { return type; }
inline const AM_MEDIA_TYPE& AsAmMediaType(const MediaType& type) { return type.get(); }

// `offer(i, Type*)` gives the pin's i-th type (S_OK while there is one);
// `tryType(const Type&)` tries to connect with one. S_OK on the first type
// that connects; else VFW_E_NO_ACCEPTABLE_TYPES, or VFW_E_NO_TYPES when no
// side offered any.
template <class Type, class Offer, class TryType>
HRESULT SearchConnectionType(IPin* receivePin, const AM_MEDIA_TYPE* type, Offer offer,
                             TryType tryType) {
  AM_MEDIA_TYPE any;
  std::memset(&any, 0, sizeof any);
  const AM_MEDIA_TYPE& partial = type ? *type : any;
  bool offered = false;
  for (int i = 0;; ++i) {
    Type mine;
    if (offer(i, &mine) != S_OK) break;
    offered = true;
    if (MediaTypeFits(partial, AsAmMediaType(mine)) && SUCCEEDED(tryType(mine))) return S_OK;
  }
  ComPtr<IEnumMediaTypes> theirTypes;
  if (SUCCEEDED(receivePin->EnumMediaTypes(theirTypes.ReleaseAndGetAddressOf())) && theirTypes) {
    AM_MEDIA_TYPE* proposed = nullptr;
    while (theirTypes->Next(1, &proposed, nullptr) == S_OK) {
      offered = true;
      Type held(*proposed);
      DeleteMediaType(proposed);
      if (MediaTypeFits(partial, AsAmMediaType(held)) && SUCCEEDED(tryType(held))) return S_OK;
    }
  }
  return offered ? VFW_E_NO_ACCEPTABLE_TYPES : VFW_E_NO_TYPES;
}

}  // namespace capture
}  // namespace w32
