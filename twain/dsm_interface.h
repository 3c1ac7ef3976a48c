// The data source manager as this library reaches it: loading it, the one
// call layer every triplet goes through, and the four memory operations
// (the manager's own when it offers them, global memory otherwise).
#pragma once

#include "twain_types.h"

#include <w32/types.h>

namespace velmora {

extern HMODULE g_dsmLibrary;
extern DSMENTRYPROC g_dsmEntry;
extern TW_ENTRYPOINT g_dsmEntryPoints;

// Loads the manager from `path` (a full path); succeeds at once when one is
// loaded already.
bool LoadDSMLib(const char* path);
void FreeDSMLib();
// Never loads anything: before a manager is loaded every call fails.
TW_UINT16 callDSM(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                  TW_MEMREF data);

TW_HANDLE DSM_Alloc(TW_UINT32 size);
void DSM_Free(TW_HANDLE memory);
TW_MEMREF DSM_LockMemory(TW_HANDLE memory);
void DSM_UnlockMemory(TW_HANDLE memory);
// Size of a block when the memory layer knows it, else 0.
size_t DSM_MemorySize(TW_HANDLE memory);

}  // namespace velmora
