// The resident ID card record as the card's security module returns it: a
// 256-byte block of fixed UCS-2 little-endian text fields, space padded
// and without terminators, then the 1024-byte compressed photo.
//
// Two answer forms carry it: the terminal's read primitive gives the text
// block at byte 0 and the photo at byte 256; the module's answer body has
// a 7-byte header (3 status bytes, then the text length T and the photo
// length P, both big-endian) before the text block and the photo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace idcard {

constexpr size_t kTextBlockSize = 256;
constexpr size_t kPhotoBlockSize = 1024;

struct IDCardRecord {
  uint8_t text[kTextBlockSize];
  uint8_t photo[kPhotoBlockSize];
};
static_assert(sizeof(IDCardRecord) == 1280, "text block and photo block");

enum class Field { kName, kSex, kNation, kBirth, kAddress, kIdNumber, kAuthority, kValidFrom, kValidTo, kReserved };

struct FieldSpan {
  size_t offset;
  size_t bytes;
};
FieldSpan SpanOf(Field field);

// The reader form: up to 1280 bytes at `data`; what the answer lacks stays
// zero.
IDCardRecord FromReaderAnswer(const uint8_t* data, size_t size);

// The module answer body: refused below 227 bytes (7 header bytes and the
// text fields up to the end of the valid-to date); the photo is taken only
// when the body holds all 7 + T + P bytes.
enum class BodyDecode { kRefused, kTextsOnly, kWithPhoto };
constexpr size_t kMinimumBody = 227;
BodyDecode FromModuleAnswer(const uint8_t* body, size_t size, IDCardRecord* out);

// A field as wide text, padding kept.
std::wstring FieldText(const IDCardRecord& record, Field field);
// A field in GBK (code page 936, whatever the locale), padding kept; never
// longer than the field's byte width.
std::string FieldGbk(const IDCardRecord& record, Field field);

// The nationality code the two characters spell (0 when not a number).
int NationCode(const IDCardRecord& record);
// The first character of the sex field.
wchar_t SexCode(const IDCardRecord& record);

}  // namespace idcard
