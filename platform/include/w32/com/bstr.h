// BSTR: a wide string (wchar_t, 32-bit here) that carries its length in
// bytes in the 4 bytes before its first character and ends with a wide
// NUL that the length does not count. It may hold NULs of its own. BSTRs
// are allocated and freed only by this layer (one allocator per process).
#pragma once

#include <w32/types.h>

using OLECHAR = wchar_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;
using LPBSTR = BSTR*;

extern "C" {
W32API BSTR SysAllocString(const OLECHAR* text);
W32API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// `length` counts bytes; the text is copied as bytes when given.
W32API BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length);
W32API INT SysReAllocString(BSTR* target, const OLECHAR* text);
W32API INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);
W32API void SysFreeString(BSTR text);
W32API UINT SysStringLen(BSTR text);
W32API UINT SysStringByteLen(BSTR text);
}
