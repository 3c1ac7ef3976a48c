/*
 * Lays out a card's texts and picture as the fixed-size blocks that a simulated reader sends back.
 */
#include <idmodule_sim/card.h>

#include <algorithm>

namespace idmodule {

namespace {

// `bytes` is the field's width, two per character: longer text is cut, shorter text padded with
// spaces. Sex "1" in 2 bytes becomes 31 00. The field must lie inside `out`, as nothing here grows
// it.
void PutField(Bytes& out, size_t offset, size_t bytes, const std::wstring& text) {
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    wchar_t c = i / 2 < text.size() ? text[i / 2] : L' ';
    out[offset + i] = static_cast<uint8_t>(c & 0xFF);
    out[offset + i + 1] = static_cast<uint8_t>((c >> 8) & 0xFF);
  }
}

}  // namespace

Bytes TextBlock(const IdCard& card) {
  Bytes block(256, 0);
  PutField(block, 0, 30, card.name);
  PutField(block, 30, 2, card.sex);
  PutField(block, 32, 4, card.nation);
  PutField(block, 36, 16, card.birth);
  PutField(block, 52, 70, card.address);
  PutField(block, 122, 36, card.idNumber);
  PutField(block, 158, 30, card.authority);
  PutField(block, 188, 16, card.validFrom);
  PutField(block, 204, 16, card.validTo);
  // The fields abut, so changing one width shifts the rest; this blank one ends at 220 + 36 = 256.
  PutField(block, 220, 36, L"");
  return block;
}

Bytes PhotoBlock(const IdCard& card) {
  card_photo::Block photo = card_photo::Encode(card.picture);
  return Bytes(photo.begin(), photo.end());
}

Bytes AnswerBody(const IdCard& card) {
  // Both lengths are big-endian: 01 00 is 256 and 04 00 is 1024.
  Bytes body = {0x00, 0x00, 0x90, 0x01, 0x00, 0x04, 0x00};
  Bytes text = TextBlock(card), photo = PhotoBlock(card);
  body.insert(body.end(), text.begin(), text.end());
  body.insert(body.end(), photo.begin(), photo.end());
  return body;
}

Bytes AddressField(const IdCard& card) {
  Bytes field(70, 0);
  PutField(field, 0, 70, card.appendedAddress);
  return field;
}

}  // namespace idmodule
