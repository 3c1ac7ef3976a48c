/*
 * Keeps an in-process list of open files, keyed by device and inode, and decides from it whether a
 * further open may exist beside them. TryAdd checks and records under one lock, Allows runs the
 * same check without recording, and Remove drops an entry given the same key and owner. The check
 * runs both ways: each side's access has to be covered by the other side's share mode.
 */
#include "fs/share_registry.h"

#include <w32/fs.h>

#include <algorithm>

namespace w32 {
namespace fs {
namespace {

bool WantsRead(DWORD access) {
  // Execute access counts as reading, so FILE_SHARE_READ governs it as well.
  return access & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA | FILE_EXECUTE);
}
bool WantsWrite(DWORD access) {
  return access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
}
bool WantsDelete(DWORD access) { return access & (DELETE | GENERIC_ALL); }

// Whether an open with `access` is allowed by an open that shares `share`.
bool SharedBy(DWORD access, DWORD share) {
  if (WantsRead(access) && !(share & FILE_SHARE_READ)) return false;
  if (WantsWrite(access) && !(share & FILE_SHARE_WRITE)) return false;
  if (WantsDelete(access) && !(share & FILE_SHARE_DELETE)) return false;
  return true;
}

}  // namespace

ShareRegistry& ShareRegistry::Instance() {
  static auto* registry = new ShareRegistry();  // lives to process exit
  return *registry;
}

bool ShareRegistry::ConflictsLocked(FileKey key, DWORD access, DWORD share) const {
  // An open for attributes only takes part in no share check.
  if (!WantsRead(access) && !WantsWrite(access) && !WantsDelete(access)) return false;
  for (const Open& o : opens_) {
    if (!(o.key == key)) continue;
    // A reader that shares only read is refused beside a writer that shares read, because the
    // writer's access is not covered by the reader's share mode.
    if (!SharedBy(access, o.share) || !SharedBy(o.access, share)) return true;
  }
  return false;
}

bool ShareRegistry::TryAdd(FileKey key, DWORD access, DWORD share, const void* owner) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The check and the push share one lock; otherwise two conflicting opens on different threads
  // could both pass.
  if (ConflictsLocked(key, access, share)) return false;
  // An attribute-only open succeeds but leaves no entry, so a later Remove for it finds nothing
  // and does nothing.
  if (!WantsRead(access) && !WantsWrite(access) && !WantsDelete(access)) return true;
  opens_.push_back({key, access, share, owner});
  return true;
}

void ShareRegistry::Remove(FileKey key, const void* owner) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find_if(opens_.begin(), opens_.end(),
                         [&](const Open& o) { return o.key == key && o.owner == owner; });
  // One call erases one entry; an owner recorded twice for a file needs two calls.
  if (it != opens_.end()) opens_.erase(it);
}

bool ShareRegistry::Allows(FileKey key, DWORD access, DWORD share) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !ConflictsLocked(key, access, share);
}

}  // namespace fs
}  // namespace w32
