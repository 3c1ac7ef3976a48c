/*
 * Checks the Hive tree and its text form: lookups ignore case, deleting a key takes its subtree
 * along, and Serialise and Parse undo each other even for odd names and bytes. Each test builds
 * its own Hive, so no state passes between them. The last one feeds Parse damaged text and expects
 * no hive back.
 */
#include "reg/hive.h"

#include <gtest/gtest.h>

namespace w32::reg {
namespace {

TEST(Hive, KeysAreCreatedWithTheirParentsAndFoundWithoutCase) {
  Hive h;
  EXPECT_TRUE(h.CreateKey(L"Software\\Classes\\CLSID\\{A}"));
  EXPECT_TRUE(h.HasKey(L"software\\classes"));
  EXPECT_TRUE(h.HasKey(L"\\SOFTWARE\\Classes\\clsid\\{a}\\"));
  // False because the key is already there under another case: it was made as a parent of {A}
  // above.
  EXPECT_FALSE(h.CreateKey(L"software\\CLASSES"));
  EXPECT_EQ(h.Subkeys(L"Software"), std::vector<std::wstring>{L"Classes"});
}

TEST(Hive, ValuesReplaceByNameAndGoWithTheirTree) {
  Hive h;
  h.CreateKey(L"a\\b\\c");
  h.SetValue(L"a\\b", Value{L"Name", 4, {1, 0, 0, 0}});
  h.SetValue(L"a\\b", Value{L"NAME", 4, {2, 0, 0, 0}});
  ASSERT_NE(h.FindValue(L"A\\B", L"name"), nullptr);
  EXPECT_EQ(h.FindValue(L"a\\b", L"name")->data[0], 2);
  // Name and NAME are one value, so the second SetValue replaced the first and the count stays 1.
  EXPECT_EQ(h.FindKey(L"a\\b")->values.size(), 1u);
  EXPECT_TRUE(h.DeleteTree(L"a\\b"));
  EXPECT_FALSE(h.HasKey(L"a\\b\\c"));
  EXPECT_TRUE(h.HasKey(L"a"));
}

TEST(Hive, FileFormRoundTripsOddNamesAndBytes) {
  Hive h;
  h.CreateKey(L"Software\\键 with space%\\x");
  h.SetValue(L"Software\\键 with space%", Value{L"", 1, {'a', 0, 0, 0, 0, 0, 0, 0}});
  // A raw newline in a name would end its record in the line-based text, so it has to be escaped
  // on the way out.
  h.SetValue(L"Software\\键 with space%", Value{L"line\nbreak", 3, {0xFF, 0x00}});
  std::string text = h.Serialise();
  auto back = Hive::Parse(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Serialise(), text);
  const Value* v = back->FindValue(L"software\\键 WITH space%", L"line\nbreak");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->type, 3u);
  EXPECT_EQ(v->data, (std::vector<BYTE>{0xFF, 0x00}));
  EXPECT_TRUE(back->HasKey(L"Software\\键 with space%\\x"));
}

TEST(Hive, DamagedFilesAreRefused) {
  // In order: wrong version, value before a key, type not a number, half a byte, cut-off escape,
  // unknown record, type beyond 32 bits, data not hex.
  for (const char* text : {"W32REG 2\n", "W32REG 1\nV 1 a 00\n", "W32REG 1\nK a\nV x a 00\n",
                           "W32REG 1\nK a\nV 1 a 0\n", "W32REG 1\nK %4\n", "W32REG 1\nK a\nZ\n",
                           "W32REG 1\nK a\nV 99999999999 a 00\n", "W32REG 1\nK a\nV 1 a zz\n"})
    EXPECT_FALSE(Hive::Parse(text)) << text;
  // Text with no header at all still counts as an empty hive.
  EXPECT_TRUE(Hive::Parse(""));
  EXPECT_TRUE(Hive::Parse("W32REG 1\n"));
}

}  // namespace
}  // namespace w32::reg
