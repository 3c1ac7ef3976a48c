// The table behind GDI object and window handles. Their values look like
// Windows' own: (slot + 1) << 2 in the low word and a reuse count in the high
// word, so that a handle kept past its object's end does not name whatever
// takes the slot next. Not locked: each user keeps it under its own lock.
#pragma once

#include <w32/types.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace w32 {

// T has a member `handle` of type Handle, set when T is entered.
template <class T, class Handle>
class SlotTable {
 public:
  // Enters `object` in the first free slot and gives it its handle; null
  // when all slots are taken.
  Handle Insert(std::shared_ptr<T> object) {
    for (size_t i = 0; i < slots_.size(); ++i) {
      Slot& s = slots_[i];
      if (!s.object) {
        s.reuse = static_cast<WORD>(s.reuse % 0x7FFF + 1);
        s.object = std::move(object);
        s.object->handle = ValueOf(i, s.reuse);
        return s.object->handle;
      }
    }
    if (slots_.size() >= kMaxSlots) return nullptr;
    slots_.push_back(Slot{std::move(object), 1});
    slots_.back().object->handle = ValueOf(slots_.size() - 1, 1);
    return slots_.back().object->handle;
  }

  // The slot of a live handle (empty it to remove the object), or null.
  std::shared_ptr<T>* Find(Handle h) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if (v & 3 || v > 0x7FFFFFFF) return nullptr;
    size_t index = (v & 0xFFFF) >> 2;
    if (index == 0 || index > slots_.size()) return nullptr;
    Slot& s = slots_[index - 1];
    if (!s.object || s.reuse != static_cast<WORD>(v >> 16)) return nullptr;
    return &s.object;
  }

  // visit(object) for every object in the table, in slot order.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (const Slot& s : slots_)
      if (s.object) visit(s.object);
  }

 private:
  static constexpr size_t kMaxSlots = 0x3FFE;

  struct Slot {
    std::shared_ptr<T> object;
    WORD reuse = 1;
  };

  static Handle ValueOf(size_t index, WORD reuse) {
    return reinterpret_cast<Handle>((static_cast<uintptr_t>(reuse) << 16) |
                                    ((static_cast<uintptr_t>(index) + 1) << 2));
  }

  std::vector<Slot> slots_;
};

}  // namespace w32
