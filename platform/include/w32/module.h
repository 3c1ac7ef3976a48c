// The loader (kernel32): LoadLibrary, GetProcAddress, FreeLibrary,
// GetModuleHandle, GetModuleFileName.
//
// Names: "Name.dll" (any extension) is the file libName.so (or Name.so),
// matched without case. A name with a full path is looked for in that
// folder only. A bare or relative name is looked for in the folder of the
// library that calls LoadLibrary, then the main program's folder, then each
// folder of $W32_DLL_PATH (colon-separated); never in the current folder.
// Windows system libraries (kernel32, user32, gdi32, advapi32, ole32,
// oleaut32, shell32, shlwapi, ws2_32, winhttp, wininet, winmm, version ...)
// are this layer itself, so GetProcAddress finds its exports.
//
// Lookups: by name, with a trailing stdcall decoration "@N" ignored; by
// ordinal through the table a library exports with W32_ORDINAL_TABLE. Only
// the module's own symbols are found, never those of its dependencies.
// FreeLibrary counts loads as Windows does and unloads at zero.
//
// Module paths handed back are in Windows form with Windows module names:
// /opt/kit/libvistrel.so reads "Z:\opt\kit\vistrel.dll".
#pragma once

#include <w32/types.h>

#include <string>

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u
#define LOAD_IGNORE_CODE_AUTHZ_LEVEL 0x00000010u
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020u
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040u
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100u
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR 0x00000200u
#define LOAD_LIBRARY_SEARCH_USER_DIRS 0x00000400u
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800u
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000u

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001u
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004u

// Casts from void (*)() to any function type draw no -Wcast-function-type
// warning, so library code keeps its (Fn)GetProcAddress(...) casts clean.
using FARPROC = void (*)();

extern "C" {
W32API HMODULE LoadLibraryA(LPCSTR name);
W32API HMODULE LoadLibraryW(LPCWSTR name);
W32API HMODULE LoadLibraryExA(LPCSTR name, HANDLE reserved, DWORD flags);
W32API HMODULE LoadLibraryExW(LPCWSTR name, HANDLE reserved, DWORD flags);
W32API FARPROC GetProcAddress(HMODULE module, LPCSTR name);
W32API BOOL FreeLibrary(HMODULE module);
W32API HMODULE GetModuleHandleA(LPCSTR name);
W32API HMODULE GetModuleHandleW(LPCWSTR name);
W32API BOOL GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* module);
W32API BOOL GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module);
W32API DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
W32API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
W32API BOOL DisableThreadLibraryCalls(HMODULE module);
}

#ifndef MAKEINTRESOURCEA
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#endif

namespace w32 {

// One entry of a library's ordinal table.
struct OrdinalEntry {
  WORD ordinal;
  const char* name;
};

// The module that holds `address` (a function or data of it); null when
// none does. The load count is not changed.
W32API HMODULE ModuleFromAddress(const void* address);
// Windows form of the path of the module that holds `address`
// ("Z:\opt\kit\vistrel.dll"), and of its folder with a trailing '\'.
W32API std::wstring ModulePathOf(const void* address);
W32API std::wstring ModuleFolderOf(const void* address);
// The loader's own message for the last failed LoadLibrary on this thread.
W32API std::string LastLoaderMessage();

}  // namespace w32

// LoadLibrary as library code writes it: the calling library is told by an
// anchor inside it, so that a call in tail position ("return
// LoadLibraryW(name);"), whose return address lies in the caller's caller,
// still searches the right folder. The exported functions themselves (found
// through GetProcAddress or called through a pointer) go by their return
// address. The macros expand to global names, so "::LoadLibraryW(x)" works.
extern "C" {
W32API HMODULE w32_LoadLibraryFromA(LPCSTR name, DWORD flags, const void* caller);
W32API HMODULE w32_LoadLibraryFromW(LPCWSTR name, DWORD flags, const void* caller);
}

// Internal linkage: every translation unit, so every library, has its own.
static inline const void* w32_module_anchor() {
  static const char anchor = 0;
  return &anchor;
}

#ifndef W32_LOADER_IMPLEMENTATION
#define LoadLibraryA(name) w32_LoadLibraryFromA((name), 0, w32_module_anchor())
#define LoadLibraryW(name) w32_LoadLibraryFromW((name), 0, w32_module_anchor())
#define LoadLibraryExA(name, file, flags) w32_LoadLibraryFromA((name), ((void)(file), (flags)), w32_module_anchor())
#define LoadLibraryExW(name, file, flags) w32_LoadLibraryFromW((name), ((void)(file), (flags)), w32_module_anchor())
#endif

// Exports a library's ordinal table:
//   W32_ORDINAL_TABLE({1, "ImagetoOfd"}, {2, "OfdtoImage"}, {3, "PdftoOfd"})
// GetProcAddress(module, MAKEINTRESOURCEA(2)) then finds OfdtoImage.
#define W32_ORDINAL_TABLE(...)                                      \
  extern "C" W32_EXPORT const w32::OrdinalEntry w32_ordinal_table[]; \
  const w32::OrdinalEntry w32_ordinal_table[] = {__VA_ARGS__, {0, nullptr}}

#ifdef UNICODE
#define LoadLibrary LoadLibraryW
#define LoadLibraryEx LoadLibraryExW
#define GetModuleHandle GetModuleHandleW
#define GetModuleHandleEx GetModuleHandleExW
#define GetModuleFileName GetModuleFileNameW
#else
#define LoadLibrary LoadLibraryA
#define LoadLibraryEx LoadLibraryExA
#define GetModuleHandle GetModuleHandleA
#define GetModuleHandleEx GetModuleHandleExA
#define GetModuleFileName GetModuleFileNameA
#endif
