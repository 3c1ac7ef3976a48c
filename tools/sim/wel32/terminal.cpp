// The terminal core: decodes a request frame, runs the command on the
// simulated cards and memories, and frames the reply.
#include <wel32_sim/terminal.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace wel32sim {

namespace {

const char kDigits[] = "0123456789ABCDEF";

// Returns -1 for a character that is no hex digit, which lets ParseRequest refuse the frame.
int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Hex(const Bytes& bytes) {
  std::string s;
  for (uint8_t b : bytes) {
    s.push_back(kDigits[b >> 4]);
    s.push_back(kDigits[b & 15]);
  }
  return s;
}

// Gives 0 when the data is too short, so handlers may read address and count first and test the
// data size afterwards.
uint32_t Be32(const Bytes& d, size_t at) {
  if (d.size() < at + 4) return 0;
  return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

// Most significant byte first: 0x01020304 is appended as 01 02 03 04.
void PutBe32(Bytes& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

constexpr uint8_t kOk = 0x00, kRefused = 0x01, kNoCard = 0x86, kBadRange = 0x8F, kUnknown = 0x7F;

// A range [at, at + n) inside a memory of `size` bytes.
bool Fits(uint32_t at, uint32_t n, size_t size) { return at <= size && n <= size - at; }

}  // namespace

std::string HexSpaced(const Bytes& bytes) {
  std::string s;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) s.push_back(' ');
    s.push_back(kDigits[bytes[i] >> 4]);
    s.push_back(kDigits[bytes[i] & 15]);
  }
  return s;
}

// Checks and decodes a request; command and data are written only on success. "D&C0006100313"
// decodes to 10 03 13, which is command 0x10, data 03 and check byte 13.
bool ParseRequest(const std::string& frame, uint8_t* command, Bytes* data) {
  // The 7-byte header plus two digits per byte always makes an odd size, and 11 is the header with
  // just a command and a check byte.
  if (frame.size() < 11 || frame.compare(0, 3, "D&C") != 0 || (frame.size() % 2) == 0) return false;
  Bytes all;
  for (size_t i = 7; i + 1 < frame.size(); i += 2) {
    int hi = Nibble(frame[i]), lo = Nibble(frame[i + 1]);
    if (hi < 0 || lo < 0) return false;
    all.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  // The check byte is the xor of the bytes before it, so the xor over all of them must be 0.
  uint8_t x = 0;
  for (uint8_t b : all) x ^= b;
  if (x != 0 || all.size() < 2) return false;
  *command = all[0];
  data->assign(all.begin() + 1, all.end() - 1);
  return true;
}

Terminal::Terminal() {
  // Mode words: mode 3, track flags 1.
  const uint8_t words[16] = {0xA1, 0x02, 0xFD, 0xB1, 0xA2, 0x00, 0xFF, 0xB2,
                             0xA3, 0x00, 0xFF, 0xB3, 0xA4, 0x00, 0xFF, 0xB4};
  std::memcpy(state_.eeprom.data(), words, 16);
  // sizeof - 1 in the copy below leaves out the closing zero of the string.
  const char version[] = "0015WEL32-SIM V1.00";
  std::memcpy(state_.eeprom.data() + 64, version, sizeof version - 1);
  const uint8_t serial[16] = {'W', 'S', 0x20, 0x26, 0x12, 0x18, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
  std::memcpy(state_.eeprom.data() + 64 + 300, serial, 16);
  // Sector keys start as all FF, and each block is filled with its own number, so a read of block
  // 5 returns bytes of 05.
  for (auto& k : state_.sectorKeys) k.fill(0xFF);
  for (size_t i = 0; i < state_.blocks.size(); ++i) state_.blocks[i].fill(static_cast<uint8_t>(i));
  state_.sle4442[6] = 0x00;
  state_.sle4442[7] = 0x15;
  state_.sle4428[6] = 0x00;
  state_.sle4428[7] = 0x13;
  // The last two bytes of this memory are the code that command 0x97 compares, so the code starts
  // as FF FF.
  state_.sle4428[1022] = 0xFF;
  state_.sle4428[1023] = 0xFF;
}

// The callback runs with mutex_ held and must not call other locking methods of Terminal, or it
// would deadlock.
void Terminal::Edit(const std::function<void(State&, Faults&)>& edit) {
  std::lock_guard<std::mutex> lock(mutex_);
  edit(state_, faults_);
}

// Returns a copy, so the caller can inspect it while commands go on changing the terminal.
State Terminal::state() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_;
}

Faults Terminal::faults() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return faults_;
}

