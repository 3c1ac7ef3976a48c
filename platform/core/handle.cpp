// Kernel handle table: CloseHandle, DuplicateHandle.
#include <w32/error.h>
#include <w32/handle.h>

#include <atomic>
#include <unordered_map>

namespace w32 {

Object::~Object() = default;

namespace {

HandleTable<Object>& KernelTable() {
  static HandleTable<Object>* table = new HandleTable<Object>();  // lives to process exit
  return *table;
}

// How many handles name each object, so OnLastHandleClosed fires once.
std::mutex g_countMutex;
// Keyed by object address and used only under g_countMutex. An entry goes away when its count
// reaches zero.
std::unordered_map<const Object*, int>& HandleCounts() {
  static auto* counts = new std::unordered_map<const Object*, int>();
  return *counts;
}

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

}  // namespace

HANDLE InsertHandle(std::shared_ptr<Object> obj) {
  if (!obj) return nullptr;
  {
    // Counted before the table issues the handle, so a handle that can be closed already has its
    // count.
    std::lock_guard<std::mutex> lock(g_countMutex);
    ++HandleCounts()[obj.get()];
  }
  return reinterpret_cast<HANDLE>(KernelTable().Insert(std::move(obj)));
}

std::shared_ptr<Object> LookupHandle(HANDLE h) {
  return KernelTable().Lookup(reinterpret_cast<uintptr_t>(h));
}

}  // namespace w32

extern "C" {

BOOL CloseHandle(HANDLE h) {
  auto obj = w32::KernelTable().Remove(reinterpret_cast<uintptr_t>(h));
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  bool last = false;
  {
    std::lock_guard<std::mutex> lock(w32::g_countMutex);
    auto& counts = w32::HandleCounts();
    auto it = counts.find(obj.get());
    if (it != counts.end() && --it->second <= 0) {
      counts.erase(it);
      last = true;
    }
  }
  // Runs after g_countMutex is released, so the callback may insert or close handles itself. obj
  // still holds a reference here, which keeps the object alive through the call.
  if (last) obj->OnLastHandleClosed();
  return TRUE;
}

HANDLE GetCurrentProcess() { return w32::kCurrentProcess; }

// Requested access and inheritance are ignored, and both process arguments must be the pseudo
// handle from GetCurrentProcess.
BOOL DuplicateHandle(HANDLE srcProcess, HANDLE src, HANDLE dstProcess, HANDLE* dst, DWORD, BOOL,
                     DWORD options) {
  if (srcProcess != w32::kCurrentProcess || dstProcess != w32::kCurrentProcess || !dst) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto obj = w32::LookupHandle(src);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *dst = w32::InsertHandle(obj);
  // Closing the source last takes the count from 1 to 2 and back to 1. The other order would reach
  // 0 and fire OnLastHandleClosed on an object still in use.
  if (options & DUPLICATE_CLOSE_SOURCE) CloseHandle(src);
  return TRUE;
}

}  // extern "C"
