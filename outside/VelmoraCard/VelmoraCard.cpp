// Stand-in for the swiper library: real, exclusive port opens through the
// platform's serial layer; the device's answers come from the script
// (README.md). Every call on a port this copy has not opened fails.
#include "VelmoraCard.h"

#include "com_port.h"
#include "script.h"

#include <w32/module.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kScript[] = "VELMORACARD_SCRIPT";
constexpr int kNoPort = -1;  // what a device call gives without an open port

// The one port that all entries share, made on first use.
standin::ComPortLink& Port() {
  static standin::ComPortLink port;
  return port;
}

// Characters that are not hex digits are skipped, even between the two digits of a byte: "3B 68"
// and "3 B68" both give 3B 68. A last digit without a partner is dropped.
std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  int hi = -1;
  for (char c : text) {
    int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (v < 0) continue;
    if (hi < 0) {
      hi = v;
    } else {
      out.push_back(static_cast<uint8_t>(hi * 16 + v));
      hi = -1;
    }
  }
  return out;
}

// "key = ordinal=value, ordinal=value": the value scripted for `ordinal`.
bool PerEntry(const standin::Script& s, const char* key, int ordinal, long* value) {
  // The first item with the ordinal wins and items without '=' are passed over. With "5=200,
  // 7=-3", ordinal 7 gives -3. When nothing matches, `value` is left alone.
  for (const std::string& item : s.List(key)) {
    size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    if (std::atoi(item.substr(0, eq).c_str()) == ordinal) {
      *value = std::atol(item.substr(eq + 1).c_str());
      return true;
    }
  }
  return false;
}

