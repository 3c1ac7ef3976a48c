/*
 * Keeps a virtual HID device in memory: one side sets and gets a feature report, writes outputs
 * and reads inputs, while the other queues inputs, looks at the written outputs and can stall the
 * device. One mutex guards this state, and one condition variable wakes waiting calls when an
 * input arrives or the stall changes. Calls with a deadline first wait out a stall and return
 * kTimeout, with the state untouched, if it lasts too long.
 */
#include <hidkit/loopback_device.h>

#include <algorithm>
#include <cstring>

namespace hidkit {

using w32::hid::Deadline;
using w32::hid::Status;

Status LoopbackDevice::StallUntil(std::unique_lock<std::mutex>& lock, Deadline deadline) {
  // The condition is tested before any wait, so an unstalled device answers even when the deadline
  // has already passed.
  changed_.wait_until(lock, deadline, [&] { return !stalled_; });
  return stalled_ ? Status::kTimeout : Status::kOk;
}

Status LoopbackDevice::SetFeature(const uint8_t* report, size_t length, Deadline deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (StallUntil(lock, deadline) != Status::kOk) return Status::kTimeout;
  feature_.assign(report, report + length);
  return Status::kOk;
}

Status LoopbackDevice::GetFeature(uint8_t* report, size_t length, Deadline deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (StallUntil(lock, deadline) != Status::kOk) return Status::kTimeout;
  // A shorter stored report is padded with zeros and a longer one is cut: 3 bytes read into a
  // buffer of 8 leave 5 zeros.
  memset(report, 0, length);
  memcpy(report, feature_.data(), std::min(length, feature_.size()));
  return Status::kOk;
}

Status LoopbackDevice::WriteOutput(const uint8_t* report, size_t length, Deadline deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (StallUntil(lock, deadline) != Status::kOk) return Status::kTimeout;
  outputs_.emplace_back(report, report + length);
  return Status::kOk;
}

Status LoopbackDevice::ReadInput(uint8_t* report, size_t length, Deadline deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!changed_.wait_until(lock, deadline, [&] { return !inputs_.empty() && !stalled_; }))
    return Status::kTimeout;
  std::vector<uint8_t> r = std::move(inputs_.front());
  inputs_.pop_front();
  memset(report, 0, length);
  memcpy(report, r.data(), std::min(length, r.size()));
  return Status::kOk;
}

void LoopbackDevice::FlushInput() {
  std::lock_guard<std::mutex> lock(mutex_);
  inputs_.clear();
}

void LoopbackDevice::QueueInput(std::vector<uint8_t> report) {
  std::lock_guard<std::mutex> lock(mutex_);
  inputs_.push_back(std::move(report));
  changed_.notify_all();
}

std::vector<std::vector<uint8_t>> LoopbackDevice::Outputs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return outputs_;
}

void LoopbackDevice::SetStalled(bool stalled) {
  std::lock_guard<std::mutex> lock(mutex_);
  stalled_ = stalled;
  // Wakes all waiters, since readers and writers wait here on different conditions.
  changed_.notify_all();
}

}  // namespace hidkit
