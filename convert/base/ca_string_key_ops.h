// Key operations of the string-keyed maps: CA_HashString / CA_HashWString
// and the strings' exact, case-sensitive Compare.
#pragma once

#include "base/ca_hash.h"
#include "base/cca_string.h"
#include "base/cca_wstring.h"

// Hash and Equal take the raw character pointer, so a caller can probe for a key without first
// building a string object; Make turns that pointer into one. The primary template stays
// undefined, so using another string type fails to compile.
template <class S>
struct CA_StringKeyOps;

template <>
struct CA_StringKeyOps<CCA_String> {
  using Arg = const char*;
  static size_t Hash(Arg key) { return CA_HashString(key); }
  static bool Equal(const CCA_String& a, Arg b) { return a.Compare(b) == 0; }
  static CCA_String Make(Arg key) { return CCA_String(key); }
};

template <>
struct CA_StringKeyOps<CCA_WString> {
  using Arg = const char16_t*;
  static size_t Hash(Arg key) { return CA_HashWString(key); }
  static bool Equal(const CCA_WString& a, Arg b) { return a.Compare(b) == 0; }
  static CCA_WString Make(Arg key) { return CCA_WString(key); }
};
