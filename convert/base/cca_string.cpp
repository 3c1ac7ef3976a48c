/*
 * Implements the 8-bit string's editing, formatting and number conversion over the shared block of
 * the base class. Methods that edit in place first settle whether anything changes, then call
 * CopyBeforeWrite, and only then take a writable pointer, since the text may have moved to a new
 * block. They also keep the stored length and the closing zero in step.
 */
#include "base/cca_string.h"

#include <cstdlib>
#include <string>

#include "base/ca_number_text.h"
#include "base/ca_printf.h"

// When the count is below 1 or the allocation fails, the string stays empty.
CCA_String::CCA_String(char ch, int count) {
  if (count < 1) return;
  m_data = AllocBuffer(count);
  if (m_data) std::memset(m_data->chars(), static_cast<unsigned char>(ch), count);
}

void CCA_String::TrimRight(char ch) {
  TrimRightWhere([ch](char c) { return c == ch; });
}

void CCA_String::TrimLeft(char ch) {
  TrimLeftWhere([ch](char c) { return c == ch; });
}

void CCA_String::Delete(int index, int count) {
  if (index < 0) index = 0;
  const int len = GetLength();
  if (count <= 0 || index >= len) return;
  // Cut by subtraction, so a huge count cannot overflow: Delete(3, 100) on 5 characters removes 2.
  if (count > len - index) count = len - index;
  CopyBeforeWrite();
  char* s = m_data->chars();
  std::memmove(s + index, s + index + count, static_cast<size_t>(len - index - count));
  m_data->length = len - count;
  s[m_data->length] = 0;
}

void CCA_String::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

// The text is built in a separate buffer first, so the arguments may point into this very string.
// A result too long for an int length leaves the string unchanged.
void CCA_String::FormatV(const char* format, va_list args) {
  std::string text;
  CA_FormatAppend(&text, format, args);
  if (text.size() > INT32_MAX) return;
  AssignCopy(static_cast<int>(text.size()), text.data());
}

// Follows atoi: leading blanks are skipped, reading stops at the first character that is no digit,
// and text without a number gives 0.
int CCA_String::ToInt() const { return IsEmpty() ? 0 : std::atoi(GetCStr()); }

float CCA_String::ToFloat() const {
  return IsEmpty() ? 0.0f : static_cast<float>(CA_TextToDouble(GetCStr()));
}

void CCA_String::StripTrailingZeros() {
  if (IsEmpty()) return;
  int len = m_data->length;
  // Each pass handles one decimal point and the digits up to the next space. Whole numbers such as
  // "100" are never touched, because zeros are only counted behind a point.
  for (int i = 0; i < len;) {
    const char* s = m_data->chars();
    const char* dot = static_cast<const char*>(std::memchr(s + i, '.', len - i));
    if (!dot) break;
    const int point = static_cast<int>(dot - s);
    int end = point + 1;
    while (end < len && s[end] != ' ') ++end;
    int zeros = 0;
    while (end - zeros - 1 > point && s[end - zeros - 1] == '0') ++zeros;
    int cutFrom = end - zeros;  // first character to remove
    bool minusZero = false;
    if (cutFrom == point + 1) {
      cutFrom = point;  // nothing left after the point: the point goes too
      // In "-0.0000 10" the point is at 2 and the end at 7. The minus is overwritten with '0' and
      // characters 1 to 6 are removed, giving "0 10". "-10.0" does not match and becomes "-10".
      if (point >= 2 && s[point - 2] == '-' && s[point - 1] == '0') {
        minusZero = true;
        cutFrom = point - 1;  // "-0" then becomes "0"
      }
    }
    const int removed = end - cutFrom;
    if (removed == 0) {
      i = end;
      continue;
    }
    CopyBeforeWrite();
    char* w = m_data->chars();
    if (minusZero) w[point - 2] = '0';
    std::memmove(w + cutFrom, w + end, static_cast<size_t>(len - end));
    len -= removed;
    m_data->length = len;
    w[len] = 0;
    // The rest has moved left, so the search goes on from the cut and not from the old end.
    i = cutFrom;
  }
}

// The three forms build a new string and leave their operands alone; a null C string counts as
// length 0.
CCA_String operator+(const CCA_String& a, const CCA_String& b) {
  return CCA_String::ConcatCopy(a.GetLength(), a.GetCStr(), b.GetLength(), b.GetCStr());
}

CCA_String operator+(const CCA_String& a, const char* b) {
  return CCA_String::ConcatCopy(a.GetLength(), a.GetCStr(), b ? CA_CharTraits<char>::Length(b) : 0, b);
}

CCA_String operator+(const char* a, const CCA_String& b) {
  return CCA_String::ConcatCopy(a ? CA_CharTraits<char>::Length(a) : 0, a, b.GetLength(), b.GetCStr());
}