std::vector<std::string> Terminal::Journal() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return journal_;
}

void Terminal::ClearJournal() {
  std::lock_guard<std::mutex> lock(mutex_);
  journal_.clear();
}

// Picks the request lines that Process logs and cuts off the "> " mark. The lock is taken inside
// Journal(), so it must not be held here.
std::vector<std::string> Terminal::Requests() const {
  std::vector<std::string> out;
  for (const std::string& line : Journal())
    if (line.rfind("> ", 0) == 0) out.push_back(line.substr(2));
  return out;
}

// The sink is called from Log with mutex_ held, so it must not call back into the terminal.
void Terminal::SetJournalSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  sink_ = std::move(sink);
}

// Takes no lock itself; callers must already hold mutex_.
void Terminal::Log(const std::string& line) {
  journal_.push_back(line);
  if (sink_) sink_(line);
}

// Replaces the stored id as a whole, and no reply is produced.
void Terminal::AcceptRaw(const Bytes& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_.id = bytes;
  Log("raw " + HexSpaced(bytes));
}

// Holds the lock for the whole command, so requests from both transports run one after the other
// and their journal lines do not mix.
std::string Terminal::Process(const std::string& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  Log("> " + request);
  uint8_t command = 0;
  Bytes data, reply;
  uint8_t status;
  if (!ParseRequest(request, &command, &data)) {
    status = kRefused;
  } else {
    // A command listed in the refuse faults gets its set status without reaching Handle, so it
    // changes no state.
    auto refusal = faults_.refuse.find(command);
    status = refusal != faults_.refuse.end() ? refusal->second : Handle(command, data, &reply);
  }
  // Handlers may have filled the reply before they failed; data goes out only with kOk.
  if (status != kOk) reply.clear();
  // The command has already been carried out at this point; only the answer is withheld.
  if (faults_.silent) {
    Log("< (silent)");
    return {};
  }
  std::string frame = Reply(status, reply);
  Log("< " + frame);
  return frame;
}

// Status 00 with data 04 00 has check byte 04 and gives "D&C000800040004". The length counts hex
// digits, not bytes.
std::string Terminal::Reply(uint8_t status, const Bytes& data) const {
  Bytes body{status};
  body.insert(body.end(), data.begin(), data.end());
  uint8_t x = 0;
  for (uint8_t b : body) x ^= b;
  if (faults_.badCheck) x ^= 0x5A;
  body.push_back(x);
  std::string digits = Hex(body);
  // Added before the length is taken, so the header agrees with the odd number of digits.
  if (faults_.oddLength) digits.insert(digits.begin(), '0');
  char length[5];
  std::snprintf(length, sizeof length, "%04X", static_cast<unsigned>(digits.size()));
  std::string frame = std::string("D&C") + length + digits;
  // Starts at 3 to leave the "D&C" lead alone; the length digits are lowered along with the data.
  if (faults_.lowerCase)
    for (size_t i = 3; i < frame.size(); ++i) frame[i] = static_cast<char>(std::tolower(frame[i]));
  return frame;
}

