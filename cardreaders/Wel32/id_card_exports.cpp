// Resident ID card reading through the terminal's ID card module: find
// (0x53), read (0x01), the decoded record and its accessors.
#include "command_table.h"
#include "exports.h"
#include "id_record.h"
#include "ports.h"

#include <w32/serial.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace wel32;

namespace {

constexpr Row kIdFind{0x53, Rule::kAsIs}, kIdRead{0x01, Rule::kAsIs};
constexpr DWORD kIdReadTimeoutMs = 10000;

// One read command; on a serial handle the port waits up to 10 s for it.
Reply ReadOnce(int handle, PortKind kind) {
  // Ports that are not serial run the read with their timeouts as they are.
  Reply r;
  if (kind != PortKind::kSerial) {
    Run(kIdRead, handle, {}, &r);
    return r;
  }
  PortEntry e;
  if (!FindPort(handle, &e)) return Reply{-1, {}};
  // Held from before the timeouts change until after they are restored, so that another exchange
  // under this lock never runs with the longer ones. The mutex is recursive, so this thread may
  // lock it again further down.
  std::lock_guard<std::recursive_mutex> exchange(*e.exchange);
  HANDLE port = SerialHandle(handle);
  COMMTIMEOUTS saved{}, longer{};
  bool changed = GetCommTimeouts(port, &saved);
  if (changed) {
    longer = saved;
    // Both the gap between bytes and the fixed part of the total wait are raised, as either one
    // could end the read early. The other members keep their saved values.
    longer.ReadIntervalTimeout = longer.ReadTotalTimeoutConstant = kIdReadTimeoutMs;
    SetCommTimeouts(port, &longer);
  }
  Run(kIdRead, handle, {}, &r);
  // Restored whatever the read returned, but not when the old values could not be fetched, since
  // saved is then all zero.
  if (changed) SetCommTimeouts(port, &saved);
  return r;
}

// Find and read (sent twice when the first read fails); false on failure.
bool ReadAnswerBody(int handle, std::vector<uint8_t>* body) {
  PortEntry e;
  if (!FindPort(handle, &e)) return false;
  // Any result but 0 ends the attempt here, before a read is sent.
  if (Run(kIdFind, handle) != 0) return false;
  Reply r = ReadOnce(handle, e.kind);
  // The second try repeats the read alone, without a new find.
  if (!r.ok()) r = ReadOnce(handle, e.kind);
  if (!r.ok()) return false;
  *body = std::move(r.bytes);
  return true;
}

// A field of a live record as a pointer-sized int, 0 for an unknown handle.
template <size_t N>
int FieldAddress(int idHandle, char (DecodedIDCard::*field)[N]) {
  DecodedIDCard* card = FindIdCard(idHandle);
  return card ? static_cast<int>(reinterpret_cast<uintptr_t>(card->*field)) : 0;
}

// Copies the text up to its first zero byte, or all N bytes when there is none, and then adds a
// terminator, so out needs room for N + 1 characters. An unknown handle or a null out leaves out
// untouched, and the result is 0 in each case.
template <size_t N>
int CopyField(int idHandle, char (DecodedIDCard::*field)[N], char* out) {
  DecodedIDCard* card = FindIdCard(idHandle);
  if (!card || !out) return 0;
  size_t n = strnlen(card->*field, N);
  std::memcpy(out, card->*field, n);
  out[n] = '\0';
  return 0;
}

}  // namespace

WEL32_API int DC_find_i_d(int handle) { return Run(kIdFind, handle); }

// Tries at least once, even for a zero or negative time, then about every 20 ms until a result is
// not negative. The deadline is tested between tries, so a slow find can overrun it. On timeout
// the last error is returned.
WEL32_API int DC_find_i_d_timeout(int handle, int milliseconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0);
  int result;
  do {
    result = DC_find_i_d(handle);
    if (result >= 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < end);
  return result;
}

// On success the caller owns the record behind the returned handle and gives it back with
// DC_end_i_d.
WEL32_API int DC_start_i_d(int handle) {
  std::vector<uint8_t> body;
  if (!ReadAnswerBody(handle, &body)) return -1;
  // Allocated after the read, so a failed read leaves no record to release.
  DecodedIDCard* card = AllocateIdCard();
  if (!card) return -1;
  int idHandle = IdCardHandle(card);
  if (!DecodeIdRecord(body.data(), body.size(), card)) {
    // The handle never reaches the caller on this path, so the record has to be released here.
    FreeIdCard(idHandle);
    return -1;
  }
  return idHandle;
}

WEL32_API void DC_end_i_d(int idHandle) { FreeIdCard(idHandle); }

WEL32_API int dc_get_i_d_raw_buffer(int handle, unsigned char* buffer) {
  std::vector<uint8_t> body;
  if (!ReadAnswerBody(handle, &body)) return -1;
  // A null buffer skips the copy, but the card is still read and the size returned.
  if (buffer && !body.empty()) std::memcpy(buffer, body.data(), body.size());
  return static_cast<int>(body.size());
}

// Each use defines two exports: name gives DC_i_d_query_name, which returns the address of the
// field, and DC_i_d_query_name_2, which copies its text. The address points into the record
// itself, so it must not be used after DC_end_i_d.
#define WEL32_ID_FIELD(suffix, member)                                                              \
  WEL32_API int DC_i_d_query_##suffix(int idHandle) { return FieldAddress(idHandle, &DecodedIDCard::member); } \
  WEL32_API int DC_i_d_query_##suffix##_2(int idHandle, char* out) {                                \
    return CopyField(idHandle, &DecodedIDCard::member, out);                                        \
  }
WEL32_ID_FIELD(name, name)
WEL32_ID_FIELD(sex, sex)
WEL32_ID_FIELD(nation, nation)
WEL32_ID_FIELD(birth, birth)
WEL32_ID_FIELD(address, address)
WEL32_ID_FIELD(id_number, idNumber)
WEL32_ID_FIELD(department, department)
WEL32_ID_FIELD(expire_day, expireDay)
#undef WEL32_ID_FIELD

WEL32_API int DC_i_d_query_photo(int idHandle) {
  DecodedIDCard* card = FindIdCard(idHandle);
  return card ? static_cast<int>(reinterpret_cast<uintptr_t>(card->photo)) : 0;
}

// The photo is raw bytes: copied up to its first zero byte, as the texts are.
WEL32_API int DC_i_d_query_photo_2(int idHandle, char* out) {
  DecodedIDCard* card = FindIdCard(idHandle);
  if (!card || !out) return 0;
  size_t n = strnlen(reinterpret_cast<const char*>(card->photo), sizeof card->photo);
  std::memcpy(out, card->photo, n);
  // A photo without a zero byte fills out completely and gets no terminator, unlike the text
  // fields, so at most the size of the photo array is written.
  if (n < sizeof card->photo) out[n] = '\0';
  return 0;
}

// This is the length stored in the record, which can be more than DC_i_d_query_photo_2 copies when
// the photo contains a zero byte.
WEL32_API int DC_i_d_query_photo_len(int idHandle) {
  DecodedIDCard* card = FindIdCard(idHandle);
  return card ? card->photoLength : 0;
}

WEL32_API int DC_i_d_query_nationID(int idHandle) {
  DecodedIDCard* card = FindIdCard(idHandle);
  return card ? NationIdOf(card->nation) : 0;
}
