// Number texts of OFD attributes, written without printf: "%.4f" in the C
// locale, then shortened (trailing zeros, a bare point and "-0" go), so
// 1.5 gives "1.5", -0.00001 gives "0" and 2 gives "2". Lists are built in
// one growing buffer, with no allocation per number.
#pragma once

#include <string>

#include "base/cca_string.h"

// Room for the longest "%.4f" text of a float (39 digits, sign, point and
// four decimals) with some to spare.
constexpr int kOfdFixedTextMax = 64;

// Writes value exactly as "%.4f" would (round half to even on exact ties,
// "-0.0000" for small negatives, "nan"/"inf" with their sign), not
// shortened; returns the end. out holds at least kOfdFixedTextMax chars.
char* OFD_WriteFixed4(char* out, float value);

// Shortens one "%.4f" text in place; returns its new length.
int OFD_ShortenFixed(char* text, int length);

// Builds a space-separated text of shortened numbers and other words.
class COFD_NumberText {
 public:
  COFD_NumberText() { m_text.reserve(64); }

  // A space first unless this is the first item.
  COFD_NumberText& Number(float value);
  COFD_NumberText& Int(int value);
  COFD_NumberText& Word(const char* word);
  // A number already written by OFD_WriteFixed4, shortened on the way.
  COFD_NumberText& Fixed(const char* text, int length);

  // A space after the last item, as path data is written.
  void EndWithSpace() {
    if (!m_text.empty()) m_text.push_back(' ');
  }

  bool IsEmpty() const { return m_text.empty(); }
  CCA_String ToString() const { return CCA_String(m_text.data(), static_cast<int>(m_text.size())); }

 private:
  void Separate() {
    if (!m_text.empty()) m_text.push_back(' ');
  }
  std::string m_text;
};
