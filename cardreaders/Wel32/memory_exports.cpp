// Contact memory cards: SLE4442, SLE4428 and the 24Cxx family.
#include "command_table.h"
#include "exports.h"

#include <algorithm>
#include <atomic>

using namespace wel32;

namespace {

// The current card type of this process; processor card at load.
std::atomic<uint8_t> g_cardType{12};

constexpr size_t kSle4442Size = 256;
// Data bytes in one command; longer ranges are split. Writes that also set protection use the
// smaller kProtectedPart.
constexpr size_t kPart = 1000;
constexpr size_t kProtectedPart = 200;

// Counts the set bits of the first reply byte, so 0x07 gives 3. A failed result is passed on, and
// an empty reply gives -1.
int PopCount(const Reply& r, int result) {
  if (result != 0 || r.bytes.empty()) return result != 0 ? result : -1;
  return __builtin_popcount(r.bytes[0]);
}

// Copies at most `capacity` reply bytes.
void CopyReply(const Reply& r, uint8_t* out, size_t capacity) {
  // A reply shorter than `capacity` leaves the rest of `out` as it was.
  if (out && r.ok()) std::memcpy(out, r.bytes.data(), std::min(capacity, r.bytes.size()));
}

// Range codes of the addressed memory cards: -144 bad start, -143 bad
// length or end.
int RangeCheck(int address, int length, int size) {
  // The start is tested first, so a call with both faults gets -144. With size 1024, address 1020
  // and length 4 pass, while length 5 gives -143.
  if (address < 0 || address >= size) return -144;
  if (length < 1 || address + length > size) return -143;
  return 0;
}

// Writes in parts with their own address; the header is 8 bytes
// (address, length) plus the optional flag byte.
int WriteInParts(int handle, const Row& row, int address, int length, const uint8_t* data, size_t part,
                 const int* flag) {
  int result = 0;
  // Length 2500 in parts of 1000 goes out as 1000, 1000 and 500 bytes at address, address + 1000
  // and address + 2000. The length must be positive: a negative one would turn into a huge size_t.
  for (size_t sent = 0; sent < static_cast<size_t>(length); sent += part) {
    size_t n = std::min(part, static_cast<size_t>(length) - sent);
    Data d = Data{}.Be32(static_cast<uint32_t>(address + sent)).Be32(static_cast<uint32_t>(n));
    if (flag) d.Byte(static_cast<uint8_t>(*flag));
    d.Bytes(data + sent, n);
    result = Run(row, handle, d);
    // Stops at the first failed part; the parts before it are already on the card.
    if (result != 0) return -1;
  }
  return result;
}

// Splits like WriteInParts and turns a failure into -1, with the earlier parts already in `out`.
int ReadInParts(int handle, const Row& row, int address, int length, uint8_t* out) {
  for (size_t got = 0; got < static_cast<size_t>(length); got += kPart) {
    size_t n = std::min(kPart, static_cast<size_t>(length) - got);
    Reply r;
    if (Run(row, handle, Data{}.Be32(static_cast<uint32_t>(address + got)).Be32(static_cast<uint32_t>(n)), &r) != 0)
      return -1;
    CopyReply(r, out + got, n);
  }
  return 0;
}

// Reads the range back with `read` and compares it with what was written.
template <class Read>
bool ReadsBack(Read read, int length, const uint8_t* data) {
  // Without data there is nothing to compare, so the write counts as not confirmed.
  if (!data) return false;
  std::vector<uint8_t> back(static_cast<size_t>(length));
  return read(back.data()) == 0 && std::equal(back.begin(), back.end(), data);
}

}  // namespace

WEL32_API int dc_inittype(int handle, unsigned char type) {
  // Stored before the terminal is asked, so dc_down follows this type even when the init command
  // fails. The value belongs to the process, not to the handle: a call for one handle changes what
  // dc_down does for another.
  g_cardType = type;
  // The terminal's answer does not change the result.
  switch (type) {
    case 4: Run(rows::kInit4428, handle); break;
    case 16: Run(rows::kInit4442, handle); break;
    case 64:
    case 192: Run(rows::kInit24, handle); break;
    default: break;
  }
  return 0;
}

// Picks the command by the type last set with dc_inittype. A type with no case of its own ends in
// a card reset through dc_cpureset, whose answer is thrown away.
WEL32_API int dc_down(int handle) {
  switch (g_cardType.load()) {
    case 4: return Run(rows::kDown4428, handle);
    case 12: return Run(rows::kDownCpu, handle);
    case 16: return Run(rows::kDown4442, handle);
    case 64:
    case 192: return Run(rows::kDown24, handle);
    default: {
      unsigned char length = 0, answer[256], t1 = 0;
      return dc_cpureset(handle, 3, 1, 3, &length, answer, &t1);
    }
  }
}

// ---- SLE4442 ----

