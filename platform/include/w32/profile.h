// INI files read through the profile functions (kernel32).
//
// Section and key names match without case; a line starting with ';' is a
// comment; blanks around names and values are dropped, and a value in
// matching double or single quotes loses them. Files are UTF-16 (with a
// byte order mark), UTF-8 with its mark, or else in the ANSI code page
// (GBK). A file name without a folder lives in the Windows folder
// (C:\Windows). The "A" forms take and give GBK text; their file name is
// UTF-8, as every 8-bit path.
#pragma once

#include <w32/types.h>

extern "C" {

// The value of `key` in `section` as an integer: its leading digits (after
// an optional sign; 0 when there are none); `defaultValue` when the file,
// section or key is missing or the value is empty.
W32API UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file);
W32API UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file);

// The value of `key` in `section` into `buffer` (`size` characters,
// terminator included), else `defaultValue` (null: empty) without its
// trailing blanks. A null section lists the section names, a null key the
// keys of the section, each terminated, the list ending in a second
// terminator. Returns the characters copied without the terminator; a
// value cut to fit gives size - 1, a cut list size - 2.
W32API DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                                      DWORD size, LPCSTR file);
W32API DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                                      DWORD size, LPCWSTR file);

}  // extern "C"

#ifdef UNICODE
#define GetPrivateProfileInt GetPrivateProfileIntW
#define GetPrivateProfileString GetPrivateProfileStringW
#else
#define GetPrivateProfileInt GetPrivateProfileIntA
#define GetPrivateProfileString GetPrivateProfileStringA
#endif
