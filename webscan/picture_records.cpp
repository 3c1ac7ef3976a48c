/*
 * Holds the process-wide picture lists and reads and writes the tags that bind a picture to a
 * type. MainTag and SecondaryTag build the texts that ParseTag takes apart, and the two slot tests
 * compare parsed fields, so type A does not match a tag of type AB.
 */
#include "picture_records.h"

#include <cwctype>

namespace velmora {

PictureLists& Pictures() {
  static PictureLists lists;
  return lists;
}

namespace {

// A decimal number without sign; false for an empty or non-digit text or
// one too long to hold.
bool ReadNumber(const std::wstring& text, int* out) {
  // Nine digits reach at most 999999999, which fits an int, so the sum below cannot overflow.
  if (text.empty() || text.size() > 9) return false;
  int value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    value = value * 10 + (c - L'0');
  }
  *out = value;
  return true;
}

}  // namespace

ParsedTag ParseTag(const std::wstring& tag) {
  ParsedTag parsed;
  if (tag.size() < 3 || tag.back() != L']') return parsed;
  // The last bracket counts: "A[1]B[2_3]" gives type "A[1]B", main 2 and sub 3.
  size_t open = tag.rfind(L'[');
  if (open == std::wstring::npos) return parsed;
  std::wstring inside = tag.substr(open + 1, tag.size() - open - 2);
  size_t under = inside.find(L'_');
  if (under == std::wstring::npos) {
    if (!ReadNumber(inside, &parsed.main)) return parsed;
  } else {
    if (!ReadNumber(inside.substr(0, under), &parsed.main) ||
        !ReadNumber(inside.substr(under + 1), &parsed.sub))
      return parsed;
    parsed.secondary = true;
  }
  // Set only after the numbers are read, so a failed parse leaves the type empty;
  // CheckAllTypesBound compares the type without looking at valid.
  parsed.type = tag.substr(0, open);
  parsed.valid = true;
  return parsed;
}

std::wstring MainTag(const std::wstring& type, int v) {
  return type + L"[" + std::to_wstring(v) + L"]";
}

std::wstring SecondaryTag(const std::wstring& type, int v, int w) {
  return type + L"[" + std::to_wstring(v) + L"_" + std::to_wstring(w) + L"]";
}

std::wstring StripLineNumber(const std::wstring& line) {
  size_t i = 0;
  while (i < line.size() && line[i] >= L'0' && line[i] <= L'9') ++i;
  // Digits count as a line number only with a point after them: "12.T" gives "T", while "12T"
  // stays whole.
  if (i > 0 && i < line.size() && line[i] == L'.') return line.substr(i + 1);
  return line;
}

std::wstring CaptionChoice(const std::wstring& caption) {
  size_t open = caption.find(L'(');
  size_t close = caption.find(L')');
  if (open == std::wstring::npos || close == std::wstring::npos || close < open) return {};
  return caption.substr(open + 1, close - open - 1);
}

bool IsMainOf(const std::wstring& tag, const std::wstring& type) {
  ParsedTag p = ParseTag(tag);
  return p.valid && !p.secondary && p.type == type;
}

bool IsSecondaryOfSlot(const std::wstring& tag, const std::wstring& type, int v) {
  ParsedTag p = ParseTag(tag);
  return p.valid && p.secondary && p.type == type && p.main == v;
}

}  // namespace velmora
