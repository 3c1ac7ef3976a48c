// Hash map from a pointer (or integer) to a pointer (or integer). The key is
// its own hash.
#pragma once

#include <cstdint>

#include "base/cca_hash_map.h"

struct CA_PtrKeyOps {
  static size_t Hash(void* key) { return reinterpret_cast<uintptr_t>(key); }
  static bool Equal(void* a, void* b) { return a == b; }
  static void* Make(void* key) { return key; }
};

class CCA_PtrMap : public CCA_HashMapBase<void*, void*, void*, CA_PtrKeyOps> {
 public:
  // The value, or null when the key is absent.
  void* GetValue(void* key) const {
    void* value = nullptr;
    return Lookup(key, value) ? value : nullptr;
  }
};
