// The record's fields in both answer forms.
#include <idcard/record.h>

#include <w32/text.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using idcard::Field;

// Expected texts are UTF-8 literals here, while the record yields GBK.
std::string Gbk(const char* utf8) { return w32::WideToMultiByte(w32::MultiByteToWide(utf8, 65001), 936); }

// A text block with `name` in the name field and digits elsewhere.
std::vector<uint8_t> TextBlock(const std::wstring& name, const std::wstring& nation = L"01") {
  // The last 36 bytes, the reserved field, are never put and stay zero.
  std::vector<uint8_t> t(256, 0);
  auto put = [&](size_t off, size_t bytes, const std::wstring& v) {
    for (size_t i = 0; i < bytes / 2; ++i) {
      // Values shorter than the field are padded with spaces, as on a card; the low byte of each
      // character is stored first.
      wchar_t c = i < v.size() ? v[i] : L' ';
      t[off + 2 * i] = static_cast<uint8_t>(c);
      t[off + 2 * i + 1] = static_cast<uint8_t>(c >> 8);
    }
  };
  put(0, 30, name);
  put(30, 2, L"2");
  put(32, 4, nation);
  put(36, 16, L"19800203");
  put(52, 70, L"A");
  put(122, 36, L"110101198002030021");
  put(158, 30, L"B");
  put(188, 16, L"20100101");
  put(204, 16, L"20300101");
  return t;
}

TEST(IDCardRecord, FieldsConvertToGbkKeepingTheirPadding) {
  std::vector<uint8_t> answer = TextBlock(L"李四");
  // The growth from 256 to 1280 bytes fills only the photo area with 0x5A, which the photo check
  // below looks for.
  answer.resize(1280, 0x5A);
  idcard::IDCardRecord r = idcard::FromReaderAnswer(answer.data(), answer.size());
  // The name field holds 15 characters, so two are followed by 13 spaces: 4 + 13 = 17 bytes in
  // GBK, fewer than the field's 30.
  EXPECT_EQ(idcard::FieldGbk(r, Field::kName), Gbk("李四") + std::string(13, ' '));
  EXPECT_EQ(idcard::FieldGbk(r, Field::kBirth), "19800203");
  EXPECT_EQ(idcard::FieldGbk(r, Field::kIdNumber), "110101198002030021");
  EXPECT_EQ(idcard::FieldGbk(r, Field::kValidTo), "20300101");
  EXPECT_EQ(idcard::SexCode(r), L'2');
  EXPECT_EQ(idcard::NationCode(r), 1);
  EXPECT_EQ(r.photo[0], 0x5A);
  // A full-width name of 15 characters fills its 30 bytes exactly.
  std::wstring full(15, L'王');
  // The temporary vector lives until the end of the full expression, and the record is a copy, so
  // the pointer is not used after it is gone.
  idcard::IDCardRecord r2 = idcard::FromReaderAnswer(TextBlock(full).data(), 256);
  EXPECT_EQ(idcard::FieldGbk(r2, Field::kName).size(), 30u);
}

// "9" is the telling row: it is padded to a digit and a space, and the space makes the whole code
// 0.
TEST(IDCardRecord, NationCodesThatAreNoNumberCountAsZero) {
  struct Case {
    std::wstring field;
    int code;
  } cases[] = {{L"56", 56}, {L"97", 97}, {L"0A", 0}, {L"  ", 0}, {L"9", 0}};
  for (const auto& c : cases) {
    auto block = TextBlock(L"x", c.field);
    EXPECT_EQ(idcard::NationCode(idcard::FromReaderAnswer(block.data(), block.size())), c.code);
  }
}

TEST(IDCardRecord, ModuleAnswerBodiesAreSizeChecked) {
  // Three status bytes, then T = 0x0100 = 256 and P = 0x0400 = 1024, high byte first.
  std::vector<uint8_t> body{0x00, 0x00, 0x90, 0x01, 0x00, 0x04, 0x00};
  std::vector<uint8_t> text = TextBlock(L"赵六");
  body.insert(body.end(), text.begin(), text.end());
  std::vector<uint8_t> photo(1024, 0x33);
  body.insert(body.end(), photo.begin(), photo.end());
  idcard::IDCardRecord r;
  struct Case {
    size_t size;
    // Each limit is tried one byte short and exactly met: 226 and 227 for the texts, 1286 and 1287
    // for the photo. The buffer always holds the full body, and only the size passed in changes.
    idcard::BodyDecode want;
  } cases[] = {{226, idcard::BodyDecode::kRefused},
               {227, idcard::BodyDecode::kTextsOnly},
               {7 + 256 + 1023, idcard::BodyDecode::kTextsOnly},
               {7 + 256 + 1024, idcard::BodyDecode::kWithPhoto}};
  for (const auto& c : cases) {
    EXPECT_EQ(idcard::FromModuleAnswer(body.data(), c.size, &r), c.want) << c.size;
    if (c.want != idcard::BodyDecode::kRefused) {
      // Valid-to ends at byte 220 of the text block, which is byte 227 of the body, so the
      // smallest accepted body must already contain it.
      EXPECT_EQ(idcard::FieldGbk(r, Field::kValidTo), "20300101") << c.size;
    }
  }
  // This relies on the last row having decoded the photo into r, and it must come before the next
  // call, which clears r.
  EXPECT_EQ(r.photo[1023], 0x33);
  EXPECT_EQ(idcard::FromModuleAnswer(nullptr, 0, &r), idcard::BodyDecode::kRefused);
}

}  // namespace