// Runs one command on the state under the lock held by Process. The data goes to r, which counts
// only when kOk is returned.
uint8_t Terminal::Handle(uint8_t command, const Bytes& d, Bytes* r) {
  State& s = state_;
  auto arg = [&](size_t i) -> uint8_t { return i < d.size() ? d[i] : 0; };
  switch (command) {
    // ---- terminal services ----
    case 0x60: *r = s.version; return kOk;
    // The two bytes form one number, high byte first: 01 F4 is logged as 500.
    case 0x21: Log("beep " + std::to_string(arg(0) << 8 | arg(1))); return kOk;
    case 0x11: Log("led " + std::to_string(arg(0)) + " " + std::to_string(arg(1))); return kOk;
    case 0x10: Log("baud code " + std::to_string(arg(0))); return kOk;
    case 0x24:
      if (d.size() != 12) return kRefused;
      std::copy(d.begin(), d.end(), s.clock.begin());
      return kOk;
    case 0x25: r->assign(s.clock.begin(), s.clock.end()); return kOk;
    case 0x29:
    case 0x2B: {
      uint32_t at = Be32(d, 0), n = Be32(d, 4);
      const uint8_t* mem = command == 0x29 ? s.eeprom.data() : s.flash.data();
      size_t size = command == 0x29 ? s.eeprom.size() : s.flash.size();
      // Be32 may have returned 0 for short data, so the size test has to pass before the range
      // means anything.
      if (d.size() != 8 || !Fits(at, n, size)) return kBadRange;
      r->assign(mem + at, mem + at + n);
      return kOk;
    }
    case 0x2A:
    case 0x2C: {
      uint32_t at = Be32(d, 0), n = Be32(d, 4);
      uint8_t* mem = command == 0x2A ? s.eeprom.data() : s.flash.data();
      size_t size = command == 0x2A ? s.eeprom.size() : s.flash.size();
      // A write carries address, count and exactly that many bytes: two bytes at address 16 make
      // 10 bytes of data.
      if (d.size() != 8 + n || !Fits(at, n, size)) return kBadRange;
      std::copy(d.begin() + 8, d.end(), mem + at);
      return kOk;
    }
    // ---- stripe ----
    case 0x37: Log("mag start"); return kOk;
    case 0x38: Log("mag end"); return kOk;
    case 0x36:
    case 0x39: {
      if (!s.swiped) return kRefused;
      // A preset stripeReply replaces the answer built from the tracks.
      if (!s.stripeReply.empty()) {
        *r = s.stripeReply;
        return kOk;
      }
      // Each track is sent as a length byte and its text, so an empty track still takes up a 00
      // and the later ones keep their place.
      for (const std::string& t : s.tracks) {
        r->push_back(static_cast<uint8_t>(t.size()));
        r->insert(r->end(), t.begin(), t.end());
      }
      return kOk;
    }
    // ---- contactless ----
    case 0x42:
      if (!s.typeACard) return kRefused;
      *r = {0x04, 0x00};
      return kOk;
    case 0x43:
      if (!s.typeACard) return kRefused;
      PutBe32(*r, s.serial);
      return kOk;
    case 0x44: {
      Bytes want;
      PutBe32(want, s.serial);
      // The serial must match byte for byte, high byte first, after one leading byte that is not
      // examined.
      if (d.size() != 5 || !std::equal(want.begin(), want.end(), d.begin() + 1)) return kRefused;
      *r = {0x08};
      return kOk;
    }
    case 0x45:
      // The index in byte 1 must be below 16; the six key bytes follow it. Loading only stores the
      // key, and 0x46 compares it with the sector's key.
      if (d.size() != 8 || arg(1) >= 16) return kRefused;
      std::copy(d.begin() + 2, d.end(), s.loadedKeys[arg(1)].begin());
      return kOk;
    case 0x46:
      if (arg(1) >= 16 || s.loadedKeys[arg(1)] != s.sectorKeys[arg(1)]) return kRefused;
      return kOk;
    case 0x4F:
      // This form brings the key along and names a block, not a sector. Four blocks share a key,
      // so block 13 is checked against sector 3.
      if (d.size() != 8 || arg(1) >= 64 || !std::equal(d.begin() + 2, d.end(), s.sectorKeys[arg(1) / 4].begin()))
        return kRefused;
      return kOk;
    case 0x47: Log("halt"); return kOk;
    case 0x48:
      if (arg(0) >= 64) return kRefused;
      r->assign(s.blocks[arg(0)].begin(), s.blocks[arg(0)].end());
      return kOk;
    case 0x49:
      if (d.size() != 17 || arg(0) >= 64) return kRefused;
      std::copy(d.begin() + 1, d.end(), s.blocks[arg(0)].begin());
      return kOk;
    case 0x4A: s.values[arg(0)] = static_cast<int32_t>(Be32(d, 1)); return d.size() == 5 ? kOk : kRefused;
    case 0x4B:
    case 0x4C: {
      auto it = s.values.find(arg(0));
      if (it == s.values.end() || d.size() != 5) return kRefused;
      int32_t v = static_cast<int32_t>(Be32(d, 1));
      // 0x4B adds the amount and 0x4C subtracts it; a value that was not set before is refused
      // above.
      it->second += command == 0x4B ? v : -v;
      return kOk;
    }
    case 0x4D: {
      auto it = s.values.find(arg(0));
      if (it == s.values.end()) return kRefused;
      PutBe32(*r, static_cast<uint32_t>(it->second));
      return kOk;
    }
    case 0x4E: {
      auto it = s.values.find(arg(0));
      if (it == s.values.end()) return kRefused;
      // Copies the value to the second number, creating that entry if it does not exist yet.
      s.values[arg(1)] = it->second;
      return kOk;
    }
    case 0x40: case 0x41: case 0x5A: case 0x5B: case 0x5E: return kOk;
    case 0x55: return s.typeACard || s.proCard ? kOk : kRefused;
    case 0x56: PutBe32(*r, s.serial); return kOk;
    case 0x57: *r = s.ats; return kOk;
    case 0x58: *r = d; return kOk;
    case 0x5F: *r = {0x00, 0x00}; return kOk;
    // ---- processor cards ----
    case 0x50:
      if (!s.proCard) return kRefused;
      // Here a length byte goes in front of the ATS; 0x51 sends the same bytes without it.
      r->push_back(static_cast<uint8_t>(s.ats.size()));
      r->insert(r->end(), s.ats.begin(), s.ats.end());
      return kOk;
    case 0x51:
      if (!s.proCard) return kRefused;
      *r = s.ats;
      return kOk;
    case 0x52:
    case 0x54: {
      // The APDU starts after one byte for 0x52 and after two for 0x54, and must have at least
      // four bytes.
      size_t skip = command == 0x52 ? 1 : 2;
      if (!s.proCard || d.size() < skip + 4) return kRefused;
      Bytes apdu(d.begin() + skip, d.end());
      // Answers are looked up by the APDU in upper-case hex without spaces, so keys must be
      // written that way. An APDU with no entry is answered with 90 00.
      auto it = s.apduAnswers.find(Hex(apdu));
      *r = it != s.apduAnswers.end() ? it->second : Bytes{0x90, 0x00};
      return kOk;
    }
    // ---- contact slots ----
    case 0x30:
      if (arg(0) < 0x0C || arg(0) > 0x10) return kRefused;
      // The slot is remembered for 0x31, 0x34 and 0x35, which take no slot number of their own.
      s.slot = arg(0);
      return kOk;
    case 0x31: {
      auto it = s.atrs.find(s.slot);
      if (it == s.atrs.end() || it->second.empty()) return kNoCard;
      *r = it->second;
      return kOk;
    }
    case 0x32: {
      // Unlike 0x31, this command names its slot in the request and leaves the selected one as it
      // is.
      auto it = s.atrs.find(arg(0));
      if (it == s.atrs.end() || it->second.empty()) return kNoCard;
      // Byte 1 is the APDU length and must match what follows: a 5-byte APDU makes 7 bytes of
      // data.
      if (d.size() < 2 || d.size() != 2u + arg(1)) return kBadRange;
      Bytes apdu(d.begin() + 2, d.end());
      auto answer = s.apduAnswers.find(Hex(apdu));
      *r = answer != s.apduAnswers.end() ? answer->second : Bytes{0x90, 0x00};
      return kOk;
    }
    case 0x34: Log("power off " + std::to_string(s.slot)); return kOk;
    case 0x35: return s.atrs.count(s.slot) ? kOk : kNoCard;
    // ---- SLE4442 ----
    case 0xA0: case 0xA2: return kOk;
    case 0xA3: {
      uint32_t at = arg(0), n = static_cast<uint32_t>(arg(1) << 8 | arg(2));
      if (!Fits(at, n, 256)) return kBadRange;
      r->assign(s.sle4442.begin() + at, s.sle4442.begin() + at + n);
      return kOk;
    }
    case 0xA4: {
      uint32_t at = arg(0), n = static_cast<uint32_t>(arg(1) << 8 | arg(2));
      if (!Fits(at, n, 256) || d.size() != 3 + n) return kBadRange;
      if (!s.sle4442Verified) return kRefused;
      for (uint32_t i = 0; i < n; ++i) {
        // Only the first 32 bytes have protection flags. A protected byte is skipped silently, and
        // the command still returns kOk.
        bool locked = at + i < 32 && s.sle4442Protected[at + i];
        if (!locked) s.sle4442[at + i] = d[3 + i];
      }
      return kOk;
    }
    case 0xA5: {
      uint32_t at = arg(0), n = arg(1);
      if (!Fits(at, n, 32)) return kBadRange;
      r->assign(s.sle4442Protected.begin() + at, s.sle4442Protected.begin() + at + n);
      return kOk;
    }
    case 0xA6: {
      uint32_t at = arg(0), n = arg(1);
      if (!Fits(at, n, 32) || d.size() != 2 + n) return kBadRange;
      // A byte becomes protected only if the request repeats its present value; a mismatch is
      // passed over without an error.
      for (uint32_t i = 0; i < n; ++i)
        if (s.sle4442[at + i] == d[2 + i]) s.sle4442Protected[at + i] = 1;
      return kOk;
    }
    case 0xA7:
      *r = {s.sle4442Counter, s.sle4442Code[0], s.sle4442Code[1], s.sle4442Code[2]};
      return kOk;
    case 0xA8:
      if (!s.sle4442Verified || d.size() != 3) return kRefused;
      std::copy(d.begin(), d.end(), s.sle4442Code.begin());
      return kOk;
    case 0xA9:
      // At 0 even the right code is refused, so the card stays blocked until the state is edited.
      if (s.sle4442Counter == 0) return kRefused;
      if (d.size() == 3 && std::equal(d.begin(), d.end(), s.sle4442Code.begin())) {
        s.sle4442Counter = 0x07;
        s.sle4442Verified = true;
        return kOk;
      }
      // Clears the lowest set bit, so wrong codes take the counter from 7 to 6, 4 and 0. Data of
      // the wrong length counts as a wrong code.
      s.sle4442Counter = static_cast<uint8_t>(s.sle4442Counter & (s.sle4442Counter - 1));
      return kRefused;
    // ---- SLE4428 ----
    case 0x90: case 0x92: return kOk;
    case 0x93: {
      uint32_t at = Be32(d, 0), n = Be32(d, 4);
      if (d.size() != 9 || !Fits(at, n, 1024)) return kBadRange;
      // Byte 8 chooses what is read: 0 gives the memory, any other value the protection flags.
      const auto& mem = arg(8) ? s.sle4428Protected : s.sle4428;
      r->assign(mem.begin() + at, mem.begin() + at + n);
      return kOk;
    }
    case 0x94: {
      uint32_t at = Be32(d, 0), n = Be32(d, 4);
      if (!Fits(at, n, 1024) || d.size() != 9 + n) return kBadRange;
      for (uint32_t i = 0; i < n; ++i) {
        // Protected bytes are skipped without an error. When byte 8 is set, each byte written is
        // protected in the same step.
        if (s.sle4428Protected[at + i]) continue;
        s.sle4428[at + i] = d[9 + i];
        if (arg(8)) s.sle4428Protected[at + i] = 1;
      }
      return kOk;
    }
    case 0x95: *r = {s.sle4428Counter}; return kOk;
    case 0x96:
      if (!s.sle4428Verified || d.size() != 2) return kRefused;
      // The code lives in the memory itself, so changing it here also changes what a read of the
      // last two bytes returns.
      s.sle4428[1022] = d[0];
      s.sle4428[1023] = d[1];
      return kOk;
    case 0x97:
      if (d.size() == 2 && d[0] == s.sle4428[1022] && d[1] == s.sle4428[1023]) {
        s.sle4428Verified = true;
        return kOk;
      }
      s.sle4428Counter = static_cast<uint8_t>(s.sle4428Counter >> 1);
      return kRefused;
    // ---- 24Cxx ----
    case 0x80: case 0x81: case 0x82: return kOk;
    case 0x83:
    case 0x85: {
      // Both read commands share this code, and the size of eeprom24 sets the limit.
      uint32_t at = Be32(d, 0), n = Be32(d, 4);
      if (d.size() != 8 || !Fits(at, n, s.eeprom24.size())) return kBadRange;
      r->assign(s.eeprom24.begin() + at, s.eeprom24.begin() + at + n);
      return kOk;
    }
    case 0x84:
    case 0x86: {
      uint32_t at = Be32(d, 0), n = Be32(d, 4);
      if (!Fits(at, n, s.eeprom24.size()) || d.size() != 8 + n) return kBadRange;
      std::copy(d.begin() + 8, d.end(), s.eeprom24.begin() + at);
      return kOk;
    }
    default:
      // The module commands have their own switch in modules.cpp, which also gives the answer for
      // unknown commands.
      return HandleModules(command, d, r);
  }
}

}  // namespace wel32sim