// Script for one call: applies the scripted delay of the entry.
standin::Script Begin(int ordinal) {
  standin::Script s = standin::Script::Load(kScript);
  long ms = 0;
  // The delay blocks the calling thread and comes before the port check, so calls that then fail
  // are delayed too. Zero and negative delays are ignored.
  if (PerEntry(s, "delay", ordinal, &ms) && ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return s;
}

// The scripted failure of the entry, if any.
bool Fails(const standin::Script& s, int ordinal, int* result) {
  // `result` changes only when an entry matches, so callers put their success code there first. A
  // match counts as a failure whatever its value: "5=0" makes DoPowerOn answer 0 yet leave its
  // outputs untouched.
  long v = 0;
  if (!PerEntry(s, "fail", ordinal, &v)) return false;
  *result = static_cast<int>(v);
  return true;
}

// Writes `text` into a buffer of `size` bytes: the terminator only when it
// fits, as a device library may leave a full buffer unterminated.
int PutText(const std::string& text, char* buffer, int size, int* length) {
  // Text that is too long is cut, and `length` gets the count copied, not the full length. For a
  // size of 80, 79 characters get a terminator, while 80 or 200 fill the buffer without one. A
  // null buffer still yields the length.
  int n = std::min<int>(static_cast<int>(text.size()), size);
  if (buffer) {
    std::memcpy(buffer, text.data(), static_cast<size_t>(n));
    if (n < size) buffer[n] = '\0';
  }
  if (length) *length = n;
  return n;
}

// Shared by both track entries. `ok` and `bad` are parameters because the two use opposite codes:
// entry 3 answers 1 for a read, entry 30 answers 0.
int ReadTracks(int ordinal, int ok, int bad, char* t1, int* n1, char* t2, int* n2, char* t3, int* n3,
               const int sizes[3]) {
  standin::Script s = Begin(ordinal);
  int result = ok;
  // The order decides which answer wins: a closed port first, then a scripted failure, then a
  // missing card. The Fails branch is empty because Fails has already set `result`.
  if (!Port().open()) result = bad;
  else if (Fails(s, ordinal, &result)) {
  } else if (!s.Has("track1") && !s.Has("track2") && !s.Has("track3")) {
    result = bad;  // no card swiped
  } else {
    // One scripted track is enough to count as a swipe; all three outputs are then filled, each
    // within its own size.
    PutText(s.Text("track1"), t1, sizes[0], n1);
    PutText(s.Text("track2"), t2, sizes[1], n2);
    PutText(s.Text("track3"), t3, sizes[2], n3);
  }
  standin::Journal(kScript, "%d -> %d", ordinal, result);
  return result;
}

// A device call that needs the open port and may be scripted to fail.
int Simple(int ordinal, const char* what) {
  // `what` only labels the journal line. A closed port wins over a scripted failure, as in the
  // other device calls.
  standin::Script s = Begin(ordinal);
  int result = 0;
  if (!Port().open()) result = kNoPort;
  else Fails(s, ordinal, &result);
  standin::Journal(kScript, "%d %s -> %d", ordinal, what, result);
  return result;
}

int Activate(int ordinal, unsigned char* record, int type) {
  standin::Script s = Begin(ordinal);
  int result = 0;
  if (!Port().open()) result = kNoPort;
  else if (!Fails(s, ordinal, &result) && record) {
    // Writes byte 0, the length at 66 and the answer from 67 on; the rest of the record keeps what
    // the caller had there. The answer is cut to the 579 - 67 = 512 bytes that fit.
    std::vector<uint8_t> answer = Hex(s.Text("activation_answer", "0400"));
    size_t n = std::min<size_t>(answer.size(), kVmcRecordSize - kVmcRecordAnswer);
    record[0] = static_cast<unsigned char>(s.Int("activation_type", type));
    // The length can be scripted apart from the bytes really copied. It is stored in one byte, so
    // 300 would read back as 44.
    record[kVmcRecordAnswerLength] = static_cast<unsigned char>(s.Int("activation_length", static_cast<long>(n)));
    std::memcpy(record + kVmcRecordAnswer, answer.data(), n);
  }
  standin::Journal(kScript, "%d -> %d", ordinal, result);
  return result;
}

int MifareResult(int ordinal) {
  standin::Script s = Begin(ordinal);
  // Three sources in rising priority: the general `mifare_result`, the entry's own failure, then a
  // closed port. There is no journal line here, since each caller writes one with its own
  // arguments.
  int result = static_cast<int>(s.Int("mifare_result", 0));
  if (!Port().open()) result = kNoPort;
  else Fails(s, ordinal, &result);
  return result;
}

// Copies the bit pattern instead of converting the number, so the journal shows exactly what was
// passed: 1.0f appears as 3F800000.
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

int DoOpenPort(int port, int baud) {
  standin::Script s = Begin(1);
  int result = 0;
  // A scripted failure skips the real open, so the port stays as it was.
  if (!Fails(s, 1, &result)) result = Port().Open(port, baud) ? 0 : 1;
  standin::Journal(kScript, "1 port=%d baud=%d -> %d", port, baud, result);
  return result;
}

int DoClosePort() {
  Begin(2);
  // Read before Close so that the journal can name the port being closed. Closing answers 0 even
  // when none was open.
  int was = Port().number();
  Port().Close();
  standin::Journal(kScript, "2 port=%d", was);
  return 0;
}

int DoReadTracks(char* t1, int* n1, char* t2, int* n2, char* t3, int* n3) {
  // The buffer sizes the header promises for tracks 1 to 3. PutText relies on them, as the caller
  // passes no capacity.
  static const int sizes[3] = {80, 80, 130};
  return ReadTracks(3, 1, 0, t1, n1, t2, n2, t3, n3, sizes);
}

int DoReadTracksLong(char* t1, int* n1, char* t2, int* n2, char* t3, int* n3) {
  static const int sizes[3] = {512, 512, 512};
  // Success is 0 here and 1 for entry 3; keep the two in step with the header.
  return ReadTracks(30, 0, 1, t1, n1, t2, n2, t3, n3, sizes);
}

int DoPowerOn(int slot, int* atrLength, unsigned char* atr) {
  standin::Script s = Begin(5);
  int result = 0;
  if (!Port().open()) result = kNoPort;
  else if (!Fails(s, 5, &result)) {
    std::vector<uint8_t> bytes = Hex(s.Text("atr", "3B6800000073C84013009000"));
    // At most 128 bytes are copied, the buffer size the header gives. The default text makes 12
    // bytes. `atr_length` replaces only the reported length, so it may differ from the count
    // copied. On failure neither output is touched.
    size_t n = std::min<size_t>(bytes.size(), 128);
    if (atr) std::memcpy(atr, bytes.data(), n);
    if (atrLength) *atrLength = static_cast<int>(s.Int("atr_length", static_cast<long>(n)));
  }
  standin::Journal(kScript, "5 slot=%d -> %d", slot, result);
  return result;
}

// The slot shows up only in the journal; the answer does not depend on it.
int DoPowerOff(int slot) { return Simple(6, slot == 0 ? "slot=0" : "slot=other"); }

int DoExchange(int slot, const unsigned char* command, int length, int* responseLength,
               unsigned char* response) {
  standin::Script s = Begin(7);
  int result = 0;
  if (!Port().open()) result = kNoPort;
  else if (!Fails(s, 7, &result)) {
    // The scripted answer is the same whatever the command, cut to the 1024 bytes of the caller's
    // buffer.
    std::vector<uint8_t> answer = Hex(s.Text("apdu_answer", "9000"));
    size_t n = std::min<size_t>(answer.size(), 1024);
    if (response) std::memcpy(response, answer.data(), n);
    if (responseLength) *responseLength = static_cast<int>(s.Int("apdu_length", static_cast<long>(n)));
  }
  std::string hex;
  // Only the first 64 command bytes reach the journal, and a null command gives an empty text. The
  // line is written for failed calls too.
  for (int i = 0; command && i < length && i < 64; ++i) {
    char b[3];
    std::snprintf(b, sizeof b, "%02X", command[i]);
    hex += b;
  }
  standin::Journal(kScript, "7 slot=%d command=%s -> %d", slot, hex.c_str(), result);
  return result;
}

// 10 and 12 are the default type bytes of the two activations; the script can override either with
// `activation_type`.
int DoActivateTypeAB(int, unsigned char* record) { return Activate(8, record, 10); }
int DoHalt(int) { return Simple(9, "halt"); }
int DoActivateMifare(int, unsigned char* record) { return Activate(16, record, 12); }

// Both key entries come here and differ only in their ordinal. Six bytes of `key` are read for the
// journal whatever the result, so it must point to that many.
int Auth(int ordinal, unsigned char a, unsigned char b, const unsigned char* key) {
  int result = MifareResult(ordinal);
  standin::Journal(kScript, "%d a=%u b=%u key=%02X%02X%02X%02X%02X%02X -> %d", ordinal, a, b, key[0], key[1],
                   key[2], key[3], key[4], key[5], result);
  return result;
}
int DoMifareAuthKeyA(unsigned char a, unsigned char b, const unsigned char* key) { return Auth(17, a, b, key); }
int DoMifareAuthKeyB(unsigned char a, unsigned char b, const unsigned char* key) { return Auth(24, a, b, key); }

int DoMifareRead(unsigned char block, unsigned char* data) {
  int result = MifareResult(18);
  // The block is filled whenever the port is open, even if the result is a scripted failure.
  if (Port().open() && data) {
    std::vector<uint8_t> bytes = Hex(standin::Script::Load(kScript).Text("mifare_block"));
    // Makes the copy exactly 16 bytes: 4 scripted bytes are followed by 12 zeros, and longer data
    // is cut.
    bytes.resize(16);
    std::memcpy(data, bytes.data(), 16);
  }
  standin::Journal(kScript, "18 block=%u -> %d", block, result);
  return result;
}

int DoMifareWrite(unsigned char block, const unsigned char* data) {
  // The data is only journalled, not kept, so a later read still gives the scripted block.
  int result = MifareResult(19);
  std::string hex;
  for (int i = 0; data && i < 16; ++i) {
    char b[3];
    std::snprintf(b, sizeof b, "%02X", data[i]);
    hex += b;
  }
  standin::Journal(kScript, "19 block=%u data=%s -> %d", block, hex.c_str(), result);
  return result;
}

int DoMifareReadValue(unsigned char block, int* value) {
  int result = MifareResult(20);
  // The value is 0 whatever was initialised, added or subtracted before; those calls keep nothing
  // but a journal line.
  if (value) *value = 0;
  standin::Journal(kScript, "20 block=%u -> %d", block, result);
  return result;
}

int DoMifareInitValue(unsigned char block, int value) {
  int result = MifareResult(21);
  standin::Journal(kScript, "21 block=%u value=%d -> %d", block, value, result);
  return result;
}

int DoMifareIncrement(unsigned char block, float value) {
  int result = MifareResult(22);
  standin::Journal(kScript, "22 block=%u bits=%08X -> %d", block, Bits(value), result);
  return result;
}

int DoMifareDecrement(unsigned char block, float value) {
  int result = MifareResult(23);
  standin::Journal(kScript, "23 block=%u bits=%08X -> %d", block, Bits(value), result);
  return result;
}

int DoSwitchReader(int kind, int on) {
  // Called for its delay alone. The script it returns is dropped, so a `fail` item for entry 25
  // has no effect; the same goes for 27.
  Begin(25);
  standin::Journal(kScript, "25 kind=%d on=%d", kind, on);
  return Port().open() ? 0 : kNoPort;
}

// 0 when the scripted terminal answers on the open port.
int DoIdentity(char* buffer) {
  standin::Script s = Begin(26);
  int port = Port().number();
  int result = 1;
  // Port number 0 is taken as no open port. Otherwise the answer stays 1 unless the open port is
  // listed in `terminal_ports`, and a scripted failure skips that search.
  if (port != 0 && !Fails(s, 26, &result)) {
    for (const std::string& p : s.List("terminal_ports"))
      if (std::atoi(p.c_str()) == port) result = 0;
    if (result == 0 && buffer) PutText(s.Text("identity", "VELMORA TERMINAL"), buffer, 128, nullptr);
  }
  standin::Journal(kScript, "26 port=%d -> %d", port, result);
  return result;
}

int DoPollMode(int mode) {
  Begin(27);
  standin::Journal(kScript, "27 mode=%d", mode);
  return Port().open() ? 0 : kNoPort;
}

// Presence values in script order, the last one repeating; the sequence
// starts again whenever the scripted list changes.
int DoPresence() {
  standin::Script s = Begin(28);
  // The position in the list lasts between calls, so the mutex keeps calls from different threads
  // from taking the same step twice.
  static std::mutex lock;
  static std::string list;
  static size_t next = 0;
  int value = 0;
  if (Port().open()) {
    std::lock_guard<std::mutex> guard(lock);
    std::string now = s.Text("presence", "0");
    // Compares the whole text: setting the same list again does not restart the sequence.
    if (now != list) {
      list = now;
      next = 0;
    }
    std::vector<std::string> items = standin::SplitList(now);
    if (!items.empty()) {
      // Items 1, 1, 0 give 1, 1, 0, 0 and so on. The check for an empty list matters because
      // size() - 1 would wrap around. With the port closed the answer is 0 and the sequence does
      // not advance.
      value = std::atoi(items[std::min(next, items.size() - 1)].c_str());
      ++next;
    }
  }
  standin::Journal(kScript, "28 -> %d", value);
  return value;
}

int DoBeep(int times) {
  // Begin is not called here, so neither a scripted delay nor a failure applies to entry 29.
  standin::Journal(kScript, "29 times=%d", times);
  return Port().open() ? 0 : kNoPort;
}

// These two run when the library is loaded and unloaded, so the journal frames all calls between
// them.
__attribute__((constructor)) void OnLoad() { standin::Journal(kScript, "load"); }
__attribute__((destructor)) void OnUnload() { standin::Journal(kScript, "unload"); }

}  // namespace

