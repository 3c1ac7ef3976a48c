// Wide string of the converter library: UTF-16 units (char16_t), copy-on-
// write over one counted block (ca_string_base.h). Comparison, case mapping
// and search are the library's own; wchar_t text from callers is converted
// at the library's edges (CA_WCharToWide, CA_WideToWChar in ca_charset.h).
#pragma once

#include "base/ca_string_base.h"

class CCA_WString : public CCA_StringBase<CCA_WString, char16_t> {
 public:
  using Base = CCA_StringBase<CCA_WString, char16_t>;
  using Base::Base;
  using Base::operator=;
  using Base::operator+=;
  CCA_WString() = default;
  CCA_WString(const CCA_WString&) = default;
  CCA_WString(CCA_WString&&) noexcept = default;
  CCA_WString& operator=(const CCA_WString& other) { return Base::operator=(other); }
  CCA_WString& operator=(CCA_WString&& other) noexcept { return Base::operator=(std::move(other)); }

  // Appends one 16-bit unit.
  CCA_WString& operator+=(char16_t unit);

  bool operator==(const char16_t* text) const { return Compare(text) == 0; }
  bool operator==(const CCA_WString& other) const { return Compare(other.GetCStr()) == 0; }
  bool operator!=(const char16_t* text) const { return !(*this == text); }
  bool operator!=(const CCA_WString& other) const { return !(*this == other); }

  using Base::Find;
  // From a start index; -1 when start lies beyond the length.
  int Find(const char16_t* text, int start) const;
  // First occurrence of one unit; -1 when absent or the string is empty.
  int Find(char16_t unit) const;

  using Base::TrimLeft;
  using Base::TrimRight;
  // Removes trailing or leading units that occur in set (nothing for null).
  void TrimRight(const char16_t* set);
  void TrimLeft(const char16_t* set);

  using Base::Replace;
  // Replaces every occurrence of one unit; 0 when the two are equal.
  int Replace(char16_t oldUnit, char16_t newUnit);

  friend CCA_WString operator+(const CCA_WString& a, const CCA_WString& b);
};
