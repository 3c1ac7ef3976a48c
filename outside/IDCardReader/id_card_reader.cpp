// Stand-in for the ID card reader library: one call fills the person record
// and writes the holder's photo as a bitmap (README.md).
#include "id_card.h"
#include "script.h"

#include <w32/path.h>
#include <w32/unicode.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr char kScript[] = "IDCARDREADER_SCRIPT";

// The record: 189 UTF-16 units cut into fields at fixed places.
constexpr int kRecordUnits = 189;
constexpr standin::CardField kFields[] = {
    {"name", 0, 16, "张三"},          {"sex", 16, 2, "男"},
    {"nation", 18, 10, "汉"},         {"birth", 28, 10, "19900101"},
    {"address", 38, 36, "北京市东城区景山前街4号"},
    {"id", 74, 20, "11010119900101123X"},
    {"authority", 94, 16, "北京市公安局东城分局"},
    {"valid_from", 110, 10, "20200101"},
    {"valid_to", 120, 10, "20400101"},
    {"field10", 130, 2, ""},          {"field11", 132, 4, ""},
    {"field12", 136, 36, ""},         {"field13", 172, 17, ""},
};

// Results of this library.
constexpr int kBadArgument = 1;
constexpr int kPhotoNotWritten = 4;

int GetPersonMsgW(char16_t* record, const wchar_t* photoPath) {
  auto script = standin::Script::Load(kScript);
  std::string path = photoPath ? w32::WideToUtf8(photoPath) : "(null)";
  int result = static_cast<int>(script.Int("result", 0));
  if (!record || !photoPath) {
    result = kBadArgument;
  } else if (result == 0) {
    standin::FillCardFields(script, record, kRecordUnits, kFields, std::size(kFields));
    if (!standin::WriteIdPhoto(script, w32::ToHostPath(std::wstring_view(photoPath)))) result = kPhotoNotWritten;
  }
  standin::Journal(kScript, "GetPersonMsgW %s -> %d", path.c_str(), result);
  return result;
}

__attribute__((constructor)) void OnLoad() { standin::Journal(kScript, "load"); }
__attribute__((destructor)) void OnUnload() { standin::Journal(kScript, "unload"); }

}  // namespace

STANDIN_ENTRY(kScript, GetPersonMsgW, GetPersonMsgW);
