/*
 * Loads two vendor libraries at run time and wraps their functions as typed calls. The bind
 * functions look up entries by ordinal for the swiper and by name for the PIN pad, and store them
 * in two global tables. Each wrapper fetches its entry from the table on every call, casts it to
 * the expected signature and forwards the arguments. Before binding, or when a library or entry is
 * absent, wrappers fall back to a fixed result or do nothing, so callers need no null checks of
 * their own.
 */
#include "outside_libraries.h"

#include <w32/module.h>

#include <atomic>
#include <string_view>

namespace travik {
namespace {

// Ordinals bound from the swiper library.
constexpr int kSwiperOrdinals[] = {1, 2, 3, 5, 6, 7, 8, 9, 16, 17, 18, 19, 20, 21, 22,
                                   23, 24, 25, 26, 27, 28, 29, 30};
// One more than the highest ordinal bound, 30, so an ordinal indexes the table directly. Slots for
// ordinals not in the list, such as 4, stay null.
constexpr int kMaxOrdinal = 31;

// An entry's position here is also its position in gPinPad; binding and lookup both rely on the
// shared index.
const char* const kPinPadNames[] = {
    "gOpenCom", "gSetTimeOut", "gCloseCom", "PinExccDevDiag", "PinExccDevDiagResetKey", "SetDesPra",
    "PinLoadMasterKey", "PinLoadWorkKey", "ActivWorkPin", "PinLoadCardNo", "PinStartAdd", "OpenKeyVoic",
    "PinReportPressed", "PinGenerateMAC", "MAC", "PinAdd", "PinUnAdd", "PinReadPin", "PinReadSN",
    "PinReadTerminalNo", "PinSetTerminalNo", "PinReadVer", "TestResposeChr", "PinCertification",
    "GetPinCosPinAdd", "GetICCosPinAdd", "PowerOnResetIC", "PowerOffIC", "SetICCardAndType",
    "ReadICCardAndType", "GetRandomData", "PinLoadSM1Key", "PinSM1Encrypt", "PinSM1Decrypt",
    "PinGetSM2Key", "PinSM3CalculateHash", "PinLoadSM4Key", "PinSM4CBCEncrypt", "PinSM4CBCDecrypt",
    "PinSM4ECBEncrypt", "PinSM4ECBDecrypt", "PinSM2DataEncrypt", "PinSM2DataDecrypt",
    "PinCalculSignature", "PinVerifySignature"};
constexpr int kPinPadCount = sizeof(kPinPadNames) / sizeof(kPinPadNames[0]);
static_assert(kPinPadCount == 45, "the PIN pad library's names");

// Entries are published atomically: a second binding from another thread
// replaces them with the same addresses.
std::atomic<FARPROC> gSwiper[kMaxOrdinal];
std::atomic<FARPROC> gPinPad[kPinPadCount];

// The cast is unchecked: Fn must match the library function's real signature, and the ordinal must
// be below kMaxOrdinal.
template <class Fn>
Fn* SwiperEntry(int ordinal) {
  return reinterpret_cast<Fn*>(gSwiper[ordinal].load());
}

// Linear search by name. A name missing from the table gives null just like an unbound entry, so a
// misspelling shows up as a missing function, not as a build error.
template <class Fn>
Fn* PinEntry(const char* name) {
  for (int i = 0; i < kPinPadCount; ++i)
    if (std::string_view(kPinPadNames[i]) == name) return reinterpret_cast<Fn*>(gPinPad[i].load());
  return nullptr;
}

}  // namespace

void BindSwiperLibrary() {
  HMODULE library = LoadLibraryA("VelmoraCard.dll");
  // A failed load leaves the table as it was. The library is never freed here, because the stored
  // addresses are valid only while it stays loaded.
  if (!library) return;
  // An ordinal the library doesn't export is stored as null and disables just its own wrapper.
  for (int ordinal : kSwiperOrdinals) gSwiper[ordinal] = GetProcAddress(library, MAKEINTRESOURCEA(ordinal));
}

void BindPinPadLibrary() {
  HMODULE library = LoadLibraryA("VM31K7dll.dll");
  if (!library) return;
  for (int i = 0; i < kPinPadCount; ++i) gPinPad[i] = GetProcAddress(library, kPinPadNames[i]);
}

namespace swiper {

// Expands to a declaration and a return, so it has to be the whole body of a wrapper that returns
// a value. The missing argument is the result when the entry is null.
#define TRAVIK_SWIPER_CALL(ordinal, Signature, missing, ...) \
  auto* fn = SwiperEntry<Signature>(ordinal);                 \
  return fn ? fn(__VA_ARGS__) : (missing)

int OpenPort(int port, int baud) { TRAVIK_SWIPER_CALL(1, int(int, int), kMissingEntry, port, baud); }
int ClosePort() { TRAVIK_SWIPER_CALL(2, int(), kMissingEntry); }
// Without the entry this returns 0, unlike ReadTracksLong, which returns kMissingEntry; the output
// buffers and lengths are then left untouched.
int ReadTracks(char* t1, int* n1, char* t2, int* n2, char* t3, int* n3) {
  TRAVIK_SWIPER_CALL(3, int(char*, int*, char*, int*, char*, int*), 0, t1, n1, t2, n2, t3, n3);
}
int PowerOn(int* atrLength, unsigned char* atr) {
  TRAVIK_SWIPER_CALL(5, int(int, int*, unsigned char*), kMissingEntry, 0, atrLength, atr);
}
int PowerOff() { TRAVIK_SWIPER_CALL(6, int(int), kMissingEntry, 0); }
// The slot comes from the caller here, whereas PowerOn and PowerOff always pass 0.
int Exchange(int slot, const unsigned char* command, int length, int* responseLength, unsigned char* response) {
  TRAVIK_SWIPER_CALL(7, int(int, const unsigned char*, int, int*, unsigned char*), kMissingEntry, slot, command,
                     length, responseLength, response);
}
int ActivateTypeAB(unsigned char* record) {
  TRAVIK_SWIPER_CALL(8, int(int, unsigned char*), kMissingEntry, 0, record);
}
int Halt() { TRAVIK_SWIPER_CALL(9, int(int), kMissingEntry, 0); }
int ActivateMifare(unsigned char* record) {
  TRAVIK_SWIPER_CALL(16, int(int, unsigned char*), kMissingEntry, 0, record);
}
int MifareAuthKeyA(unsigned char a, unsigned char b, const unsigned char* key) {
  TRAVIK_SWIPER_CALL(17, int(unsigned char, unsigned char, const unsigned char*), kMissingEntry, a, b, key);
}
int MifareRead(unsigned char block, unsigned char* data) {
  TRAVIK_SWIPER_CALL(18, int(unsigned char, unsigned char*), kMissingEntry, block, data);
}
int MifareWrite(unsigned char block, const unsigned char* data) {
  TRAVIK_SWIPER_CALL(19, int(unsigned char, const unsigned char*), kMissingEntry, block, data);
}
// The amount travels as a float, which is exact for whole numbers up to 16777216; 16777217 would
// arrive as 16777216.
int MifareIncrement(unsigned char block, float value) {
  TRAVIK_SWIPER_CALL(22, int(unsigned char, float), kMissingEntry, block, value);
}
int MifareDecrement(unsigned char block, float value) {
  TRAVIK_SWIPER_CALL(23, int(unsigned char, float), kMissingEntry, block, value);
}
int MifareAuthKeyB(unsigned char a, unsigned char b, const unsigned char* key) {
  TRAVIK_SWIPER_CALL(24, int(unsigned char, unsigned char, const unsigned char*), kMissingEntry, a, b, key);
}
// Returns nothing, so the macro can't be used; a missing entry is silently skipped.
void SwitchReader(int kind, int on) {
  if (auto* fn = SwiperEntry<int(int, int)>(25)) fn(kind, on);
}
int Identity(char* buffer) { TRAVIK_SWIPER_CALL(26, int(char*), kMissingEntry, buffer); }
void PollMode(int mode) {
  if (auto* fn = SwiperEntry<int(int)>(27)) fn(mode);
}
// A missing entry gives 0 here, not kMissingEntry.
int Presence() { TRAVIK_SWIPER_CALL(28, int(), 0); }
int ReadTracksLong(char* t1, int* n1, char* t2, int* n2, char* t3, int* n3) {
  TRAVIK_SWIPER_CALL(30, int(char*, int*, char*, int*, char*, int*), kMissingEntry, t1, n1, t2, n2, t3, n3);
}
#undef TRAVIK_SWIPER_CALL

// The range is checked before the table is read, so any int may be passed: 31 and 0 give false
// without touching the array.
bool Bound(int ordinal) { return ordinal > 0 && ordinal < kMaxOrdinal && gSwiper[ordinal].load() != nullptr; }

}  // namespace swiper

namespace pinpad {

// The library's functions return short; the cast widens it with its sign, so -1 stays -1.
#define TRAVIK_PIN_CALL(name, Signature, ...) \
  auto* fn = PinEntry<Signature>(name);        \
  return fn ? static_cast<int>(fn(__VA_ARGS__)) : kMissingEntry

// The port is narrowed to short for the library, so it must not exceed 32767; the other two
// arguments are fixed.
int OpenCom(int port) {
  TRAVIK_PIN_CALL("gOpenCom", short(short, int, const char*), static_cast<short>(port), 9600, "02");
}
void CloseCom() {
  if (auto* fn = PinEntry<short()>("gCloseCom")) fn();
}
int ReadVer(char* buffer) { TRAVIK_PIN_CALL("PinReadVer", short(char*), buffer); }
int GetSM2Key(char* privateKey, char* publicKey) {
  TRAVIK_PIN_CALL("PinGetSM2Key", short(char*, char*), privateKey, publicKey);
}
int SM2DataDecrypt(const char* privateKey, const char* cipher, char* plain) {
  TRAVIK_PIN_CALL("PinSM2DataDecrypt", short(const char*, const char*, char*), privateKey, cipher, plain);
}
int SM3CalculateHash(const char* text, char* hash) {
  TRAVIK_PIN_CALL("PinSM3CalculateHash", short(const char*, char*), text, hash);
}
int ReadSN(char* serial) { TRAVIK_PIN_CALL("PinReadSN", short(char*), serial); }
#undef TRAVIK_PIN_CALL

// Counts the entries found, from 0 before binding up to 45. Entries are loaded one at a time, so a
// count taken while another thread binds may be partial.
int BoundCount() {
  int n = 0;
  for (const auto& entry : gPinPad) n += entry.load() != nullptr;
  return n;
}

}  // namespace pinpad
}  // namespace travik
