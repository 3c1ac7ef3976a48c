// Global memory (kernel32): GlobalAlloc, GlobalLock, GlobalUnlock,
// GlobalFree, GlobalSize.
//
// A fixed block's handle is the address of its bytes; a moveable block's
// handle is a separate value that GlobalLock turns into the address. The
// layer keeps every live block in a table, so a handle it never issued (or
// one already freed) is refused with ERROR_INVALID_HANDLE instead of being
// followed.
#pragma once

#include <w32/types.h>

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

extern "C" {
// Null (ERROR_NOT_ENOUGH_MEMORY) when the block cannot be had.
W32API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's address; null (ERROR_INVALID_HANDLE) for an unknown handle.
// Counts locks of moveable blocks.
W32API LPVOID GlobalLock(HGLOBAL block);
// TRUE while locks remain; FALSE when the count reached zero (last error
// NO_ERROR) or the block was not locked (ERROR_NOT_LOCKED).
W32API BOOL GlobalUnlock(HGLOBAL block);
// Null when freed; the handle back when it is unknown.
W32API HGLOBAL GlobalFree(HGLOBAL block);
// Bytes asked for at allocation; 0 for an unknown handle.
W32API SIZE_T GlobalSize(HGLOBAL block);
}
