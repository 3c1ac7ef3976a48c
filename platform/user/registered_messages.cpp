// RegisterWindowMessageA/W: message numbers from 0xC000 up, one per name
// (names compare without case), the same for every caller of the process.
#include "user/ansi_text.h"

#include <w32/error.h>
#include <w32/user.h>

#include <cwctype>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Registered {
  std::mutex lock;
  std::vector<std::wstring> names;  // message 0xC000 + index
};

Registered& TheRegistered() {
  static Registered* r = new Registered();  // lives to process exit
  return *r;
}

std::wstring Folded(const wchar_t* s) {
  std::wstring out(s);
  for (auto& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

}  // namespace

extern "C" {

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring key = Folded(name);
  Registered& r = TheRegistered();
  std::lock_guard<std::mutex> lock(r.lock);
  for (size_t i = 0; i < r.names.size(); ++i)
    if (r.names[i] == key) return static_cast<UINT>(0xC000 + i);
  if (r.names.size() >= 0x4000) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  r.names.push_back(key);
  return static_cast<UINT>(0xC000 + r.names.size() - 1);
}

UINT RegisterWindowMessageA(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return RegisterWindowMessageW(w32::user::AnsiToWide(name).c_str());
}

}  // extern "C"
