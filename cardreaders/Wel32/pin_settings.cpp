/*
 * Reads the PIN pad's key and account number from the ini file, passing each through a stack
 * buffer that is wiped after use, while the returned struct wipes its strings when it goes.
 */
#include "pin_settings.h"

#include <w32/module.h>
#include <w32/profile.h>

#include <openssl/crypto.h>

namespace wel32 {

namespace {

std::string Setting(const std::wstring& file, const wchar_t* key) {
  wchar_t value[128] = {0};
  DWORD n = GetPrivateProfileStringW(L"PinPad", key, L"", value, 128, file.c_str());
  std::string out;
  // Characters from 0x80 up are dropped, so the result can be shorter than n.
  for (DWORD i = 0; i < n; ++i)
    if (value[i] < 0x80) out.push_back(static_cast<char>(value[i]));
  OPENSSL_cleanse(value, sizeof value);
  return out;
}

}  // namespace

PinSettings::~PinSettings() {
  if (!pinBlockKey.empty()) OPENSSL_cleanse(&pinBlockKey[0], pinBlockKey.size());
  if (!accountNumber.empty()) OPENSSL_cleanse(&accountNumber[0], accountNumber.size());
}

PinSettings ReadPinSettings() {
  // Only its address matters: it lies inside this module and so leads to the library's folder, not
  // the host program's.
  static const char anchor = 0;
  std::wstring file = w32::ModuleFolderOf(&anchor) + L"Wel32.ini";
  PinSettings s;
  s.pinBlockKey = Setting(file, L"PinBlockKey");
  s.accountNumber = Setting(file, L"AccountNumber");
  return s;
}

}  // namespace wel32
