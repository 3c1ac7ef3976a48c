/*
 * Cuts the raw bytes of an ID card answer into a fixed record and reads its fields as wide text,
 * GBK or numbers. The two From functions fill the record from the two answer forms, and the
 * readers then find each field through one table of spans. Bytes an answer does not supply stay
 * zero, so a short answer still gives a record that can be read.
 */
#include <idcard/record.h>

#include <w32/text.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace idcard {

namespace {

// Offsets and widths of the text block's fields, in bytes.
constexpr FieldSpan kSpans[] = {
    {0, 30}, {30, 2}, {32, 4}, {36, 16}, {52, 70}, {122, 36}, {158, 30}, {188, 16}, {204, 16}, {220, 36},
};

}  // namespace

// The enum value is the index, so the order of Field and of kSpans must stay the same. The spans
// adjoin and end at 220 + 36 = 256.
FieldSpan SpanOf(Field field) { return kSpans[static_cast<int>(field)]; }

IDCardRecord FromReaderAnswer(const uint8_t* data, size_t size) {
  IDCardRecord record{};
  // The record is plain bytes with the text before the photo, so one copy fills both; a 256-byte
  // answer leaves the photo zero.
  if (data) memcpy(&record, data, std::min(size, sizeof(record)));
  return record;
}

BodyDecode FromModuleAnswer(const uint8_t* body, size_t size, IDCardRecord* out) {
  *out = IDCardRecord{};
  if (!body || size < kMinimumBody) return BodyDecode::kRefused;
  size_t textLength = (body[3] << 8) | body[4];
  size_t photoLength = (body[5] << 8) | body[6];
  // With 227 bytes and T = 256 this gives 220, the bytes really present. A T of 0 is raised to 220
  // below.
  size_t text = std::min({textLength, kTextBlockSize, size - 7});
  // The fields up to valid-to are there by the size check, whatever T says.
  text = std::max<size_t>(text, kMinimumBody - 7);
  memcpy(out->text, body + 7, std::min(text, size - 7));
  // The photo starts after the T bytes the header declares, not after the clamped count, so the
  // whole declared size must be present: 7 + 256 + 1024 = 1287 for the usual lengths.
  if (size >= 7 + textLength + photoLength && photoLength >= kPhotoBlockSize) {
    memcpy(out->photo, body + 7 + textLength, kPhotoBlockSize);
    return BodyDecode::kWithPhoto;
  }
  return BodyDecode::kTextsOnly;
}

std::wstring FieldText(const IDCardRecord& record, Field field) {
  FieldSpan s = SpanOf(field);
  std::wstring text;
  for (size_t i = 0; i + 1 < s.bytes; i += 2)
    text += static_cast<wchar_t>(record.text[s.offset + i] | (record.text[s.offset + i + 1] << 8));
  return text;
}

std::string FieldGbk(const IDCardRecord& record, Field field) {
  std::wstring wide = FieldText(record, field);
  // A zero character ends the text, as the C string it becomes would.
  wide.resize(wcsnlen(wide.c_str(), wide.size()));
  if (wide.empty()) return {};
  // A 16-bit character takes at most two bytes in GBK, so the result fits the field's own width.
  const size_t width = SpanOf(field).bytes;
  std::vector<char> out(width + 1, 0);
  int n = WideCharToMultiByte(936, 0, wide.c_str(), static_cast<int>(wide.size()), out.data(),
                              static_cast<int>(width), nullptr, nullptr);
  return std::string(out.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

int NationCode(const IDCardRecord& record) {
  std::wstring digits = FieldText(record, Field::kNation);
  int code = 0;
  for (wchar_t c : digits) {
    // Padding counts as a non-digit too, so "9" followed by a space gives 0, not 9.
    if (c < L'0' || c > L'9') return 0;
    code = code * 10 + (c - L'0');
  }
  return code;
}

wchar_t SexCode(const IDCardRecord& record) { return FieldText(record, Field::kSex)[0]; }

}  // namespace idcard
