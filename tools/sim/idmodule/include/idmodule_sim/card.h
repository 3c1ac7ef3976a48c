// A resident ID card as the simulators hand it out: its texts (written as
// UCS-2 little-endian, space padded), its picture (encoded with the photo
// codec) and, on some cards, a fingerprint block.
#pragma once

#include "card_photo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace idmodule {

using Bytes = std::vector<uint8_t>;

struct IdCard {
  std::wstring name = L"张三";
  std::wstring sex = L"1";
  std::wstring nation = L"01";
  std::wstring birth = L"19900101";
  std::wstring address = L"北京市东城区景山前街4号";
  std::wstring idNumber = L"11010119900101001X";
  std::wstring authority = L"北京市公安局东城分局";
  std::wstring validFrom = L"20200101";
  std::wstring validTo = L"20400101";
  card_photo::Picture picture = card_photo::SamplePicture(1);
  Bytes fingerprint;  // 1024 bytes on a card that carries one, else empty
  std::wstring appendedAddress;  // empty: the module answers SW3 0x41
};

// The 256-byte text block.
Bytes TextBlock(const IdCard& card);
// The 1024-byte photo block.
Bytes PhotoBlock(const IdCard& card);
// The module's answer body: status 00 00 90, text length 256, photo length
// 1024, the text block and the photo.
Bytes AnswerBody(const IdCard& card);
// The 70-byte appended address field.
Bytes AddressField(const IdCard& card);

}  // namespace idmodule