WEL32_API int dc_read_4442(int handle, unsigned char address, unsigned short length, unsigned char* data) {
  // The sum is an int and cannot wrap: address 255 with length 1 passes, with length 2 it is 257
  // and refused.
  if (address + length > kSle4442Size) return -1;
  Reply r;
  int result = Run(rows::kRead4442, handle, Data{address}.Be16(length), &r);
  CopyReply(r, data, length);
  return result;
}

// Writes, then reads the same range back. -1 means the range or the write was refused; -129 means
// the write went through but the read back failed or differed.
WEL32_API int dc_write_4442(int handle, unsigned char address, unsigned short length, unsigned char* data) {
  if (address + length > kSle4442Size) return -1;
  int result = Run(rows::kWrite4442, handle, Data{address}.Be16(length).Bytes(data, length));
  if (result != 0) return -1;
  auto read = [&](uint8_t* back) { return dc_read_4442(handle, address, length, back); };
  return ReadsBack(read, length, data) ? result : -129;
}

WEL32_API int dc_readprotection(int handle, unsigned char address, unsigned char length, unsigned char* data) {
  // The length is one byte here, so a single call covers at most 255 bytes.
  if (address + length > kSle4442Size) return -1;
  Reply r;
  int result = Run(rows::kReadProtection, handle, {address, length}, &r);
  CopyReply(r, data, length);
  return result;
}

// Follows dc_write_4442, with dc_readprotection as the read back and the same -1 and -129.
WEL32_API int dc_writeprotection(int handle, unsigned char address, unsigned char length, unsigned char* data) {
  if (address + length > kSle4442Size) return -1;
  int result = Run(rows::kWriteProtection, handle, Data{address, length}.Bytes(data, length));
  if (result != 0) return -1;
  auto read = [&](uint8_t* back) { return dc_readprotection(handle, address, length, back); };
  return ReadsBack(read, length, data) ? result : -129;
}

// The reply holds the error counter in byte 0 and the three code bytes after it. For 07 11 22 33
// this copies 11 22 33, and dc_readcount_sle4442 returns 3 from the same command.
WEL32_API int dc_readpass_sle4442(int handle, unsigned char* code) {
  Reply r;
  int result = Run(rows::kReadPass4442, handle, {}, &r);
  if (r.ok() && r.bytes.size() < 4) return -1;
  if (r.ok() && code) std::memcpy(code, r.bytes.data() + 1, 3);
  return result;
}

WEL32_API int dc_readcount_sle4442(int handle) {
  Reply r;
  int result = Run(rows::kReadPass4442, handle, {}, &r);
  return PopCount(r, result);
}

// The SLE4442 takes writes only after its code has been verified, and a wrong code uses up one of
// its tries.
WEL32_API int dc_checkpass_sle4442(int handle, unsigned char* code) {
  return Run(rows::kCheckPass4442, handle, Data{}.Bytes(code, 3));
}

// Success needs the new code to read back identically; a failed write, a failed read or a
// difference all give -1.
WEL32_API int dc_changepass_sle4442(int handle, unsigned char* code) {
  if (Run(rows::kChangePass4442, handle, Data{}.Bytes(code, 3)) != 0) return -1;
  unsigned char back[3] = {};
  return dc_readpass_sle4442(handle, back) == 0 && code && std::memcmp(back, code, 3) == 0 ? 0 : -1;
}

// Leaves the process card type at 16 even when the check fails, so a later dc_down addresses an
// SLE4442. The card passes when byte 7 holds 0x15; the buffer starts zeroed, so a short reply
// cannot pass.
WEL32_API int dc_check_4442(int handle) {
  dc_inittype(handle, 16);
  unsigned char bytes[2] = {};
  int r = dc_read_4442(handle, 6, 2, bytes);
  if (r != 0) return r;
  return bytes[1] == 0x15 ? 0 : -1;
}

// ---- SLE4428 ----

WEL32_API int dc_read_4428(int handle, short address, short length, unsigned char* data) {
  int check = RangeCheck(address, length, 1024);
  if (check != 0) return check;
  Reply r;
  // The last byte is the protection flag: 0 asks for the data, and dc_readwithprotection sends 1
  // for its second read.
  int result = Run(rows::kRead4428, handle, Data{}.Be32(address).Be32(length).Byte(0), &r);
  CopyReply(r, data, static_cast<size_t>(length));
  return result;
}

namespace {

// Shared by both SLE4428 writes, with `flag` sent in each part's header. Only the data bytes are
// read back and compared, not the protection state. A failed write and a failed comparison both
// give -1.
int Write4428(int handle, short address, short length, const unsigned char* data, int flag, size_t part) {
  int check = RangeCheck(address, length, 1024);
  if (check != 0) return check;
  int result = WriteInParts(handle, rows::kWrite4428, address, length, data, part, &flag);
  if (result != 0) return -1;
  auto read = [&](uint8_t* back) { return dc_read_4428(handle, address, length, back); };
  return ReadsBack(read, length, data) ? result : -1;
}

}  // namespace

