/*
 * Copies the reader's fixed-position UTF-16 fields into the caller's byte record. PlaceFields
 * walks a table of start positions and destination places; for each entry FieldText takes the
 * text, the w32 helpers turn it into code page bytes, and WholeCharacters says how many of them to
 * copy. No state is kept between calls. Bytes that a field does not fill keep what the caller had
 * there, so the record has to be zeroed beforehand.
 */
#include "card_fields.h"

#include <w32/text.h>
#include <w32/unicode.h>

#include <algorithm>
#include <cstring>

namespace nomira {
namespace {

struct Place {
  size_t start;   // character index in the reader's buffer
  size_t offset;  // byte offset in IDCardInfo
  size_t size;
};

// In the order the fields are placed.
constexpr Place kPlaces[] = {
    {54, offsetof(IDCardInfo, birthDate), sizeof(IDCardInfo::birthDate)},
    {0, offsetof(IDCardInfo, name), sizeof(IDCardInfo::name)},
    {34, offsetof(IDCardInfo, nation), sizeof(IDCardInfo::nation)},
    {30, offsetof(IDCardInfo, sex), sizeof(IDCardInfo::sex)},
    {70, offsetof(IDCardInfo, address), sizeof(IDCardInfo::address)},
    {140, offsetof(IDCardInfo, idNumber), sizeof(IDCardInfo::idNumber)},
    {206, offsetof(IDCardInfo, validFrom), sizeof(IDCardInfo::validFrom)},
    {222, offsetof(IDCardInfo, validTo), sizeof(IDCardInfo::validTo)},
    {176, offsetof(IDCardInfo, authority), sizeof(IDCardInfo::authority)},
};

}  // namespace

std::u16string FieldText(const char16_t* fields, size_t units, size_t start) {
  if (start >= units) return {};
  const char16_t* begin = fields + start;
  const char16_t* end = std::find(begin, fields + units, u'\0');
  return std::u16string(begin, end);
}

size_t WholeCharacters(const std::string& text, size_t room) {
  size_t at = 0;
  while (at < text.size()) {
    // A byte from 0x81 up opens a two-byte character. For "a中文" and room for 2 the answer is 1, as
    // the pair after "a" would end at 3; a lone lead byte at the end of the text is left out too.
    size_t width = static_cast<unsigned char>(text[at]) >= 0x81 ? 2 : 1;
    if (at + width > room || at + width > text.size()) break;
    at += width;
  }
  return at;
}

void PlaceFields(const char16_t* fields, size_t units, IDCardInfo* info) {
  auto* bytes = reinterpret_cast<char*>(info);
  for (const Place& p : kPlaces) {
    std::string text = w32::WideToMultiByte(w32::Utf16ToWide(FieldText(fields, units, p.start)), CP_ACP);
    std::memcpy(bytes + p.offset, text.data(), WholeCharacters(text, p.size));
  }
}

}  // namespace nomira
