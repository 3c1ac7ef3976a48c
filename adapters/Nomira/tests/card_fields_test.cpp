// Placing the reader's field buffer into IDCardInfo.
#include "card_fields.h"

#include <w32/text.h>
#include <w32/unicode.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using nomira::kFieldUnits;

// From index 380 of a buffer of 386 units without terminator, 6 units remain. A start equal to the
// buffer's size is already outside and gives empty text.
TEST(CardFields, FieldTextStopsAtItsTerminatorOrTheBufferEnd) {
  char16_t fields[kFieldUnits] = {};
  std::u16string name = u"张三";
  std::copy(name.begin(), name.end(), fields);
  EXPECT_EQ(nomira::FieldText(fields, kFieldUnits, 0), name);
  std::fill(fields, fields + kFieldUnits, u'A');
  EXPECT_EQ(nomira::FieldText(fields, kFieldUnits, 380).size(), 6u);
  EXPECT_TRUE(nomira::FieldText(fields, kFieldUnits, kFieldUnits).empty());
}

// Two Chinese characters take four bytes: room for 3 holds only the first, room for 4 both. The
// last case is a lead byte without its second byte, which does not count even though there is
// room.
TEST(CardFields, WholeCharactersNeverSplitADoubleByteCharacter) {
  std::string twoChinese = w32::WideToMultiByte(L"中文", CP_ACP);
  const struct {
    std::string text;
    size_t room, fits;
  } cases[] = {{"abc", 2, 2}, {twoChinese, 3, 2}, {twoChinese, 4, 4}, {"a" + twoChinese, 2, 1},
               {std::string("\xD6"), 4, 0}};
  for (const auto& c : cases) EXPECT_EQ(nomira::WholeCharacters(c.text, c.room), c.fits) << c.text;
}

// With no terminator in the buffer, only the size of each place limits the copy. The photo path
// must stay untouched, as PlaceFields does not own it.
TEST(CardFields, UnterminatedBufferFillsEachFieldToItsSize) {
  char16_t fields[kFieldUnits];
  std::fill(fields, fields + kFieldUnits, u'7');
  IDCardInfo info{};
  nomira::PlaceFields(fields, kFieldUnits, &info);
  EXPECT_EQ(std::string(info.name, 30), std::string(30, '7'));
  EXPECT_EQ(std::string(info.address, 70), std::string(70, '7'));
  EXPECT_EQ(std::string(info.validTo, 16), std::string(16, '7'));
  EXPECT_EQ(info.photoPath[0], '\0');
}

}  // namespace
