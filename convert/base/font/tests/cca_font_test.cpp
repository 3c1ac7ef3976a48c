/*
 * Tests CCA_Font from loading bytes to reading metrics and outlines, together with the sharing
 * behind it. Fonts made from identical bytes meet in one face entry of the manager; the entry
 * counts its users and caches outlines, and the file data goes with the last user. The fixture
 * creates a context before each test body and destroys it afterwards, so the fonts, being locals
 * of the body, are gone before their manager is. Embedded OpenType blocks are put together in
 * memory by Eot and go through CCA_Font as well as straight into CA_ParseEotHeader.
 */
#include "base/font/cca_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/ca_little_endian.h"
#include "base/ca_stream.h"
#include "base/cca_path.h"
#include "base/font/ca_eot_header.h"
#include "base/font/ca_font_data_key.h"
#include "font_test_util.h"

namespace {

using font_test::Bytes;
using font_test::Font;

class FontObjectTest : public font_test::FontTest {};

// An Embedded OpenType block around font data: version 0x00020001 with the
// names given, the data XORed with 0x50 when asked.
std::string Eot(const std::string& font, bool xorData, uint32_t version = 0x00020001) {
  // The fixed part of the block: 82 bytes, zero wherever nothing is written below. Offset 0 holds
  // the total size, 4 the font data size, 8 the version, 12 the flags and 34 the magic number.
  std::string header(82, '\0');
  auto* h = reinterpret_cast<uint8_t*>(&header[0]);
  CA_PutLE32(h + 4, static_cast<uint32_t>(font.size()));
  CA_PutLE32(h + 8, version);
  CA_PutLE32(h + 12, xorData ? CA_EOT_XOR_ENCRYPTED : 0);
  CA_PutLE16(h + 34, 0x504C);
  // A name is a 16-bit count of bytes, not characters, followed by little-endian UTF-16. With
  // padding, two zero bytes go before the count: "Regular" gives 2 + 2 + 14 = 18 bytes.
  auto name = [&](const std::u16string& text, bool padding) {
    std::string field(padding ? 4 : 2, '\0');
    CA_PutLE16(reinterpret_cast<uint8_t*>(&field[padding ? 2 : 0]), static_cast<uint16_t>(text.size() * 2));
    for (char16_t c : text) field += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    return field;
  };
  // The family name has no padding, so its count lands exactly at offset 82, where the parser test
  // below overwrites it.
  std::string block = header + name(u"Test Plain", false) + name(u"Regular", true) + name(u"1.0", true) +
                      name(u"Test Plain Regular", true);
  if (version >= 0x00020001) block += name(u"", true);
  // Version 2.2 adds 22 bytes: 10 zeros, the count 2, the signature "ab" and 8 zeros. The braces
  // in std::string{2, 0} matter, as they make the two characters 2 and 0, a little-endian count.
  if (version == 0x00020002) block += std::string(4 + 4 + 2, '\0') + std::string{2, 0} + "ab" + std::string(8, '\0');
  std::string data = font;
  // XOR with one byte undoes itself and keeps the length, so the size written at offset 4 holds
  // for both forms.
  if (xorData)
    for (char& c : data) c = static_cast<char>(c ^ 0x50);
  block += data;
  // The total size comes last because it is known only once the names and the data are appended.
  CA_PutLE32(reinterpret_cast<uint8_t*>(&block[0]), static_cast<uint32_t>(block.size()));
  return block;
}

// One font loads from memory and the other from a stream over a separate copy, so the face must be
// found by content rather than by address.
TEST_F(FontObjectTest, IdenticalBytesShareOneFaceThatOutlivesTheFirstFont) {
  const std::string plain = Font("plain.ttf");
  std::unique_ptr<CCA_Font> first = LoadFont(plain);
  // A second copy of the same bytes, through a stream.
  const std::string copy = plain;
  std::unique_ptr<ICA_StreamReader> reader(
      CA_CreateMemoryStreamReader(Bytes(copy), static_cast<int>(copy.size()), false));
  std::unique_ptr<CCA_Font> second(new CCA_Font());
  ASSERT_TRUE(second->LoadFromStream(reader.get()));
  EXPECT_EQ(first->GetFace(), second->GetFace());
  EXPECT_EQ(first->GetDataKey(), second->GetDataKey());
  EXPECT_EQ(1, Manager()->GetFileCount());
  // The entry belongs to the manager and lives while a font uses its face, so this pointer must
  // not be followed after second.reset().
  CCA_FontFaceEntry* entry = Manager()->FindFaceEntry(second.get());
  ASSERT_NE(nullptr, entry);
  // Two counts at two levels: the entry counts the fonts on the face (2), the file counts the
  // faces made from it (1).
  EXPECT_EQ(2, entry->GetUseCount());
  EXPECT_EQ(1, entry->GetFontFile()->GetRefCount());

  CA_FontFace face = second->GetFace();
  first.reset();
  EXPECT_EQ(face, second->GetFace());
  EXPECT_EQ(1, entry->GetUseCount());
  EXPECT_STREQ("Test Plain", second->GetFamilyName().GetCStr());
  EXPECT_EQ(500, second->GetGlyphWidth(second->CharToGlyph('A')));
  second.reset();
  EXPECT_EQ(0, Manager()->GetFileCount());
}

// Size and word sum alone cannot tell these two files apart, so a key resting on them only would
// hand the second font the wrong face.
TEST_F(FontObjectTest, DifferentDataWithEqualSizeAndWordSumGetsDifferentFaces) {
  const std::string plain = Font("plain.ttf");
  // Two words of the head table moved by +1 and -1: fontRevision and
  // checksumAdjustment, which FreeType does not check.
  std::string changed = plain;
  const auto* p = Bytes(plain);
  // Font files are big-endian: the table count is at offset 4 and the 16-byte table records start
  // at 12, each with its tag first and the table's offset at byte 8. Record 2 thus starts at 44
  // and has its offset at 52.
  const int tables = (p[4] << 8) | p[5];
  int head = -1;
  for (int i = 0; i < tables; ++i)
    if (std::memcmp(p + 12 + 16 * i, "head", 4) == 0)
      head = (p[12 + 16 * i + 8] << 24) | (p[12 + 16 * i + 9] << 16) | (p[12 + 16 * i + 10] << 8) | p[12 + 16 * i + 11];
  ASSERT_GT(head, 0);
  auto* c = reinterpret_cast<uint8_t*>(&changed[0]);
  // The byte order used here does not matter for the font, as the aim is only to move two whole
  // words by amounts that cancel in the sum.
  CA_PutLE32(c + head + 4, CA_GetLE32(c + head + 4) + 1);
  CA_PutLE32(c + head + 8, CA_GetLE32(c + head + 8) - 1);
  ASSERT_NE(plain, changed);
  // The precondition of the test: if the sums differed, different keys below would prove nothing.
  ASSERT_EQ(CA_FontWordSum(Bytes(plain), static_cast<int>(plain.size())),
            CA_FontWordSum(Bytes(changed), static_cast<int>(changed.size())));

  // Both fonts stay alive to the end, which is why the manager must count two files.
  std::unique_ptr<CCA_Font> a = LoadFont(plain);
  std::unique_ptr<CCA_Font> b = LoadFont(changed);
  EXPECT_NE(a->GetFace(), b->GetFace());
  EXPECT_NE(a->GetDataKey(), b->GetDataKey());
  EXPECT_EQ(2, Manager()->GetFileCount());
}

// The unwrapped font is the reference. Its outline points are compared for exact equality, because
// the same font data through the same engine has to give the same numbers, whether or not the
// block was XORed.
TEST_F(FontObjectTest, EmbeddedOpenTypeLoadsTheFontItWraps) {
  const std::string plain = Font("plain.ttf");
  std::unique_ptr<CCA_Font> bare = LoadFont(plain);
  for (bool xorData : {true, false}) {
    const std::string eot = Eot(plain, xorData);
    std::unique_ptr<CCA_Font> wrapped = LoadFont(eot);
    ASSERT_NE(nullptr, wrapped->GetFace()) << xorData;
    ASSERT_NE(nullptr, wrapped->GetEotHeader());
    // A second font of the same block shares the face and has the header too.
    std::unique_ptr<CCA_Font> again = LoadFont(eot);
    EXPECT_EQ(wrapped->GetFace(), again->GetFace());
    ASSERT_NE(nullptr, again->GetEotHeader());
    // Read from the second font on purpose: its face was already loaded, so a header kept only by
    // the font that did the loading would be missing here.
    EXPECT_EQ(xorData ? CA_EOT_XOR_ENCRYPTED : 0u, again->GetEotHeader()->flags);
    EXPECT_TRUE(wrapped->GetEotHeader()->familyName == u"Test Plain");
    EXPECT_TRUE(wrapped->GetEotHeader()->fullName == u"Test Plain Regular");
    EXPECT_STREQ(bare->GetFamilyName().GetCStr(), wrapped->GetFamilyName().GetCStr());
    EXPECT_EQ(nullptr, bare->GetEotHeader());
    EXPECT_STREQ(bare->GetPostScriptName().GetCStr(), wrapped->GetPostScriptName().GetCStr());
    for (uint32_t ch : {0x41u, 0x42u, 0x4E2Du}) {
      const uint32_t glyph = wrapped->CharToGlyph(ch);
      EXPECT_EQ(bare->CharToGlyph(ch), glyph);
      EXPECT_EQ(bare->GetGlyphWidth(glyph), wrapped->GetGlyphWidth(glyph));
      // These paths belong to the cache of the face, so the test neither deletes them nor uses
      // them after the fonts are gone.
      CCA_Path* a = bare->GetGlyphPath(glyph, 0, false);
      CCA_Path* b = wrapped->GetGlyphPath(glyph, 0, false);
      ASSERT_TRUE(a && b);
      ASSERT_EQ(a->GetPointCount(), b->GetPointCount());
      for (int i = 0; i < a->GetPointCount(); ++i) {
        EXPECT_EQ(a->GetPoint(i).x, b->GetPoint(i).x);
        EXPECT_EQ(a->GetPoint(i).y, b->GetPoint(i).y);
      }
    }
  }
  // Through a stream the block is taken as it is: not a font.
  testing::internal::CaptureStdout();
  const std::string eot = Eot(plain, true);
  std::unique_ptr<ICA_StreamReader> reader(CA_CreateMemoryStreamReader(Bytes(eot), static_cast<int>(eot.size()), false));
  CCA_Font streamed;
  EXPECT_FALSE(streamed.LoadFromStream(reader.get()));
  testing::internal::GetCapturedStdout();
}

// The parser needs bytes only, so this test runs without a context, and the 200 bytes standing for
// font data need not be a font.
TEST(CA_ParseEotHeader, EveryFieldIsCheckedAgainstTheBlock) {
  const std::string font(200, 'F');
  struct Case {
    const char* what;
    std::string block;
    bool parsed;
  };
  // Takes the block by value and patches that copy, so the good block stays intact for the next
  // case. A width other than 2 writes 32 bits.
  auto with = [](std::string block, int offset, uint32_t value, int bytes) {
    auto* b = reinterpret_cast<uint8_t*>(&block[0]);
    if (bytes == 2)
      CA_PutLE16(b + offset, static_cast<uint16_t>(value));
    else
      CA_PutLE32(b + offset, value);
    return block;
  };
  const std::string good = Eot(font, false);
  // The cut blocks get their new length written at offset 0, so a wrong total size cannot be what
  // rejects them. A data size of 199 would end the data one byte before the block does, which is
  // refused just like running past the end.
  const Case cases[] = {
      {"version 2.1", good, true},
      {"version 1.0", Eot(font, false, 0x00010000), true},
      {"version 2.2", Eot(font, false, 0x00020002), true},
      {"unknown version", with(good, 8, 0x00030000, 4), false},
      {"bad magic", with(good, 34, 0x4C50, 2), false},
      {"total size not the block's", with(good, 0, static_cast<uint32_t>(good.size() + 1), 4), false},
      {"font data short of the end", with(good, 4, 199, 4), false},
      {"font data past the end", with(good, 4, 0xFFFFFFFF, 4), false},
      {"family name past the end", with(good, 82, 0xFFFF, 2), false},
      {"cut short", with(good.substr(0, 90), 0, 90, 4), false},
      {"96 bytes", with(good.substr(0, 96), 0, 96, 4), false},
  };
  for (const Case& c : cases) {
    CA_EotHeader header;
    EXPECT_EQ(c.parsed, CA_ParseEotHeader(Bytes(c.block), static_cast<int>(c.block.size()), &header)) << c.what;
    if (c.parsed) {
      EXPECT_EQ(200, header.fontDataSize) << c.what;
      // The data fills the end of the block. For version 2.1 the header and names take 82 + 22 +
      // 18 + 10 + 40 + 4 = 176 bytes, so the data starts at 176 of 376; version 1.0 lacks the last
      // 4 and starts at 172.
      EXPECT_EQ(static_cast<int>(c.block.size()) - 200, header.fontDataOffset) << c.what;
    }
  }
  CA_EotHeader v22;
  const std::string block = Eot(font, false, 0x00020002);
  ASSERT_TRUE(CA_ParseEotHeader(Bytes(block), static_cast<int>(block.size()), &v22));
  EXPECT_STREQ("ab", v22.signature.GetCStr());
}

// Equal pointers show that a path came from the cache; glyph, weight and slant together select the
// entry.
TEST_F(FontObjectTest, RepeatedOutlineRequestsReturnTheCachedPath) {
  std::unique_ptr<CCA_Font> font = LoadFont(Font("plain.ttf"));
  const uint32_t glyph = font->CharToGlyph('A');
  CCA_Path* plain = font->GetGlyphPath(glyph, 400, false);
  ASSERT_NE(nullptr, plain);
  EXPECT_EQ(plain, font->GetGlyphPath(glyph, 400, false));
  // Weight 400 without slant is the plain outline.
  std::unique_ptr<CCA_Path> fresh(Engine()->GetGlyphPath(font->GetFace(), glyph, 0, false));
  ASSERT_EQ(fresh->GetPointCount(), plain->GetPointCount());
  for (int i = 0; i < plain->GetPointCount(); ++i) EXPECT_EQ(fresh->GetPoint(i).x, plain->GetPoint(i).x);
  // Other arguments are other entries.
  CCA_Path* bold = font->GetGlyphPath(glyph, 700, false);
  CCA_Path* slanted = font->GetGlyphPath(glyph, 400, true);
  EXPECT_NE(plain, bold);
  EXPECT_NE(plain, slanted);
  EXPECT_NE(bold, slanted);
  // Another font on the same face shares the cache.
  std::unique_ptr<CCA_Font> twin = LoadFont(Font("plain.ttf"));
  EXPECT_EQ(bold, twin->GetGlyphPath(glyph, 700, false));
  // Three entries: weight 400, weight 700 and 400 slanted. The twin's request found an existing
  // one, and the path made directly by the engine is not in the cache.
  EXPECT_EQ(3, Manager()->FindFaceEntry(twin.get())->GetOutlineCount());
  // A glyph without an outline stays without one.
  EXPECT_EQ(nullptr, font->GetGlyphPath(999, 0, false));
  // Asked twice, so that the answer after a first failure is covered as well.
  EXPECT_EQ(nullptr, font->GetGlyphPath(999, 0, false));
}

TEST_F(FontObjectTest, MetricsThroughTheFont) {
  std::unique_ptr<CCA_Font> font = LoadFont(Font("em2048.ttf"));
  const uint32_t glyph = font->CharToGlyph('A');
  EXPECT_EQ(500, font->GetGlyphWidth(glyph));
  EXPECT_EQ(799, font->GetAscent());
  EXPECT_EQ(-200, font->GetDescent());
  EXPECT_EQ(CCA_Rect(99, 0, 500, 500), font->GetGlyphBBox(glyph));
  EXPECT_FALSE(font->IsBold());
  EXPECT_FALSE(font->IsItalic());
  EXPECT_EQ(0x4E2D, font->CharCodeToUnicode(0x4E2D));
  // The result has 16 bits: a code beyond them comes back as 0xFFFF, which is also what the low
  // half of 0x1FFFF is.
  EXPECT_EQ(0xFFFF, font->UnicodeToCharCode(0x1FFFF));
  std::unique_ptr<CCA_Font> bold = LoadFont(Font("bold.ttf"));
  EXPECT_TRUE(bold->IsBold());
}

// After failed loads the font object must still answer each getter, with zero, an empty value or
// null, instead of reaching for a face.
TEST_F(FontObjectTest, WithoutAFaceEverythingIsEmpty) {
  // The engine prints a message when it cannot open a face; capturing keeps it out of the test's
  // output.
  testing::internal::CaptureStdout();
  CCA_Font font;
  const std::string junk(300, 'j');
  EXPECT_FALSE(font.LoadFromMemory(Bytes(junk), static_cast<int>(junk.size())));
  EXPECT_FALSE(font.LoadFromMemory(nullptr, 10));
  EXPECT_FALSE(font.LoadFromStream(nullptr));
  testing::internal::GetCapturedStdout();
  // Data no face could be made of is not kept.
  EXPECT_EQ(0, Manager()->GetFileCount());
  EXPECT_EQ(nullptr, font.GetFace());
  EXPECT_TRUE(font.GetPostScriptName().IsEmpty());
  EXPECT_TRUE(font.GetFamilyName().IsEmpty());
  EXPECT_FALSE(font.IsBold());
  EXPECT_FALSE(font.IsItalic());
  EXPECT_EQ(CCA_Rect(), font.GetBBox());
  EXPECT_EQ(0, font.GetAscent());
  EXPECT_EQ(0, font.GetDescent());
  EXPECT_EQ(0, font.GetGlyphWidth(1));
  EXPECT_EQ(0, font.GetGlyphVertAdvance(1));
  EXPECT_EQ(CCA_Rect(), font.GetGlyphBBox(1));
  EXPECT_EQ(0u, font.CharToGlyph('A'));
  EXPECT_EQ(nullptr, font.GetGlyphPath(1, 0, false));
}

// A face taken straight from the engine has no entry in the manager, yet ReleaseFace accepts it;
// only null is refused.
TEST_F(FontObjectTest, TheManagerReleasesFacesNoEntryHolds) {
  const std::string plain = Font("plain.ttf");
  CA_FontFace face = Engine()->LoadFaceFromMemory(Bytes(plain), static_cast<int>(plain.size()), 0);
  ASSERT_NE(nullptr, face);
  EXPECT_EQ(nullptr, Manager()->FindFaceEntry(face));
  EXPECT_TRUE(Manager()->ReleaseFace(face));
  EXPECT_FALSE(Manager()->ReleaseFace(nullptr));
  // The cast picks the overload for fonts, since a bare nullptr would fit the one for faces too.
  EXPECT_EQ(nullptr, Manager()->FindFaceEntry(static_cast<CCA_Font*>(nullptr)));
}

// Loading into a font that already has a face must give up the old use first or last, but not keep
// it: one file remains, and name and width are those of the second.
TEST_F(FontObjectTest, ALoadReleasesTheFaceBefore) {
  CCA_Font font;
  const std::string plain = Font("plain.ttf"), other = Font("other.ttf");
  ASSERT_TRUE(font.LoadFromMemory(Bytes(plain), static_cast<int>(plain.size())));
  ASSERT_TRUE(font.LoadFromMemory(Bytes(other), static_cast<int>(other.size())));
  EXPECT_EQ(1, Manager()->GetFileCount());
  EXPECT_STREQ("Test Other", font.GetFamilyName().GetCStr());
  EXPECT_EQ(600, font.GetGlyphWidth(font.CharToGlyph('A')));
}

}  // namespace
