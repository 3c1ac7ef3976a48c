// The objects a stand-in hands out as handles (engines, systems): each gets
// the next number from a starting value the stand-in picks, so handles of
// different libraries do not look alike.
#pragma once

#include <map>
#include <memory>
#include <mutex>

namespace standin {

template <class Object, class Id>
class Registry {
 public:
  explicit Registry(Id first) : next_(first) {}
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  Id Add(std::unique_ptr<Object> object) {
    std::lock_guard<std::mutex> lock(lock_);
    Id id = next_++;
    objects_[id] = std::move(object);
    return id;
  }

  // Null for a handle never handed out or taken back.
  Object* Find(Id id) const {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second.get();
  }

  // Takes the object back out; null when the handle is unknown.
  std::unique_ptr<Object> Take(Id id) {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = objects_.find(id);
    if (it == objects_.end()) return nullptr;
    std::unique_ptr<Object> object = std::move(it->second);
    objects_.erase(it);
    return object;
  }

 private:
  mutable std::mutex lock_;
  std::map<Id, std::unique_ptr<Object>> objects_;
  Id next_;
};

}  // namespace standin
