// The Embedded OpenType wrapper of embedded fonts: the header in front of
// the font data, read with every field checked against the block (the
// block comes from a document and is not trusted).
#pragma once

#include <cstdint>

#include "base/cca_string.h"
#include "base/cca_wstring.h"

// Flags bit: the font data is XORed with 0x50.
constexpr uint32_t CA_EOT_XOR_ENCRYPTED = 0x10000000;

struct CA_EotHeader {
  uint32_t version = 0;
  uint32_t flags = 0;
  CCA_WString familyName;
  CCA_WString styleName;
  CCA_WString versionName;
  CCA_WString fullName;
  CCA_WString rootString;      // version 0x00020001 and up
  uint32_t rootChecksum = 0;   // version 0x00020002
  uint32_t eudcCodePage = 0;
  CCA_String signature;
  CCA_String eudcFontData;
  int fontDataOffset = 0;      // where the font data starts in the block
  int fontDataSize = 0;
};

// True when the block is one Embedded OpenType font: more than 96 bytes,
// total size equal to the block, magic number 0x504C, version 0x00010000,
// 0x00020001 or 0x00020002, and every field, the font data last, within
// the block with the font data ending exactly at its end.
bool CA_ParseEotHeader(const uint8_t* data, int size, CA_EotHeader* header);
