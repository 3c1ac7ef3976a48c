// The reader's field buffer placed into IDCardInfo: each UTF-16 field
// converted to the system code page and cut to its place.
#pragma once

#include "Nomira.h"

#include <cstddef>
#include <string>

namespace nomira {

// The reader's buffer: 386 UTF-16 units.
constexpr size_t kFieldUnits = 386;

// The UTF-16 text at `start` up to its terminator or the buffer's end.
std::u16string FieldText(const char16_t* fields, size_t units, size_t start);

// How many bytes of GBK `text` fit into `room` without splitting a
// double-byte character.
size_t WholeCharacters(const std::string& text, size_t room);

// Converts and copies each text field (not the photo path) into `info`,
// at most its size, without terminator.
void PlaceFields(const char16_t* fields, size_t units, IDCardInfo* info);

}  // namespace nomira
