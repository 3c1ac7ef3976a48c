// File mappings backed by the page file (kernel32): CreateFileMapping with
// INVALID_HANDLE_VALUE, OpenFileMapping, MapViewOfFile, UnmapViewOfFile.
//
// A named mapping is shared by the processes of one user (a named shared
// segment, w32/shared_segment.h): zeroed when created, ERROR_ALREADY_EXISTS
// (183) when the name existed, and alive while any process holds a handle
// or a view. An unnamed one stays in the process. Mappings of files are not
// supported (ERROR_INVALID_PARAMETER).
#pragma once

#include <w32/types.h>

#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define PAGE_WRITECOPY 0x08u
#define PAGE_EXECUTE_READWRITE 0x40u

#define FILE_MAP_COPY 0x0001u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu

extern "C" {
W32API HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD sizeHigh,
                                 DWORD sizeLow, LPCSTR name);
W32API HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD sizeHigh,
                                 DWORD sizeLow, LPCWSTR name);
W32API HANDLE OpenFileMappingA(DWORD access, BOOL inherit, LPCSTR name);
W32API HANDLE OpenFileMappingW(DWORD access, BOOL inherit, LPCWSTR name);
// A view of `bytes` bytes (0: to the end) from the offset; null with
// ERROR_INVALID_PARAMETER past the end.
W32API LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
W32API BOOL UnmapViewOfFile(LPCVOID view);
}

#ifdef UNICODE
#define CreateFileMapping CreateFileMappingW
#define OpenFileMapping OpenFileMappingW
#else
#define CreateFileMapping CreateFileMappingA
#define OpenFileMapping OpenFileMappingA
#endif
