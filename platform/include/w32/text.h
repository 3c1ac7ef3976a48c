// Code page conversions (kernel32): MultiByteToWideChar, WideCharToMultiByte.
//
// The ANSI and OEM code pages are GBK (936); 65001 is UTF-8; any other page
// that iconv knows as "CPnnn" (1252, 950, 932 ...) or by a fixed name (20127
// ASCII, 28591.. ISO-8859-n, 54936 GB18030) converts through iconv. Wide text
// is wchar_t (UTF-32 on Linux).
#pragma once

#include <w32/types.h>

#include <string>
#include <string_view>

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_MACCP 2u
#define CP_THREAD_ACP 3u
#define CP_SYMBOL 42u
#define CP_UTF7 65000u
#define CP_UTF8 65001u

#define MB_PRECOMPOSED 0x00000001u
#define MB_COMPOSITE 0x00000002u
#define MB_USEGLYPHCHARS 0x00000004u
#define MB_ERR_INVALID_CHARS 0x00000008u

#define WC_DISCARDNS 0x00000010u
#define WC_SEPCHARS 0x00000020u
#define WC_DEFAULTCHAR 0x00000040u
#define WC_ERR_INVALID_CHARS 0x00000080u
#define WC_COMPOSITECHECK 0x00000200u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

extern "C" {
W32API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst,
                               int dstChars);
W32API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst,
                               int dstBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar);
W32API UINT GetACP();
W32API UINT GetOEMCP();
W32API BOOL IsValidCodePage(UINT codePage);
}

namespace w32 {

// The code page that a Windows code page argument means here: CP_ACP,
// CP_OEMCP, CP_THREAD_ACP and 0xFFFFFFFF (-1) all mean 936.
W32API UINT ResolveCodePage(UINT codePage);

// Whole-string helpers over the two exports, for layer and component code.
// Malformed input becomes U+FFFD; characters the page lacks become its
// default character ('?'), and `lossy` (when given) says whether that
// happened.
W32API std::wstring MultiByteToWide(std::string_view text, UINT codePage = CP_ACP);
W32API std::string WideToMultiByte(std::wstring_view text, UINT codePage = CP_ACP,
                                   bool* lossy = nullptr);

}  // namespace w32
