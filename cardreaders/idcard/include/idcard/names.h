// The code tables of the record: nationalities (GB 3304, with 97 and 98 as
// two extra codes) and sex (GB/T 2261.1), as each library spells them. All
// names are GBK byte strings.
#pragma once

#include <string>

namespace idcard {

enum class Spelling {
  kTdla32,  // "汉" (no final "族"); empty outside 01-56; sex "男", "女", "其他"
  kSfz,     // sex "1#男", "2#女", "0#未知" (ICC_Reader_GetSFZInfo)
  kWel32,   // "汉族"; 97 "其他", 98 "外国血统中国籍人士", else " "; sex other "女"
};

// NationNameTable: the name of nationality `code`.
std::string NationName(int code, Spelling spelling);
// SexNameTable: the name of sex code `code` (a character of the field).
std::string SexName(wchar_t code, Spelling spelling);

}  // namespace idcard
