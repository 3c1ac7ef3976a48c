/*
 * Turns the answer body of an ID card read into a fixed-layout record, and keeps such records in
 * one mapping whose addresses fit an int. DecodeIdRecord only fills the record it is given. A
 * record taken from AllocateIdCard gets its number from IdCardHandle, is found again with
 * FindIdCard and stays live until FreeIdCard. These functions share a single arena, whose mutex
 * guards the mapping and the slot bitmap but not the contents of a record in use.
 */
#include "id_record.h"

#include <idcard/names.h>
#include <idcard/record.h>

#include <sys/mman.h>

#include <algorithm>
#include <bitset>
#include <cstring>
#include <mutex>
#include <string>

namespace wel32 {

namespace {

constexpr size_t kSlots = 512;
constexpr size_t kSlotSize = 1448;  // the record rounded to 8 bytes

// Copies a field's GBK text into `out` (size bytes, zero-terminated),
// trailing spaces removed.
void PutText(std::string text, char* out, size_t size) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  // One byte is kept for the terminator, so a 32-byte field holds at most 31 bytes of text.
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

class Arena {
 public:
  DecodedIDCard* Allocate() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Map()) return nullptr;
    // First fit: the lowest free slot is taken, so a freed handle value can soon name a new
    // record.
    for (size_t i = 0; i < kSlots; ++i) {
      if (live_[i]) continue;
      live_[i] = true;
      auto* card = reinterpret_cast<DecodedIDCard*>(base_ + i * kSlotSize);
      std::memset(card, 0, sizeof *card);
      return card;
    }
    return nullptr;
  }
  DecodedIDCard* Find(int idHandle) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t slot;
    return SlotOf(idHandle, &slot) ? reinterpret_cast<DecodedIDCard*>(base_ + slot * kSlotSize) : nullptr;
  }
  void Free(int idHandle) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t slot;
    if (!SlotOf(idHandle, &slot)) return;
    std::memset(base_ + slot * kSlotSize, 0, kSlotSize);  // no card data stays behind
    live_[slot] = false;
  }

 private:
  bool Map() {
    if (base_) return true;
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_32BIT
    flags |= MAP_32BIT;
#endif
    void* p = mmap(nullptr, kSlots * kSlotSize, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (p == MAP_FAILED) return false;
    uintptr_t end = reinterpret_cast<uintptr_t>(p) + kSlots * kSlotSize;
    // base_ stays null on this path, so the next Allocate tries to map again.
    if (end > 0x7FFFFFFFu) {  // the handles would not fit an int
      munmap(p, kSlots * kSlotSize);
      return false;
    }
    base_ = static_cast<uint8_t*>(p);
    return true;
  }
  // Reverses IdCardHandle by adding 1, then accepts only the exact start of a live slot. Slot 2
  // starts at base_ + 2896; an address 4 bytes further leaves a remainder and is refused. Callers
  // hold mutex_.
  bool SlotOf(int idHandle, size_t* slot) const {
    if (!base_ || idHandle < 0) return false;
    uintptr_t at = static_cast<uintptr_t>(idHandle) + 1, start = reinterpret_cast<uintptr_t>(base_);
    if (at < start || at >= start + kSlots * kSlotSize || (at - start) % kSlotSize) return false;
    *slot = (at - start) / kSlotSize;
    return live_[*slot];
  }

  std::mutex mutex_;
  uint8_t* base_ = nullptr;
  std::bitset<kSlots> live_;
};

Arena& TheArena() {
  static Arena arena;
  return arena;
}

}  // namespace

bool DecodeIdRecord(const uint8_t* body, size_t n, DecodedIDCard* out) {
  using idcard::Field;
  idcard::IDCardRecord record;
  if (!body || idcard::FromModuleAnswer(body, n, &record) == idcard::BodyDecode::kRefused) return false;
  // Clearing first terminates the nation text, which is copied without a terminator, and leaves
  // photoLength 0 when the photo is dropped.
  std::memset(out, 0, sizeof *out);
  PutText(idcard::FieldGbk(record, Field::kName), out->name, sizeof out->name);
  PutText(idcard::SexName(idcard::SexCode(record), idcard::Spelling::kWel32), out->sex, sizeof out->sex);
  // The nation text is copied as it stands: a single space for no name.
  std::string nation = idcard::NationName(idcard::NationCode(record), idcard::Spelling::kWel32);
  std::memcpy(out->nation, nation.data(), std::min(nation.size(), sizeof out->nation - 1));
  PutText(idcard::FieldGbk(record, Field::kBirth), out->birth, sizeof out->birth);
  PutText(idcard::FieldGbk(record, Field::kAddress), out->address, sizeof out->address);
  PutText(idcard::FieldGbk(record, Field::kIdNumber), out->idNumber, sizeof out->idNumber);
  PutText(idcard::FieldGbk(record, Field::kAuthority), out->department, sizeof out->department);
  PutText(idcard::FieldGbk(record, Field::kValidFrom) + idcard::FieldGbk(record, Field::kValidTo), out->expireDay,
          sizeof out->expireDay);
  // Both lengths are big-endian. Bytes 01 00 and 04 00 mean 256 text and 1024 photo bytes, so the
  // photo starts at 7 + 256 = 263 and n must be at least 1287.
  size_t textLength = size_t(body[3]) << 8 | body[4], photoLength = size_t(body[5]) << 8 | body[6];
  if (photoLength <= sizeof out->photo && 7 + textLength + photoLength <= n) {
    std::memcpy(out->photo, body + 7 + textLength, photoLength);
    out->photoLength = static_cast<int32_t>(photoLength);
  }
  return true;
}

DecodedIDCard* AllocateIdCard() { return TheArena().Allocate(); }
DecodedIDCard* FindIdCard(int idHandle) { return TheArena().Find(idHandle); }
void FreeIdCard(int idHandle) { TheArena().Free(idHandle); }
// A null card gives -1, which the lookup refuses as negative.
int IdCardHandle(const DecodedIDCard* card) { return static_cast<int>(reinterpret_cast<uintptr_t>(card) - 1); }

int NationIdOf(const char* nation) {
  if (!nation) return 0;
  for (int code = 1; code <= 98; ++code) {
    // Codes 1 to 56, 97 and 98 are tried; 57 to 96 are skipped.
    if (code > 56 && code < 97) continue;
    if (idcard::NationName(code, idcard::Spelling::kWel32) == nation) return code;
  }
  return 0;
}

}  // namespace wel32
