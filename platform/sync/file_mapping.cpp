// Page-file backed file mappings (w32/file_mapping.h): a named one is a
// named shared segment, an unnamed one a block of the process.
#include "sync/named_objects.h"

#include <w32/error.h>
#include <w32/file_mapping.h>
#include <w32/handle.h>
#include <w32/shared_segment.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace w32 {
namespace sync {
namespace {

// Exactly one of the two stores is in use, and a null segment is what marks the mapping as
// unnamed.
class FileMappingObject : public Object {
 public:
  std::shared_ptr<SharedSegment> segment;  // named
  std::vector<unsigned char> local;        // unnamed

  // Views point straight into this storage, so `local` must not be resized once the object has
  // been handed out.
  unsigned char* data() {
    return segment ? static_cast<unsigned char*>(segment->payload()) : local.data();
  }
  size_t size() const { return segment ? segment->size() : local.size(); }
};

// Views keep their mapping alive until they are unmapped.
std::mutex g_viewLock;
// One address can be mapped several times, for example two views at offset 0 of one mapping, so
// each view needs its own entry. The map is never destroyed, which keeps it usable while static
// objects are torn down at exit.
std::multimap<const void*, std::shared_ptr<FileMappingObject>>& Views() {
  static auto* views = new std::multimap<const void*, std::shared_ptr<FileMappingObject>>();
  return *views;
}

HANDLE OpenShared(const ObjectName& name, bool create, size_t size) {
  bool inProcess = false;
  bool created = false;
  auto object = NamedObjects::Instance().OpenOrCreate<FileMappingObject>(
      name,
      [&]() -> std::shared_ptr<FileMappingObject> {
        // The payload needs no set-up step, so no initialiser is passed. On failure the null
        // travels through OpenOrCreate and nothing is entered under the name.
        auto segment = SharedSegment::Open(name.text, SharedSegment::kMapping, size, create, nullptr, &created);
        if (!segment) return nullptr;
        auto m = std::make_shared<FileMappingObject>();
        m->segment = std::move(segment);
        return m;
      },
      &inProcess);
  if (!object) return nullptr;
  HANDLE h = InsertHandle(object);
  SetLastError(create && !created ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

HANDLE Create(HANDLE file, DWORD protect, DWORD sizeHigh, DWORD sizeLow, const ObjectName& name) {
  if (!name.valid) return nullptr;
  // Joins the halves in 64 bits: high 1 and low 0x10 give 0x100000010. The cast must come before
  // the shift, as shifting a 32-bit value by 32 is undefined.
  const uint64_t size = (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow;
  // Keeps the protection byte and drops the section flags above it: 0x08000004 becomes 0x04,
  // PAGE_READWRITE.
  const DWORD page = protect & 0xFFu;
  if (file != INVALID_HANDLE_VALUE || size == 0 ||
      (page != PAGE_READONLY && page != PAGE_READWRITE && page != PAGE_WRITECOPY &&
       page != PAGE_EXECUTE_READWRITE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (name.named) return OpenShared(name, true, static_cast<size_t>(size));
  auto m = std::make_shared<FileMappingObject>();
  // Zero-filled, as page-file backed memory starts out on Windows.
  m->local.assign(static_cast<size_t>(size), 0);
  SetLastError(ERROR_SUCCESS);
  return InsertHandle(m);
}

HANDLE Open(const ObjectName& name) {
  if (!name.valid) return nullptr;
  if (!name.named) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return OpenShared(name, false, 0);
}

}  // namespace
}  // namespace sync
}  // namespace w32

using namespace w32::sync;

extern "C" {

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD sizeHigh, DWORD sizeLow,
                          LPCSTR name) {
  return Create(file, protect, sizeHigh, sizeLow, ObjectName::FromAnsi(name));
}

HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD sizeHigh, DWORD sizeLow,
                          LPCWSTR name) {
  return Create(file, protect, sizeHigh, sizeLow, ObjectName::FromWide(name));
}

HANDLE OpenFileMappingA(DWORD, BOOL, LPCSTR name) { return Open(ObjectName::FromAnsi(name)); }

HANDLE OpenFileMappingW(DWORD, BOOL, LPCWSTR name) { return Open(ObjectName::FromWide(name)); }

LPVOID MapViewOfFile(HANDLE mapping, DWORD, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
  auto m = w32::LookupHandleAs<FileMappingObject>(mapping);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
  // The offset is tested first, so the subtraction cannot wrap. With a size of 4096 and an offset
  // of 4000, 96 bytes pass and 97 are refused. A length of 0 passes too and gives the same
  // pointer, from which the rest of the mapping can be reached.
  if (offset >= m->size() || bytes > m->size() - offset) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  unsigned char* view = m->data() + offset;
  std::lock_guard<std::mutex> lock(g_viewLock);
  // The entry shares ownership of the mapping, so the view outlives the closing of its handle.
  Views().emplace(view, m);
  return view;
}

BOOL UnmapViewOfFile(LPCVOID view) {
  // Locals are destroyed in reverse order, so declaring this before the lock lets the last
  // reference free its memory with g_viewLock already released.
  std::shared_ptr<FileMappingObject> keep;  // released after the lock
  std::lock_guard<std::mutex> lock(g_viewLock);
  // Only the exact address that MapViewOfFile returned is found, not one inside the view. Each
  // call removes a single entry, so an address mapped twice must be unmapped twice.
  auto it = Views().find(view);
  if (it == Views().end()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  keep = std::move(it->second);
  Views().erase(it);
  return TRUE;
}

}  // extern "C"
