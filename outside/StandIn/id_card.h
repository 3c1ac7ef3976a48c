// What the ID card reader stand-ins share: the card's text fields placed
// into a record of UTF-16 units, and the holder's photo (102 x 126 pixels,
// 24 bits, a BMP file of 38862 bytes).
#pragma once

#include "script.h"

#include <cstddef>
#include <string>

namespace standin {

// One text field of a card record, in UTF-16 units.
struct CardField {
  const char* key;     // its script key
  int start;
  int width;           // terminator included
  const char* sample;  // the sample card's value
};

// Fills a zeroed record of `units` UTF-16 units: the script's "record" key
// as raw units from unit 0 (no terminators added); else each field from its
// key (the sample card's without a script), cut to width - 1 units and
// terminated.
void FillCardFields(const Script& script, char16_t* record, size_t units, const CardField* fields, size_t count);

constexpr int kIdPhotoWidth = 102;
constexpr int kIdPhotoHeight = 126;

// Writes the photo to the host path whatever its extension: the picture
// the script's "photo" key names (scaled), a drawn face without one, and
// no file at all for "photo = none" (which counts as done).
bool WriteIdPhoto(const Script& script, const std::string& hostPath);

}  // namespace standin
