// A plain virtual HID device for tests of the HID layer and of libraries
// that only need reports to go somewhere: a feature report read gives back
// the last one written, input reports are what the test queues, output
// reports are kept. It can stall (answer nothing until the caller's
// deadline) to play a hung device.
#pragma once

#include <w32/hid_virtual.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace hidkit {

class LoopbackDevice : public w32::hid::VirtualDevice {
 public:
  explicit LoopbackDevice(w32::hid::Identity identity) : identity_(identity) {}

  w32::hid::Identity identity() const override { return identity_; }
  w32::hid::Status SetFeature(const uint8_t* report, size_t length, w32::hid::Deadline deadline) override;
  w32::hid::Status GetFeature(uint8_t* report, size_t length, w32::hid::Deadline deadline) override;
  w32::hid::Status WriteOutput(const uint8_t* report, size_t length, w32::hid::Deadline deadline) override;
  w32::hid::Status ReadInput(uint8_t* report, size_t length, w32::hid::Deadline deadline) override;
  void FlushInput() override;

  void QueueInput(std::vector<uint8_t> report);
  std::vector<std::vector<uint8_t>> Outputs() const;
  void SetStalled(bool stalled);

 private:
  w32::hid::Status StallUntil(std::unique_lock<std::mutex>& lock, w32::hid::Deadline deadline);

  const w32::hid::Identity identity_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<uint8_t> feature_;
  std::deque<std::vector<uint8_t>> inputs_;
  std::vector<std::vector<uint8_t>> outputs_;
  bool stalled_ = false;
};

}  // namespace hidkit
