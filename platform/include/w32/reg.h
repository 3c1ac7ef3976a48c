// The registry (advapi32): keys and values kept as files under $W32_ROOT,
// so that every process of the machine sees every change.
//
//   $W32_ROOT/registry/HKLM.reg and HKCU.reg hold one hive each. A change
//   rewrites its hive whole under the hive's file lock; every read takes the
//   lock shared and reads the file again.
//   HKEY_CLASSES_ROOT merges HKCU\Software\Classes over
//   HKLM\Software\Classes; it writes into HKCU when the key is there, else
//   into HKLM.
//   Value types: REG_SZ, REG_EXPAND_SZ, REG_DWORD and REG_BINARY (others
//   are kept as bytes). Strings are wchar_t with their NUL.
//
// Key and value names compare without case. Results are Win32 error codes.
#pragma once

#include <w32/com/bstr.h>
#include <w32/com/guid.h>
#include <w32/hresult.h>
#include <w32/types.h>

#include <string>
#include <string_view>
#include <vector>

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u

#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

using REGSAM = DWORD;
using PHKEY = HKEY*;
using LSTATUS = LONG;

extern "C" {
W32API LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR className,
                               DWORD options, REGSAM access, void* security, PHKEY result,
                               LPDWORD disposition);
W32API LSTATUS RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result);
W32API LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access,
                             PHKEY result);
W32API LSTATUS RegCloseKey(HKEY key);
W32API LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type,
                              const BYTE* data, DWORD size);
// `size` in and out counts bytes; a null `data` asks for the size.
// ERROR_MORE_DATA when the buffer is too small.
W32API LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type,
                                LPBYTE data, LPDWORD size);
W32API LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name);
// Deletes a key that has no subkeys.
W32API LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// Deletes `subKey` (or, when null, everything under `key`) with its subkeys.
W32API LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey);
W32API LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars,
                             LPDWORD reserved, LPWSTR className, LPDWORD classChars,
                             void* lastWrite);

// The class id that HKCR\<progId>\CLSID names; CO_E_CLASSSTRING when the
// ProgID is not registered or its entry is not a class id.
W32API HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid);
}

namespace w32 {
namespace reg {

// Conveniences over the calls above for whole strings and DWORDs.
W32API LSTATUS SetString(HKEY root, std::wstring_view path, std::wstring_view name,
                         std::wstring_view value);
W32API LSTATUS SetDword(HKEY root, std::wstring_view path, std::wstring_view name, DWORD value);
W32API bool GetString(HKEY root, std::wstring_view path, std::wstring_view name,
                      std::wstring* value);
W32API bool GetDword(HKEY root, std::wstring_view path, std::wstring_view name, DWORD* value);
W32API bool KeyExists(HKEY root, std::wstring_view path);

}  // namespace reg
}  // namespace w32
