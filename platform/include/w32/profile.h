// INI files read and written through the profile functions (kernel32).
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

// Sets `key` of `section` to `value`, adding the section (at the end of
// the file) or the key (after the section's last line) when missing, and
// creating the file. A null value drops the key, a null key the whole
// section. Other lines stay as they are, the file keeps its encoding (a new
// file is GBK), lines end in CR LF. FALSE for a null section or file, or a
// file that cannot be written.
W32API BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
W32API BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file);

}  // extern "C"

#ifdef UNICODE
#define GetPrivateProfileInt GetPrivateProfileIntW
#define GetPrivateProfileString GetPrivateProfileStringW
#define WritePrivateProfileString WritePrivateProfileStringW
#else
#define GetPrivateProfileInt GetPrivateProfileIntA
#define GetPrivateProfileString GetPrivateProfileStringA
#define WritePrivateProfileString WritePrivateProfileStringA
#endif
