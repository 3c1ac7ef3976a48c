/*
 * Sends allocations through a table of function pointers kept in one global, or straight to the
 * same default functions while that global is null.
 */
#include "base/ca_memory.h"

#include <cstdlib>
#include <new>

namespace {

CA_MemoryManager* g_manager = nullptr;

// A zero size is raised to one byte, so a null result means failure and not an empty request.
void* DefaultAlloc(CA_MemoryManager*, size_t size) { return std::malloc(size ? size : 1); }
void* DefaultRealloc(CA_MemoryManager*, void* p, size_t size) {
  return std::realloc(p, size ? size : 1);
}
void DefaultFree(CA_MemoryManager*, void* p) { std::free(p); }

}  // namespace

void CA_InitMemoryManager() {
  // Calls are not counted: a repeated call keeps the manager, and a single release ends it.
  if (g_manager) return;
  g_manager = new (std::nothrow) CA_MemoryManager{DefaultAlloc, DefaultRealloc, DefaultFree};
}

void CA_ReleaseMemoryManager() {
  delete g_manager;
  g_manager = nullptr;
}

CA_MemoryManager* CA_GetMemoryManager() { return g_manager; }

void* CA_Alloc(size_t size) {
  return g_manager ? g_manager->Alloc(g_manager, size) : DefaultAlloc(nullptr, size);
}

void* CA_Realloc(void* p, size_t size) {
  return g_manager ? g_manager->Realloc(g_manager, p, size) : DefaultRealloc(nullptr, p, size);
}

void CA_Free(void* p) {
  if (!p) return;
  if (g_manager)
    g_manager->Free(g_manager, p);
  else
    DefaultFree(nullptr, p);
}

bool CA_CheckedSize(size_t count, size_t elemSize, size_t extra, size_t limit, size_t* out) {
  size_t bytes;
  // Six UTF-16 units with a 12-byte header give 6 * 2 + 12 = 24. On failure *out is left
  // unwritten.
  if (__builtin_mul_overflow(count, elemSize, &bytes)) return false;
  if (__builtin_add_overflow(bytes, extra, &bytes)) return false;
  if (bytes > limit) return false;
  *out = bytes;
  return true;
}
