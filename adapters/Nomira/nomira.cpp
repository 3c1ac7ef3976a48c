// The exports of the ID-card interface over the reader library in the
// CardRFID folder beside it, loaded when this library is.
#include "Nomira.h"

#include "card_fields.h"
#include "vendor_library.h"

#include <w32/fs.h>
#include <w32/sync.h>

#include <cstring>
#include <string>

namespace {

using ReadFn = int(char16_t*, const char*);
using PlainFn = int();

constexpr int kCardPresent = 159;
constexpr int kNoRecord = -1;

// The reader library, loaded from CardRFID beside this library when it is
// loaded and freed (the loader's destructor) when it is unloaded.
adapters::VendorLibrary& Reader() {
  static adapters::VendorLibrary library;
  return library;
}

__attribute__((constructor)) void StartNomira() {
  std::string folder = adapters::VendorLibrary::ModuleDirectory(reinterpret_cast<const void*>(&StartNomira));
  Reader().Load(folder + "\\CardRFID\\YuIDCard_RFID.dll");
}

// The documents folder + "\" + the tick count + ".bmp": two reads within
// one tick share the name.
std::string PhotoPath() {
  char documents[MAX_PATH] = {};
  SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, documents);
  return std::string(documents) + "\\" + std::to_string(GetTickCount()) + ".bmp";
}

int Stub() { return 0; }

}  // namespace

extern "C" {

int OpenDevice() { return Reader().Call<PlainFn>("OpenUSBPort"); }

int CloseDevice() {
  Reader().Call<PlainFn>("CloseUSBPort");
  return 0;
}

int DetectIDCard() {
  int answer = Reader().Call<PlainFn>("DetectIDCard");
  return answer == kCardPresent ? 0 : answer;
}

int GetIDCardInfo(IDCardInfo* info) {
  if (!info) return kNoRecord;
  ReadFn* read = Reader().Proc<ReadFn>("ReadIDCard");
  if (!read) return NOMIRA_MISSING;
  std::string photo = PhotoPath();
  char16_t fields[nomira::kFieldUnits] = {};
  int result = read(fields, photo.c_str());
  nomira::PlaceFields(fields, nomira::kFieldUnits, info);
  if (result == 0) std::memcpy(info->photoPath, photo.data(), std::min(photo.size(), sizeof info->photoPath));
  return result;
}

int PowerOn() { return Stub(); }
int PowerOff() { return Stub(); }
int SendApdu() { return Stub(); }

}  // extern "C"