// Pairs each name in the header with the function above that serves it; a new entry also needs a
// row in the ordinal table below.
STANDIN_ENTRY(kScript, VmcOpenPort, DoOpenPort);
STANDIN_ENTRY(kScript, VmcClosePort, DoClosePort);
STANDIN_ENTRY(kScript, VmcReadTracks, DoReadTracks);
STANDIN_ENTRY(kScript, VmcPowerOn, DoPowerOn);
STANDIN_ENTRY(kScript, VmcPowerOff, DoPowerOff);
STANDIN_ENTRY(kScript, VmcExchange, DoExchange);
STANDIN_ENTRY(kScript, VmcActivateTypeAB, DoActivateTypeAB);
STANDIN_ENTRY(kScript, VmcHalt, DoHalt);
STANDIN_ENTRY(kScript, VmcActivateMifare, DoActivateMifare);
STANDIN_ENTRY(kScript, VmcMifareAuthKeyA, DoMifareAuthKeyA);
STANDIN_ENTRY(kScript, VmcMifareRead, DoMifareRead);
STANDIN_ENTRY(kScript, VmcMifareWrite, DoMifareWrite);
STANDIN_ENTRY(kScript, VmcMifareReadValue, DoMifareReadValue);
STANDIN_ENTRY(kScript, VmcMifareInitValue, DoMifareInitValue);
STANDIN_ENTRY(kScript, VmcMifareIncrement, DoMifareIncrement);
STANDIN_ENTRY(kScript, VmcMifareDecrement, DoMifareDecrement);
STANDIN_ENTRY(kScript, VmcMifareAuthKeyB, DoMifareAuthKeyB);
STANDIN_ENTRY(kScript, VmcSwitchReader, DoSwitchReader);
STANDIN_ENTRY(kScript, VmcIdentity, DoIdentity);
STANDIN_ENTRY(kScript, VmcPollMode, DoPollMode);
STANDIN_ENTRY(kScript, VmcPresence, DoPresence);
STANDIN_ENTRY(kScript, VmcBeep, DoBeep);
STANDIN_ENTRY(kScript, VmcReadTracksLong, DoReadTracksLong);

// The component binds by these numbers, and the same numbers select the `delay` and `fail` items
// inside the functions. Both places must agree: key B is 24 here and in DoMifareAuthKeyB. Numbers
// 4 and 10 to 15 are left out.
W32_ORDINAL_TABLE({1, "VmcOpenPort"}, {2, "VmcClosePort"}, {3, "VmcReadTracks"}, {5, "VmcPowerOn"},
                  {6, "VmcPowerOff"}, {7, "VmcExchange"}, {8, "VmcActivateTypeAB"}, {9, "VmcHalt"},
                  {16, "VmcActivateMifare"}, {17, "VmcMifareAuthKeyA"}, {18, "VmcMifareRead"},
                  {19, "VmcMifareWrite"}, {20, "VmcMifareReadValue"}, {21, "VmcMifareInitValue"},
                  {22, "VmcMifareIncrement"}, {23, "VmcMifareDecrement"}, {24, "VmcMifareAuthKeyB"},
                  {25, "VmcSwitchReader"}, {26, "VmcIdentity"}, {27, "VmcPollMode"}, {28, "VmcPresence"},
                  {29, "VmcBeep"}, {30, "VmcReadTracksLong"});
