// A resident ID card security module (GA 467 frames, preamble AA AA AA 96
// 69) behind a reader that carries each request in a 65-byte HID output
// report and its reply in 65-byte input reports (report id, 64 bytes).
#pragma once

#include <idmodule_sim/card.h>

#include <w32/hid_virtual.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace idmodule {

// The module number parts (A.B-C-D-E).
struct SamId {
  uint16_t a = 5, b = 1;
  uint32_t c = 123, d = 2000000001, e = 3000000002u;
};

// Faults on demand.
struct ModuleFaults {
  bool wrongStart = false;  // the reply's first byte is not 0x02
  int lengthField = -1;     // when >= 0, the reply's length field says this
  size_t cutReply = 0;      // when > 0, the reply is cut to this many bytes
  bool stalled = false;     // no input report at all
};

struct ModuleState {
  bool cardPresent = true;
  IdCard card;
  SamId samId;
  Bytes readReply;  // when set, the read command answers these bytes as they stand
};

class IdModule : public w32::hid::VirtualDevice {
 public:
  IdModule(uint16_t vendor, uint16_t product);

  w32::hid::Identity identity() const override;
  w32::hid::Status SetFeature(const uint8_t*, size_t, w32::hid::Deadline) override;
  w32::hid::Status GetFeature(uint8_t*, size_t, w32::hid::Deadline) override;
  w32::hid::Status WriteOutput(const uint8_t* report, size_t length, w32::hid::Deadline deadline) override;
  w32::hid::Status ReadInput(uint8_t* report, size_t length, w32::hid::Deadline deadline) override;
  void FlushInput() override;

  template <class Fn>
  void Edit(Fn edit) {
    std::lock_guard<std::mutex> lock(mutex_);
    edit(state_, faults_);
  }
  // "> XX XX ..." for each request frame (17 bytes), "< n bytes" for each reply.
  std::vector<std::string> Journal() const;
  void ClearJournal();
  // The (command, parameter) pairs of the requests, in order.
  std::vector<std::pair<uint8_t, uint8_t>> Commands() const;

  // The reply frame of a GA 467 answer: 02, length, reader bytes, preamble,
  // GA length, the three status bytes, the data, two check bytes and 03.
  static Bytes Frame(uint8_t sw1, uint8_t sw2, uint8_t sw3, const Bytes& data);

 private:
  Bytes Answer(uint8_t command, uint8_t parameter);

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  uint16_t vendor_, product_;
  ModuleState state_;
  ModuleFaults faults_;
  std::deque<Bytes> input_;
  std::vector<std::string> journal_;
  std::vector<std::pair<uint8_t, uint8_t>> commands_;
};

}  // namespace idmodule
