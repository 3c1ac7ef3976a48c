// The code tables as each library spells them.
#include <idcard/names.h>

#include <w32/text.h>

#include <gtest/gtest.h>

namespace {

using idcard::Spelling;

// The expected names are written in UTF-8 and converted the same way as the library's own tables,
// so the comparisons are made on GBK bytes.
std::string Gbk(const char* utf8) { return w32::WideToMultiByte(w32::MultiByteToWide(utf8, 65001), 936); }

// The rows take both ends of the list, 1 and 56, and the codes just outside it, 0 and 57. Codes 97
// and 98 must have a name in one spelling only.
TEST(NationNameTable, EachSpellingAndTheCodesOutsideTheStandard) {
  struct Case {
    int code;
    const char* tdla32;
    const char* wel32;
  } cases[] = {
      {1, "汉", "汉族"},          {2, "蒙古", "蒙古族"},        {29, "柯尔克孜", "柯尔克孜族"},
      {43, "乌孜别克", "乌孜别克族"}, {56, "基诺", "基诺族"}, {97, "", "其他"},
      {98, "", "外国血统中国籍人士"}, {57, "", " "},             {0, "", " "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(idcard::NationName(c.code, Spelling::kTdla32), Gbk(c.tdla32)) << c.code;
    EXPECT_EQ(idcard::NationName(c.code, Spelling::kWel32), Gbk(c.wel32)) << c.code;
  }
  // GBK uses two bytes for each of these characters: four make 8 bytes, and nine make 18.
  EXPECT_EQ(idcard::NationName(43, Spelling::kTdla32).size(), 8u);
  EXPECT_EQ(idcard::NationName(98, Spelling::kWel32).size(), 18u);
  // Every standard name is GBK text ending in the two bytes of "族".
  for (int code = 1; code <= 56; ++code) {
    std::string full = idcard::NationName(code, Spelling::kWel32);
    EXPECT_EQ(full, idcard::NationName(code, Spelling::kTdla32) + Gbk("族")) << code;
  }
}

// Codes 0 and 9 both take the fallback branch, which differs in each spelling: "其他", "0#未知" and
// "女".
TEST(SexNameTable, EachSpelling) {
  struct Case {
    wchar_t code;
    const char *tdla32, *sfz, *wel32;
  } cases[] = {{L'1', "男", "1#男", "男"}, {L'2', "女", "2#女", "女"}, {L'9', "其他", "0#未知", "女"}, {L'0', "其他", "0#未知", "女"}};
  for (const auto& c : cases) {
    EXPECT_EQ(idcard::SexName(c.code, Spelling::kTdla32), Gbk(c.tdla32));
    EXPECT_EQ(idcard::SexName(c.code, Spelling::kSfz), Gbk(c.sfz));
    EXPECT_EQ(idcard::SexName(c.code, Spelling::kWel32), Gbk(c.wel32));
  }
}

}  // namespace
