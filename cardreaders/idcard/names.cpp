/*
 * Turns the nationality and sex codes of an ID card record into GBK names in the spelling a given
 * library expects. The literals are UTF-8 and are converted on the way out; nationality names are
 * converted once into a shared table, while sex names are converted on each call.
 */
#include <idcard/names.h>

#include <w32/text.h>

#include <string>
#include <vector>

namespace idcard {

namespace {

// GB 3304, codes 01 to 56 in the standard's order, as the standard spells
// them.
const char* const kNations[56] = {
    "汉族",     "蒙古族",   "回族",     "藏族",     "维吾尔族", "苗族",     "彝族",     "壮族",
    "布依族",   "朝鲜族",   "满族",     "侗族",     "瑶族",     "白族",     "土家族",   "哈尼族",
    "哈萨克族", "傣族",     "黎族",     "傈僳族",   "佤族",     "畲族",     "高山族",   "拉祜族",
    "水族",     "东乡族",   "纳西族",   "景颇族",   "柯尔克孜族", "土族",   "达斡尔族", "仫佬族",
    "羌族",     "布朗族",   "撒拉族",   "毛南族",   "仡佬族",   "锡伯族",   "阿昌族",   "普米族",
    "塔吉克族", "怒族",     "乌孜别克族", "俄罗斯族", "鄂温克族", "德昂族", "保安族",   "裕固族",
    "京族",     "塔塔尔族", "独龙族",   "鄂伦春族", "赫哲族",   "门巴族",   "珞巴族",   "基诺族",
};

// Code page 65001 is UTF-8 and 936 is GBK; the text passes through wide characters between them.
std::string Gbk(const std::string& utf8) {
  return w32::WideToMultiByte(w32::MultiByteToWide(utf8, 65001), 936);
}

// The tables in GBK, built once.
struct Tables {
  std::vector<std::string> full, short_;
  std::string other, foreign, space;
  Tables() {
    const std::string suffix = "族";
    for (const char* n : kNations) {
      std::string s = n;
      full.push_back(Gbk(s));
      // The suffix is cut off in UTF-8, where it takes three bytes, before the conversion: the six
      // bytes of "汉族" leave the three of "汉".
      short_.push_back(Gbk(s.substr(0, s.size() - suffix.size())));
    }
    other = Gbk("其他");
    foreign = Gbk("外国血统中国籍人士");
    space = " ";
  }
};

const Tables& TheTables() {
  // A function-local static is built on the first call, and C++ makes that safe when several
  // threads arrive together.
  static const Tables tables;
  return tables;
}

}  // namespace

std::string NationName(int code, Spelling spelling) {
  const Tables& t = TheTables();
  bool listed = code >= 1 && code <= 56;
  // kSfz shares the short names with kTdla32. Codes 97 and 98 are unlisted here and give an empty
  // string, while kWel32 names them and gives one space for other unlisted codes.
  if (spelling != Spelling::kWel32) return listed ? t.short_[code - 1] : std::string();
  if (listed) return t.full[code - 1];
  if (code == 97) return t.other;
  if (code == 98) return t.foreign;
  return t.space;
}

std::string SexName(wchar_t code, Spelling spelling) {
  switch (spelling) {
    case Spelling::kTdla32:
      return Gbk(code == L'1' ? "男" : code == L'2' ? "女" : "其他");
    case Spelling::kSfz:
      return Gbk(code == L'1' ? "1#男" : code == L'2' ? "2#女" : "0#未知");
    case Spelling::kWel32:
      return Gbk(code == L'1' ? "男" : "女");
  }
  // Reached only when the value is none of the enumerators.
  return {};
}

}  // namespace idcard
