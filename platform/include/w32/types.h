// Windows-shaped base types of the platform layer.
//
// Widths follow Windows, not the C types of this platform: DWORD, LONG and
// BOOL are 32-bit everywhere; handles and message parameters are
// pointer-sized. Calling-convention keywords are empty on Linux.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cwchar>

// Keeps a symbol in the shared library's export table even when the library is built with hidden
// visibility as its default.
#define W32_EXPORT __attribute__((visibility("default")))
#define W32API W32_EXPORT

#ifndef WINAPI
#define WINAPI
#define CALLBACK
#define APIENTRY
#define STDMETHODCALLTYPE
#define __stdcall
#define __cdecl
#endif

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using INT = int32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using DWORD64 = uint64_t;
using BOOL = int32_t;
using BOOLEAN = uint8_t;
using CHAR = char;
using UCHAR = unsigned char;
using WCHAR = wchar_t;
using FLOAT = float;
using HRESULT = int32_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using SIZE_T = size_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = uint16_t;
using LCID = uint32_t;

using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPBOOL = BOOL*;
using PVOID = void*;

// Handles are opaque pointer-sized values issued by the layer's tables as
// small positive numbers, so code that passes them through an int works.
using HANDLE = void*;
// Gives each handle kind its own struct, so passing an HDC where an HWND is expected fails to
// compile. W32_DECLARE_HANDLE(HWND) yields struct HWND__ and HWND as a pointer to it. The struct
// is a tag for the type checker; the pointer holds a table number and must not be dereferenced.
#define W32_DECLARE_HANDLE(name) \
  struct name##__ { int unused; }; \
  using name = name##__*
W32_DECLARE_HANDLE(HWND);
W32_DECLARE_HANDLE(HINSTANCE);
W32_DECLARE_HANDLE(HDC);
W32_DECLARE_HANDLE(HGDIOBJ_);
W32_DECLARE_HANDLE(HBITMAP);
W32_DECLARE_HANDLE(HBRUSH);
W32_DECLARE_HANDLE(HPEN);
W32_DECLARE_HANDLE(HFONT);
W32_DECLARE_HANDLE(HRGN);
W32_DECLARE_HANDLE(HICON);
W32_DECLARE_HANDLE(HMENU);
W32_DECLARE_HANDLE(HHOOK);
W32_DECLARE_HANDLE(HKEY);
W32_DECLARE_HANDLE(HGLOBAL_);
using HMODULE = HINSTANCE;
using HCURSOR = HICON;
using HGDIOBJ = void*;
using HGLOBAL = void*;
using HLOCAL = void*;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu
// All bits set, not null, so a test against nullptr does not catch it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
// Each half is cut to 16 bits first, so a negative low half cannot spill into the high one:
// MAKELONG(-1, 2) is 0x0002FFFF. The high half is widened to DWORD before the shift to keep the
// arithmetic unsigned.
#define MAKELONG(a, b) \
  (static_cast<LONG>((static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
#define MAKEWORD(a, b) \
  (static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))

// Right and bottom lie just outside the rectangle, so width is right - left: 10 to 30 covers 20
// pixels.
struct RECT {
  LONG left, top, right, bottom;
};
struct POINT {
  LONG x, y;
};
struct SIZE {
  LONG cx, cy;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;

struct SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
// A count of 100-nanosecond steps since 1601, split in two. The struct is aligned to 4 bytes, so
// join the halves by shifting instead of casting its address to a 64-bit pointer.
struct FILETIME {
  DWORD dwLowDateTime, dwHighDateTime;
};
struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
// The halves overlay QuadPart in little-endian order. The sign lives in HighPart: -1 reads as
// LowPart 0xFFFFFFFF and HighPart -1.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};

// Stops the build if an alias drifts from the widths that records and message packing rely on.
static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(BOOL) == 4, "Windows widths");
static_assert(sizeof(HANDLE) == sizeof(void*) && sizeof(WPARAM) == sizeof(void*), "pointer-sized");
static_assert(sizeof(RECT) == 16 && sizeof(SYSTEMTIME) == 16, "fixed layouts");
