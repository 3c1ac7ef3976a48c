// Stand-in for the outside ID card reader library that the ID-card
// interface loads: scripted card presence, the card's fields as UTF-16
// text and the holder's photo (README.md).
#include "id_card.h"
#include "script.h"

#include <w32/path.h>

#include <iterator>
#include <string>

namespace {

constexpr char kScript[] = "YUIDCARD_RFID_SCRIPT";

// The field buffer: 386 UTF-16 units, each field a terminated text.
constexpr size_t kFieldUnits = 386;
// Each field starts where the one before ends: 0 + 30 = 30, 30 + 4 = 34, and so on to 222 + 16 =
// 238, within the 386 units. Changing a length means moving every later start.
constexpr standin::CardField kFields[] = {
    {"name", 0, 30, "张三"},
    {"sex", 30, 4, "男"},
    {"nation", 34, 20, "汉"},
    {"birth", 54, 16, "19900101"},
    {"address", 70, 70, "北京市东城区景山前街4号"},
    {"id", 140, 36, "11010119900101123X"},
    {"authority", 176, 30, "北京市公安局东城分局"},
    {"valid_from", 206, 16, "20200101"},
    {"valid_to", 222, 16, "20400101"},
};

// The answer of DetectIDCard when the script gives none of its own.
constexpr int kCardPresent = 159;
constexpr int kBadArgument = 1;
constexpr int kPhotoNotWritten = 4;

// The script is loaded on each call instead of being held between calls; the entries here share no
// state.
int DoOpenUSBPort() {
  int result = static_cast<int>(standin::Script::Load(kScript).Int("open", 0));
  standin::Journal(kScript, "OpenUSBPort -> %d", result);
  return result;
}

int DoCloseUSBPort() {
  standin::Journal(kScript, "CloseUSBPort -> 0");
  return 0;
}

int DoDetectIDCard() {
  int result = static_cast<int>(standin::Script::Load(kScript).Int("detect", kCardPresent));
  standin::Journal(kScript, "DetectIDCard -> %d", result);
  return result;
}

// A null argument outranks the scripted result. With a scripted 7 and valid arguments the answer
// is 7, and neither the buffer nor the photo is written; with a null photo path it is 1.
int DoReadIDCard(char16_t* fields, const char* photoPath) {
  standin::Script script = standin::Script::Load(kScript);
  int result = static_cast<int>(script.Int("read", 0));
  if (!fields || !photoPath) {
    result = kBadArgument;
  } else if (result == 0) {
    standin::FillCardFields(script, fields, kFieldUnits, kFields, std::size(kFields));
    // The fields are filled before the photo is tried, so an answer of 4 still comes with the
    // card's text in the buffer.
    if (!standin::WriteIdPhoto(script, w32::ToHostPath(photoPath))) result = kPhotoNotWritten;
  }
  standin::Journal(kScript, "ReadIDCard %s -> %d", photoPath ? photoPath : "(null)", result);
  return result;
}

// These attributes make the loader run the two functions when the library is loaded and unloaded.
__attribute__((constructor)) void OnLoad() { standin::Journal(kScript, "load"); }
__attribute__((destructor)) void OnUnload() { standin::Journal(kScript, "unload"); }

}  // namespace

STANDIN_ENTRY(kScript, OpenUSBPort, DoOpenUSBPort);
STANDIN_ENTRY(kScript, CloseUSBPort, DoCloseUSBPort);
STANDIN_ENTRY(kScript, DetectIDCard, DoDetectIDCard);
STANDIN_ENTRY(kScript, ReadIDCard, DoReadIDCard);
