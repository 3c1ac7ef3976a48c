// 8-bit string of the converter library (GBK or UTF-8, as the caller
// decides), copy-on-write over one counted block (ca_string_base.h).
#pragma once

#include <cstdarg>

#include "base/ca_string_base.h"

class CCA_String : public CCA_StringBase<CCA_String, char> {
 public:
  using Base = CCA_StringBase<CCA_String, char>;
  using Base::Base;
  using Base::operator=;
  CCA_String() = default;
  // count copies of ch (the empty string for a count below 1).
  CCA_String(char ch, int count);
  CCA_String(const CCA_String&) = default;
  CCA_String(CCA_String&&) noexcept = default;
  CCA_String& operator=(const CCA_String& other) { return Base::operator=(other); }
  CCA_String& operator=(CCA_String&& other) noexcept { return Base::operator=(std::move(other)); }

  bool operator==(const char* text) const { return Compare(text) == 0; }
  bool operator==(const CCA_String& other) const { return Compare(other.GetCStr()) == 0; }
  bool operator!=(const char* text) const { return !(*this == text); }
  bool operator!=(const CCA_String& other) const { return !(*this == other); }

  using Base::TrimLeft;
  using Base::TrimRight;
  // Removes a trailing or leading run of ch.
  void TrimRight(char ch);
  void TrimLeft(char ch);

  // Removes count characters at index: a negative index counts as 0;
  // nothing when count <= 0 or index >= length; count is cut at the end.
  void Delete(int index, int count = 1);

  // printf-style formatting into the string, sized exactly. Numbers always
  // use '.' as the decimal point, whatever the process's locale. Besides the
  // C conversions it takes the Windows size prefixes I64, I32, I and w, and
  // the ignored F and N. Wide text (%S, %ls, %lS, %ws; %C, %lc, %wc) is
  // UTF-16 (const char16_t*, char16_t) and is written in the ANSI code page
  // (GBK). %n takes its argument and writes nothing.
  void Format(const char* format, ...);
  void FormatV(const char* format, va_list args);

  int ToInt() const;
  float ToFloat() const;

  // Shortens text of fixed-point numbers separated by single spaces:
  // "1.5000 2.0000 -0.0000 10.0000 -0.2500" becomes "1.5 2 0 10 -0.25".
  void StripTrailingZeros();

  friend CCA_String operator+(const CCA_String& a, const CCA_String& b);
  friend CCA_String operator+(const CCA_String& a, const char* b);
  friend CCA_String operator+(const char* a, const CCA_String& b);
};
