// Global memory blocks. Every live block sits in one table keyed by its
// handle, so lock, unlock, size and free check the handle before use.
#include <w32/error.h>
#include <w32/memory.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158L
#endif

namespace {

struct Block {
  void* bytes;
  // The byte count the caller asked for, which GlobalSize reports. A zero-byte block has one byte
  // behind it but still reports 0.
  SIZE_T size;
  bool moveable;
  unsigned locks;
};

struct Table {
  // Guards both the map and nextMoveable, since picking a free number and entering it must be one
  // step.
  std::mutex lock;
  std::unordered_map<uintptr_t, Block> blocks;
  // Moveable handles are numbers of their own, never addresses.
  uintptr_t nextMoveable = 0x10000;
};

Table& Blocks() {
  static Table* table = new Table;  // outlives every static destructor
  return *table;
}

uintptr_t Key(HGLOBAL h) { return reinterpret_cast<uintptr_t>(h); }

}  // namespace

extern "C" {

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  // A zero-byte block still gets a distinct address.
  void* bytesPtr = (flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1)
                                           : std::malloc(bytes ? bytes : 1);
  if (!bytesPtr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  bool moveable = (flags & GMEM_MOVEABLE) != 0;
  Table& t = Blocks();
  std::lock_guard<std::mutex> guard(t.lock);
  uintptr_t handle;
  if (moveable) {
    // The counter can wrap, so it restarts at 0x10000 and skips numbers still in the table. The
    // first moveable block gets 0x10008.
    do {
      t.nextMoveable += 8;
      if (t.nextMoveable < 0x10000) t.nextMoveable = 0x10000;
    } while (t.blocks.count(t.nextMoveable));
    handle = t.nextMoveable;
  } else {
    // A fixed block's handle is its address, so callers may use it as a pointer without locking.
    handle = reinterpret_cast<uintptr_t>(bytesPtr);
  }
  t.blocks[handle] = Block{bytesPtr, bytes, moveable, 0};
  return reinterpret_cast<HGLOBAL>(handle);
}

LPVOID GlobalLock(HGLOBAL block) {
  Table& t = Blocks();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.blocks.find(Key(block));
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (it->second.moveable) ++it->second.locks;
  return it->second.bytes;
}

BOOL GlobalUnlock(HGLOBAL block) {
  Table& t = Blocks();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.blocks.find(Key(block));
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Block& b = it->second;
  if (!b.moveable || b.locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  // The result says whether the block is still locked, so the last unlock returns FALSE just as an
  // error does, and ERROR_SUCCESS tells them apart. After two locks, the first unlock (2 to 1)
  // returns TRUE and the second (1 to 0) FALSE.
  if (--b.locks > 0) return TRUE;
  SetLastError(ERROR_SUCCESS);
  return FALSE;
}

// Returns null on success and the handle itself on failure.
HGLOBAL GlobalFree(HGLOBAL block) {
  void* bytes = nullptr;
  {
    Table& t = Blocks();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.blocks.find(Key(block));
    if (it == t.blocks.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return block;
    }
    bytes = it->second.bytes;
    // Erase before freeing: once a fixed block's memory is released, malloc may give the same
    // address to another thread, whose new entry a later erase would remove.
    t.blocks.erase(it);
  }
  std::free(bytes);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL block) {
  Table& t = Blocks();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.blocks.find(Key(block));
  if (it == t.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return it->second.size;
}

}  // extern "C"
