/*
 * Adds to the wide string what works on single UTF-16 units or sets of them: appending, searching,
 * trimming and replacing. A character outside the basic plane is two units here, so neither half
 * is treated as part of a pair.
 */
#include "base/cca_wstring.h"

namespace {

bool InSet(const char16_t* set, char16_t c) {
  for (; *set; ++set)
    if (*set == c) return true;
  return false;
}

}  // namespace

CCA_WString& CCA_WString::operator+=(char16_t unit) {
  ConcatInPlace(1, &unit);
  return *this;
}

// The result counts from the start of the string, not from start, and a negative start searches
// from 0.
int CCA_WString::Find(const char16_t* text, int start) const {
  if (!text || IsEmpty() || start > GetLength()) return -1;
  if (start < 0) start = 0;
  const char16_t* hit = Traits::Search(GetCStr() + start, text);
  return hit ? static_cast<int>(hit - GetCStr()) : -1;
}

int CCA_WString::Find(char16_t unit) const {
  if (IsEmpty()) return -1;
  const char16_t* s = GetCStr();
  for (int i = 0; s[i]; ++i)
    if (s[i] == unit) return i;
  return -1;
}

void CCA_WString::TrimRight(const char16_t* set) {
  if (!set) return;
  TrimRightWhere([set](char16_t c) { return InSet(set, c); });
}

void CCA_WString::TrimLeft(const char16_t* set) {
  if (!set) return;
  TrimLeftWhere([set](char16_t c) { return InSet(set, c); });
}

// Hits are counted first, so a string without any keeps sharing its block. After CopyBeforeWrite
// the old pointer s may belong to another block, hence the new pointer w.
int CCA_WString::Replace(char16_t oldUnit, char16_t newUnit) {
  if (oldUnit == newUnit || IsEmpty()) return 0;
  int count = 0;
  const char16_t* s = GetCStr();
  for (int i = 0; i < GetLength(); ++i)
    if (s[i] == oldUnit) ++count;
  if (!count) return 0;
  CopyBeforeWrite();
  char16_t* w = m_data->chars();
  for (int i = 0; i < m_data->length; ++i)
    if (w[i] == oldUnit) w[i] = newUnit;
  return count;
}

CCA_WString operator+(const CCA_WString& a, const CCA_WString& b) {
  return CCA_WString::ConcatCopy(a.GetLength(), a.GetCStr(), b.GetLength(), b.GetCStr());
}
