// A central directory record as the parser reads it and the creator writes
// it.
#pragma once

#include <cstdint>

#include "base/cca_string.h"

// Holds one zip entry's header fields as plain numbers, zero until set. Sizes and positions are 64
// bits wide, so Zip64 values too large for a classic record's 32-bit fields fit as well.
struct CA_ZipRecord {
  uint16_t versionMadeBy = 0;
  uint16_t versionNeeded = 0;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t dosDateTime = 0;
  uint32_t crc = 0;
  uint64_t compressedSize = 0;
  uint64_t uncompressedSize = 0;
  uint16_t nameLength = 0;
  uint16_t extraLength = 0;
  uint16_t commentLength = 0;
  uint16_t startDisk = 0;
  uint16_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  uint64_t centralHeaderPosition = 0;
  uint64_t localHeaderOffset = 0;
  uint16_t localExtraLength = 0;
  CCA_String name;
};

// Signatures (little-endian numbers).
constexpr uint32_t kZipLocalHeaderSig = 0x04034b50;
// Stored low byte first, this lies in the file as 50 4B 01 02, beginning with "PK".
constexpr uint32_t kZipCentralHeaderSig = 0x02014b50;
constexpr uint32_t kZipEndRecordSig = 0x06054b50;
constexpr uint32_t kZip64LocatorSig = 0x07064b50;
constexpr uint32_t kZip64EndRecordSig = 0x06064b50;