WEL32_API int dc_write_4428(int handle, short address, short length, unsigned char* data) {
  return Write4428(handle, address, length, data, 0, kPart);
}

// Flag 1 and parts of 200 bytes: length 500 goes out as 200, 200 and 100.
WEL32_API int dc_writewithprotection(int handle, short address, short length, unsigned char* data) {
  return Write4428(handle, address, length, data, 1, kProtectedPart);
}

// `data` needs room for twice `length`: the data come first and the protection reply starts at
// data + length. For length 8 that is 16 bytes. The first read also does the range check for both.
WEL32_API int dc_readwithprotection(int handle, short address, short length, unsigned char* data) {
  int r = dc_read_4428(handle, address, length, data);
  if (r != 0) return r;
  Reply p;
  int result = Run(rows::kRead4428, handle, Data{}.Be32(address).Be32(length).Byte(1), &p);
  CopyReply(p, data ? data + length : nullptr, static_cast<size_t>(length));
  return result;
}

// One set bit per try left: 0xFF gives 8.
WEL32_API int dc_readcount_sle4428(int handle) {
  Reply r;
  int result = Run(rows::kCount4428, handle, {}, &r);
  return PopCount(r, result);
}

WEL32_API int dc_checkpass_sle4428(int handle, unsigned char* code) {
  return Run(rows::kCheckPass4428, handle, Data{}.Bytes(code, 2));
}

WEL32_API int dc_changepass_sle4428(int handle, unsigned char* code) {
  if (Run(rows::kChangePass4428, handle, Data{}.Bytes(code, 2)) != 0) return -1;
  unsigned char back[2] = {};
  // The code occupies the last two of the 1024 bytes, 1022 and 1023, so an ordinary read confirms
  // it.
  return dc_read_4428(handle, 1022, 2, back) == 0 && code && std::memcmp(back, code, 2) == 0 ? 0 : -1;
}

// Sets the process card type to 4, whatever the outcome, and expects 0x13 in byte 7.
WEL32_API int dc_check_4428(int handle) {
  dc_inittype(handle, 4);
  unsigned char bytes[2] = {};
  int r = dc_read_4428(handle, 6, 2, bytes);
  if (r != 0) return r;
  return bytes[1] == 0x13 ? 0 : -1;
}

// ---- 24Cxx ----

WEL32_API int dc_check_24c01(int handle) { return Run(rows::kCheck24, handle); }
// These names share one command, so the result does not tell the sizes apart. Unlike dc_check_4442
// and dc_check_4428, they leave the process card type alone.
WEL32_API int dc_check_24c02(int handle) { return dc_check_24c01(handle); }
WEL32_API int dc_check_24c04(int handle) { return dc_check_24c01(handle); }
WEL32_API int dc_check_24c08(int handle) { return dc_check_24c01(handle); }
WEL32_API int dc_check_24c16(int handle) { return dc_check_24c01(handle); }
WEL32_API int dc_check_24c64(int handle) { return dc_check_24c01(handle); }

WEL32_API int dc_read24(int handle, short address, short length, unsigned char* data) {
  // ReadInParts needs a positive length, since it converts it to size_t.
  if (length < 1) return -143;
  return ReadInParts(handle, rows::kRead24, address, length, data);
}

WEL32_API int dc_write24(int handle, short address, short length, unsigned char* data) {
  if (length < 1) return -143;
  if (WriteInParts(handle, rows::kWrite24, address, length, data, kPart, nullptr) != 0) return -1;
  auto read = [&](uint8_t* back) { return dc_read24(handle, address, length, back); };
  // A mismatch gives -1 like a failed write; the -129 of the SLE4442 calls is not used here.
  return ReadsBack(read, length, data) ? 0 : -1;
}

WEL32_API int dc_read64(int handle, short address, short length, unsigned char* data) {
  // The handle is tested before the range, so a bad handle gives -39 whatever the address.
  if (handle <= 0) return -39;
  // A 24C64 holds 8192 bytes, so the last valid address is 8191.
  int check = RangeCheck(address, length, 8192);
  if (check != 0) return check;
  return ReadInParts(handle, rows::kRead64, address, length, data);
}

WEL32_API int dc_write64(int handle, short address, short length, unsigned char* data) {
  if (handle <= 0) return -39;
  int check = RangeCheck(address, length, 8192);
  if (check != 0) return check;
  // The range check above also guarantees the positive length WriteInParts relies on.
  if (WriteInParts(handle, rows::kWrite64, address, length, data, kPart, nullptr) != 0) return -1;
  auto read = [&](uint8_t* back) { return dc_read64(handle, address, length, back); };
  return ReadsBack(read, length, data) ? 0 : -1;
}
