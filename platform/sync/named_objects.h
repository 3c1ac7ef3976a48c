// The process's table of named kernel objects (events, mutexes, semaphores;
// later shared memory). All names of the process live here, so that the
// table can grow into a shared namespace without touching its callers.
//
// Names are case-sensitive, as Windows object names are. The "Local\"
// prefix names the same object as the bare name; "Global\" names are kept
// apart (the shared objects behind them are the machine's, see
// w32/shared_segment.h). A name leaves the table when its object is gone.
#pragma once

#include <w32/error.h>
#include <w32/handle.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace w32 {
namespace sync {

// An object name as a create or open call gives it.
struct ObjectName {
  std::wstring text;
  bool named = false;  // false for a null or empty name
  bool valid = true;   // false (last error set) for a name that is refused

  static ObjectName FromWide(const wchar_t* name);
  // 8-bit names are text in the ANSI code page (GBK).
  static ObjectName FromAnsi(const char* name);
};

class NamedObjects {
 public:
  static NamedObjects& Instance();

  // The object named `name` when it exists (*existed = true), else the new
  // object from make(), entered under the name. Null with
  // ERROR_INVALID_HANDLE when the name holds an object of another kind.
  template <class T>
  std::shared_ptr<T> OpenOrCreate(const ObjectName& name,
                                  const std::function<std::shared_ptr<T>()>& make,
                                  bool* existed) {
    *existed = false;
    if (!name.named) return make();
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto found = FindLocked(name.text)) {
      auto typed = std::dynamic_pointer_cast<T>(found);
      if (!typed) SetLastError(ERROR_INVALID_HANDLE);
      *existed = typed != nullptr;
      return typed;
    }
    auto created = make();
    if (created) InsertLocked(name.text, created);
    return created;
  }

  // The existing object of kind T named `name`; null with
  // ERROR_FILE_NOT_FOUND when there is none, ERROR_INVALID_HANDLE when the
  // name holds another kind, ERROR_INVALID_PARAMETER for no name.
  template <class T>
  std::shared_ptr<T> OpenAs(const ObjectName& name) {
    if (!name.valid) return nullptr;
    if (!name.named) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    std::shared_ptr<Object> found;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      found = FindLocked(name.text);
    }
    if (!found) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    auto typed = std::dynamic_pointer_cast<T>(found);
    if (!typed) SetLastError(ERROR_INVALID_HANDLE);
    return typed;
  }

 private:
  std::shared_ptr<Object> FindLocked(const std::wstring& name);
  void InsertLocked(const std::wstring& name, const std::shared_ptr<Object>& obj);

  std::mutex mutex_;
  std::unordered_map<std::wstring, std::weak_ptr<Object>> names_;
};

// A new handle to the object named `name`, made with make() when the name
// holds none yet; the last error is ERROR_ALREADY_EXISTS when it did, else
// cleared. Null (last error set) for a refused name or an object of another
// kind under the name.
template <class T>
HANDLE CreateNamedHandle(const ObjectName& name,
                         const std::function<std::shared_ptr<T>()>& make) {
  if (!name.valid) return nullptr;
  bool existed = false;
  auto object = NamedObjects::Instance().OpenOrCreate<T>(name, make, &existed);
  if (!object) return nullptr;
  HANDLE h = InsertHandle(object);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// A new handle to the existing object of kind T named `name` (see OpenAs).
template <class T>
HANDLE OpenNamedHandle(const ObjectName& name) {
  auto object = NamedObjects::Instance().OpenAs<T>(name);
  return object ? InsertHandle(object) : nullptr;
}

}  // namespace sync
}  // namespace w32
