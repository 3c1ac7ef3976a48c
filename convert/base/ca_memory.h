// The converter library's allocator. Every block of the base library
// (string blocks, containers, stream buffers, zip data) is taken and
// returned through CA_Alloc / CA_Realloc / CA_Free; a block taken here is
// never released with any other function.
//
// The global manager exists from CCA_Context::Create to the end of
// CCA_Context::Destroy. Outside that time the functions fall back to the C
// runtime's allocator, which is what the manager itself uses, so a block
// stays releasable whichever side of the context's life it was taken on.
#pragma once

#include <cstddef>

struct CA_MemoryManager {
  void* (*Alloc)(CA_MemoryManager* mgr, size_t size);
  void* (*Realloc)(CA_MemoryManager* mgr, void* p, size_t size);
  void (*Free)(CA_MemoryManager* mgr, void* p);
};

// Makes the global manager over malloc, realloc and free.
void CA_InitMemoryManager();
// Frees the global manager and clears it.
void CA_ReleaseMemoryManager();
// The global manager, or null outside a context.
CA_MemoryManager* CA_GetMemoryManager();

void* CA_Alloc(size_t size);
void* CA_Realloc(void* p, size_t size);
void CA_Free(void* p);

// count * elemSize + extra, or false when that does not fit in size_t or
// exceeds `limit`. Sizes that come from files go through it before any
// allocation.
bool CA_CheckedSize(size_t count, size_t elemSize, size_t extra, size_t limit, size_t* out);
