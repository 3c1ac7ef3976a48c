// Handle tables of the platform layer.
//
// Every kind of Windows handle (kernel objects, windows, GDI objects,
// modules) is issued by a table of its own as a small positive multiple of
// four, the way Windows numbers them, so a handle fits an int and is never
// mistaken for a pointer. The tables hold shared references: an object lives
// while a handle or a user holds it.
#pragma once

#include <w32/types.h>

#include <memory>
#include <mutex>
#include <typeinfo>
#include <vector>

namespace w32 {

// Base of every object that a kernel handle can name.
class W32API Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object();
  // Called when the last handle to the object is closed (not when the last
  // reference goes): pipes and mutex owners react to it.
  virtual void OnLastHandleClosed() {}
};

template <class T>
class HandleTable {
 public:
  explicit HandleTable(uintptr_t first = 4) : first_(first) {}

  uintptr_t Insert(std::shared_ptr<T> obj) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (!slots_[i]) {
        slots_[i] = std::move(obj);
        return ValueOf(i);
      }
    }
    slots_.push_back(std::move(obj));
    return ValueOf(slots_.size() - 1);
  }

  std::shared_ptr<T> Lookup(uintptr_t value) const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t i;
    if (!IndexOf(value, &i)) return nullptr;
    return slots_[i];
  }

  // Removes the entry and hands back the object (null when there was none).
  std::shared_ptr<T> Remove(uintptr_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t i;
    if (!IndexOf(value, &i)) return nullptr;
    return std::move(slots_[i]);
  }

  // Calls fn(value, object) for every live entry, outside the table lock.
  template <class Fn>
  void ForEach(Fn fn) const {
    std::vector<std::pair<uintptr_t, std::shared_ptr<T>>> live;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i]) live.emplace_back(ValueOf(i), slots_[i]);
    }
    for (auto& e : live) fn(e.first, e.second);
  }

 private:
  uintptr_t ValueOf(size_t i) const { return first_ + i * 4; }
  bool IndexOf(uintptr_t value, size_t* i) const {
    if (value < first_ || (value - first_) % 4 != 0) return false;
    *i = (value - first_) / 4;
    return *i < slots_.size() && slots_[*i] != nullptr;
  }

  const uintptr_t first_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<T>> slots_;
};

// The process's kernel handle table.
W32API HANDLE InsertHandle(std::shared_ptr<Object> obj);
W32API std::shared_ptr<Object> LookupHandle(HANDLE h);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE h) {
  return std::dynamic_pointer_cast<T>(LookupHandle(h));
}

}  // namespace w32

extern "C" {
W32API BOOL CloseHandle(HANDLE h);
// Duplicates within this process only; the source and target process must be
// GetCurrentProcess().
W32API BOOL DuplicateHandle(HANDLE srcProcess, HANDLE src, HANDLE dstProcess, HANDLE* dst,
                            DWORD access, BOOL inherit, DWORD options);
W32API HANDLE GetCurrentProcess();
}

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002
