#include "ofd/ofd_number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

char* WriteDigits(char* out, uint64_t value) {
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  while (n) *out++ = digits[--n];
  return out;
}

char* WriteWord(char* out, const char* word) {
  const size_t n = std::strlen(word);
  std::memcpy(out, word, n);
  return out + n;
}

}  // namespace

char* OFD_WriteFixed4(char* out, float value) {
  const bool negative = std::signbit(value);
  if (std::isnan(value)) return WriteWord(out, negative ? "-nan" : "nan");
  if (std::isinf(value)) return WriteWord(out, negative ? "-inf" : "inf");
  const double magnitude = std::fabs(static_cast<double>(value));
  // A float has 24 significant bits and 10000 needs 14, so the scaled value
  // is exact in a double; rounding it to an integer in the current rounding
  // mode is then what printf does with the decimal expansion.
  if (magnitude < 1e14) {
    const uint64_t scaled = static_cast<uint64_t>(std::nearbyint(magnitude * 10000.0));
    if (negative) *out++ = '-';
    out = WriteDigits(out, scaled / 10000);
    *out++ = '.';
    const unsigned fraction = static_cast<unsigned>(scaled % 10000);
    out[0] = static_cast<char>('0' + fraction / 1000);
    out[1] = static_cast<char>('0' + fraction / 100 % 10);
    out[2] = static_cast<char>('0' + fraction / 10 % 10);
    out[3] = static_cast<char>('0' + fraction % 10);
    return out + 4;
  }
  // Larger magnitudes are whole numbers; to_chars writes them exactly.
  return std::to_chars(out, out + kOfdFixedTextMax, static_cast<double>(value), std::chars_format::fixed, 4).ptr;
}

int OFD_ShortenFixed(char* text, int length) {
  const char* dot = static_cast<const char*>(std::memchr(text, '.', static_cast<size_t>(length)));
  if (!dot) return length;
  const int point = static_cast<int>(dot - text);
  int end = length;
  while (end - 1 > point && text[end - 1] == '0') --end;
  if (end > point + 1) return end;
  // Nothing left after the point: the point goes, and "-0" becomes "0".
  if (point == 2 && text[0] == '-' && text[1] == '0') {
    text[0] = '0';
    return 1;
  }
  return point;
}

COFD_NumberText& COFD_NumberText::Number(float value) {
  char buffer[kOfdFixedTextMax];
  const int length = static_cast<int>(OFD_WriteFixed4(buffer, value) - buffer);
  Separate();
  m_text.append(buffer, static_cast<size_t>(OFD_ShortenFixed(buffer, length)));
  return *this;
}

COFD_NumberText& COFD_NumberText::Fixed(const char* text, int length) {
  char buffer[kOfdFixedTextMax];
  std::memcpy(buffer, text, static_cast<size_t>(length));
  Separate();
  m_text.append(buffer, static_cast<size_t>(OFD_ShortenFixed(buffer, length)));
  return *this;
}

COFD_NumberText& COFD_NumberText::Int(int value) {
  char buffer[16];
  Separate();
  m_text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
  return *this;
}

COFD_NumberText& COFD_NumberText::Word(const char* word) {
  Separate();
  m_text.append(word);
  return *this;
}
