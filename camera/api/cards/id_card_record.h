// The person record of the ID card reader library: 189 UTF-16 units cut
// into thirteen zero-terminated fields at fixed places.
#pragma once

#include <cstddef>

namespace mvcam {

constexpr int kIdCardRecordUnits = 189;
constexpr int kIdCardFieldCount = 13;

struct IdCardField {
  int start;  // in units
  int width;  // in units, terminator included
};

// name, sex, nationality, birth date, address, ID number, issuing
// authority, valid from, valid to, and four fields of the reader library.
constexpr IdCardField kIdCardFields[kIdCardFieldCount] = {
    {0, 16},   {16, 2},   {18, 10},  {28, 10},  {38, 36},  {74, 20}, {94, 16},
    {110, 10}, {120, 10}, {130, 2},  {132, 4},  {136, 36}, {172, 17},
};

// Field k of `record` into `out` as wide text: at most the field's width in
// characters, terminator included (a surrogate pair becomes one character,
// a lone surrogate U+FFFD).
void CopyIdCardField(const char16_t* record, int k, wchar_t* out);

}  // namespace mvcam
