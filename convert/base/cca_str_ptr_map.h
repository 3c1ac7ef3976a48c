// Hash map from a string (CCA_String, or CCA_WString for the wide form) to
// a pointer. The map does not own what the pointers point to.
#pragma once

#include "base/ca_string_key_ops.h"
#include "base/cca_hash_map.h"

template <class S>
class CCA_StrPtrMapT
    : public CCA_HashMapBase<S, typename CA_StringKeyOps<S>::Arg, void*, CA_StringKeyOps<S>> {
 public:
  void* GetValue(typename CA_StringKeyOps<S>::Arg key) const {
    void* value = nullptr;
    return this->Lookup(key, value) ? value : nullptr;
  }
};

using CCA_StrPtrMap = CCA_StrPtrMapT<CCA_String>;
using CCA_WStrPtrMap = CCA_StrPtrMapT<CCA_WString>;
