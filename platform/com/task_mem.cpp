// Task memory: CoTaskMemAlloc, CoTaskMemRealloc, CoTaskMemFree.
#include <w32/com/runtime.h>

#include <cstdlib>

extern "C" {

// A zero-byte request still gives a block, as on Windows.
LPVOID CoTaskMemAlloc(SIZE_T size) { return malloc(size ? size : 1); }

LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T size) { return realloc(block, size ? size : 1); }

void CoTaskMemFree(LPVOID block) { free(block); }

}  // extern "C"
