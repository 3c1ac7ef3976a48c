// The page's device-name files and the control's version file, all in the
// module folder. The name files are GBK text, converted explicitly so that
// nothing changes the process-wide locale.
#include "device_names.h"
#include "file_helpers.h"
#include "module_state.h"
#include "scanner_log.h"

#include <w32/path.h>
#include <w32/text.h>

#include <fstream>

namespace velmora {
namespace {

const char kLogSource[] = "VelmoraScannerCtrl";
const size_t kShownNames = 5;

// pic.vm for cameras (1), scan.vm for scanners (2); empty for other types.
std::string NameFile(LONG type) {
  const wchar_t* file = type == 1 ? L"pic.vm" : type == 2 ? L"scan.vm" : nullptr;
  return file ? w32::ToHostPath(theApp.moduleFolder + file) : std::string();
}

void TrimLineEnd(std::string* line) {
  while (!line->empty() && (line->back() == '\r' || line->back() == '\n')) line->pop_back();
}

}  // namespace

std::vector<std::wstring> GetDevName(LONG type) {
  std::vector<std::wstring> names;
  std::string path = NameFile(type);
  std::ifstream in;
  if (!path.empty()) in.open(path, std::ios::binary);
  if (in.is_open()) {
    for (std::string line; names.size() < kShownNames && std::getline(in, line);) {
      TrimLineEnd(&line);
      names.push_back(w32::MultiByteToWide(line, CP_ACP));
    }
    while (names.size() < kShownNames) names.push_back(L"NULL");
  }
  VLOG("size is %d", static_cast<int>(names.size()));
  return names;
}

LONG SetDevName(LONG type, const std::vector<std::wstring>& names) {
  VLOG("enter VM_SetDevName");
  std::string path = NameFile(type);
  if (!path.empty()) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& name : names) out << w32::WideToMultiByte(name, CP_ACP) << "\r\n";
  }
  VLOG("flag is true, leave VM_SetDevName");
  return 0;
}

std::wstring GetVersion() {
  VLOG("enter VM_GetVersion");
  std::ifstream in(w32::ToHostPath(theApp.moduleFolder + L"version.vm"), std::ios::binary);
  std::string first, second;
  if (in && std::getline(in, first)) {
    TrimLineEnd(&first);
    VLOG("strText is:%s", first.c_str());
    if (std::getline(in, second)) {
      TrimLineEnd(&second);
      VLOG("strText is:%s", second.c_str());
    }
  }
  VLOG("size is %d", 1);
  return w32::MultiByteToWide(second, CP_ACP);
}

}  // namespace velmora
