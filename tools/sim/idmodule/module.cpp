/*
 * Plays the card module in memory: a request report comes in through WriteOutput, which checks it,
 * has Answer pick a reply from the scripted state, applies the requested faults and cuts the
 * result into input reports. ReadInput then hands those out one at a time, waiting until one
 * arrives or the deadline passes. One mutex guards the state, faults, queue and journal, because
 * tests may edit or inspect them while another thread exchanges reports.
 */
#include <idmodule_sim/module.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace idmodule {

namespace {

constexpr size_t kReport = 65;
constexpr size_t kPayload = kReport - 1;
constexpr uint8_t kPreamble[5] = {0xAA, 0xAA, 0xAA, 0x96, 0x69};

// Least significant byte first: 2000000001 (0x77359401) in 4 bytes gives 01 94 35 77.
void PutLe(Bytes& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::string Spaced(const uint8_t* p, size_t n) {
  std::string s;
  // Room for a space, two digits and the terminating null.
  char hex[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", p[i]);
    s += hex;
  }
  return s;
}

}  // namespace

IdModule::IdModule(uint16_t vendor, uint16_t product) : vendor_(vendor), product_(product) {}

w32::hid::Identity IdModule::identity() const {
  w32::hid::Identity id;
  id.vendor = vendor_;
  id.product = product_;
  id.inputLength = kReport;
  id.outputLength = kReport;
  return id;
}

w32::hid::Status IdModule::SetFeature(const uint8_t*, size_t, w32::hid::Deadline) {
  return w32::hid::Status::kRefused;
}
w32::hid::Status IdModule::GetFeature(uint8_t*, size_t, w32::hid::Deadline) { return w32::hid::Status::kRefused; }

Bytes IdModule::Frame(uint8_t sw1, uint8_t sw2, uint8_t sw3, const Bytes& data) {
  // 16 bytes stand before the data and 3 after it, so an empty answer is 19 bytes long (00 13).
  size_t total = 16 + data.size() + 3;
  Bytes f = {0x02, static_cast<uint8_t>(total >> 8), static_cast<uint8_t>(total), 0x06, 0x00, 0x00};
  f.insert(f.end(), kPreamble, kPreamble + 5);
  // Counts the three status bytes, the data and the first check byte, but not the second check
  // byte or the 03.
  size_t gaLength = data.size() + 4;
  f.push_back(static_cast<uint8_t>(gaLength >> 8));
  f.push_back(static_cast<uint8_t>(gaLength));
  f.push_back(sw1);
  f.push_back(sw2);
  f.push_back(sw3);
  f.insert(f.end(), data.begin(), data.end());
  // The first check byte covers the GA part only, from its length at index 11. With no data and
  // status 00 00 9F it is 04 ^ 9F = 9B. The second covers everything before it, the first
  // included, so the order matters.
  uint8_t x = 0;
  for (size_t i = 11; i < f.size(); ++i) x ^= f[i];
  f.push_back(x);
  uint8_t y = 0;
  for (uint8_t b : f) y ^= b;
  f.push_back(y);
  f.push_back(0x03);
  return f;
}

// Reads `state_` without locking; WriteOutput calls it with the mutex held.
Bytes IdModule::Answer(uint8_t command, uint8_t parameter) {
  const ModuleState& s = state_;
  if (command == 0x20 && parameter == 0x01) return Frame(0, 0, s.cardPresent ? 0x9F : 0x80, {});
  if (command == 0x20 && parameter == 0x02)
    return s.cardPresent ? Frame(0, 0, 0x90, Bytes(8, 0)) : Frame(0, 0, 0x81, {});
  if (command == 0x30 && parameter == 0x10) {
    // Comes before the card check, so scripted bytes are answered even with no card present, and
    // without a frame around them.
    if (!s.readReply.empty()) return s.readReply;
    if (!s.cardPresent) return Frame(0, 0, 0x41, {});
    bool fp = s.card.fingerprint.size() == 1024;
    // Three big-endian lengths: text 256, photo 1024, and fingerprint 1024 or 0. A fingerprint of
    // another size counts as none. Without one the data is 6 + 256 + 1024 = 1286 bytes.
    Bytes data = {0x01, 0x00, 0x04, 0x00, static_cast<uint8_t>(fp ? 0x04 : 0x00), 0x00};
    Bytes text = TextBlock(s.card), photo = PhotoBlock(s.card);
    data.insert(data.end(), text.begin(), text.end());
    data.insert(data.end(), photo.begin(), photo.end());
    if (fp) data.insert(data.end(), s.card.fingerprint.begin(), s.card.fingerprint.end());
    return Frame(0, 0, 0x90, data);
  }
  if (command == 0x30 && parameter == 0x03) {
    if (!s.cardPresent || s.card.appendedAddress.empty()) return Frame(0, 0, 0x41, {});
    return Frame(0, 0, 0x90, AddressField(s.card));
  }
  if (command == 0x12 && parameter == 0xFF) {
    Bytes data;
    PutLe(data, s.samId.a, 2);
    PutLe(data, s.samId.b, 2);
    PutLe(data, s.samId.c, 4);
    PutLe(data, s.samId.d, 4);
    PutLe(data, s.samId.e, 4);
    return Frame(0, 0, 0x90, data);
  }
  return Frame(0, 0, 0x21, {});  // a command the module does not know
}

w32::hid::Status IdModule::WriteOutput(const uint8_t* report, size_t length, w32::hid::Deadline) {
  std::lock_guard<std::mutex> lock(mutex_);
  // One report id byte and a 17-byte frame are the least that can be parsed.
  if (length < 18) return w32::hid::Status::kFailed;
  const uint8_t* f = report + 1;
  journal_.push_back("> " + Spaced(f, 17));
  // The length must read 00 11 (17). f[14] is the XOR of the GA length, command and parameter: 00
  // 03 20 01 gives 22. f[15], checked below, is the XOR of the first 15 bytes.
  bool wellFormed = f[0] == 0x02 && f[1] == 0x00 && f[2] == 0x11 && std::memcmp(f + 5, kPreamble, 5) == 0 &&
                    f[16] == 0x03 && (f[10] ^ f[11] ^ f[12] ^ f[13]) == f[14];
  uint8_t check = 0;
  for (int i = 0; i < 15; ++i) check ^= f[i];
  wellFormed = wellFormed && check == f[15];
  // Recorded for malformed requests too, which are answered with status 00 00 10.
  commands_.emplace_back(f[12], f[13]);
  Bytes reply = wellFormed ? Answer(f[12], f[13]) : Frame(0, 0, 0x10, {});
  // Faults are applied to the finished frame, so the check bytes still belong to the unaltered
  // reply.
  if (faults_.wrongStart) reply[0] = 0x07;
  if (faults_.lengthField >= 0) {
    reply[1] = static_cast<uint8_t>(faults_.lengthField >> 8);
    reply[2] = static_cast<uint8_t>(faults_.lengthField);
  }
  if (faults_.cutReply && faults_.cutReply < reply.size()) reply.resize(faults_.cutReply);
  journal_.push_back("< " + std::to_string(reply.size()) + " bytes");
  // The journal shows the reply although nothing is queued, so the reader runs into its timeout.
  if (faults_.stalled) return w32::hid::Status::kOk;
  for (size_t at = 0; at < reply.size(); at += kPayload) {
    // Byte 0 stays zero as the report id and unused payload is zero-filled. A 1305-byte reply
    // takes 21 reports.
    Bytes r(kReport, 0);
    std::copy(reply.begin() + at, reply.begin() + std::min(reply.size(), at + kPayload), r.begin() + 1);
    input_.push_back(std::move(r));
  }
  ready_.notify_all();
  return w32::hid::Status::kOk;
}

w32::hid::Status IdModule::ReadInput(uint8_t* report, size_t length, w32::hid::Deadline deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The wait releases the mutex, so WriteOutput can queue a reply meanwhile. A report already
  // queued is returned even if the deadline has passed.
  if (!ready_.wait_until(lock, deadline, [&] { return !input_.empty(); })) return w32::hid::Status::kTimeout;
  const Bytes& r = input_.front();
  std::memset(report, 0, length);
  // A shorter buffer gets only the start of the report; the rest is lost with the pop.
  std::memcpy(report, r.data(), std::min(length, r.size()));
  input_.pop_front();
  return w32::hid::Status::kOk;
}

void IdModule::FlushInput() {
  std::lock_guard<std::mutex> lock(mutex_);
  input_.clear();
}

std::vector<std::string> IdModule::Journal() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return journal_;
}

void IdModule::ClearJournal() {
  std::lock_guard<std::mutex> lock(mutex_);
  journal_.clear();
  // Cleared together with the journal so that both describe the same requests.
  commands_.clear();
}

std::vector<std::pair<uint8_t, uint8_t>> IdModule::Commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}

}  // namespace idmodule
