// The two ways a caller reaches a simulated terminal: the master side of a
// pty pair (the caller opens the slave as a serial port) and a virtual HID
// device (0471:7003/7002/7004) with feature reports in and input reports out.
#pragma once

#include <wel32_sim/terminal.h>

#include <w32/hid_virtual.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <thread>

struct termios;

namespace wel32sim {

class PtyTransport {
 public:
  explicit PtyTransport(std::shared_ptr<Terminal> terminal);
  ~PtyTransport();
  PtyTransport(const PtyTransport&) = delete;
  PtyTransport& operator=(const PtyTransport&) = delete;

  bool ok() const { return master_ >= 0; }
  // The slave's path, for DC_init_comm or a COM port map line.
  const std::string& path() const { return path_; }
  // The line settings of the pty as the caller's port left them.
  bool LineSettings(struct termios* t) const;
  // Bytes that reach the port without a request (stale input).
  void Inject(const std::string& bytes);

 private:
  void Loop();
  void Answer(const std::string& reply, bool asTerminal);

  std::shared_ptr<Terminal> terminal_;
  int master_ = -1;
  int slave_ = -1;  // kept open so the master never sees a hang-up
  int wake_[2] = {-1, -1};
  std::string path_;
  std::thread thread_;
};

class HidTerminal : public w32::hid::VirtualDevice {
 public:
  HidTerminal(std::shared_ptr<Terminal> terminal, uint16_t product = 0x7003, size_t payload = 64);

  w32::hid::Identity identity() const override;
  w32::hid::Status SetFeature(const uint8_t* report, size_t length, w32::hid::Deadline deadline) override;
  w32::hid::Status GetFeature(uint8_t* report, size_t length, w32::hid::Deadline deadline) override;
  w32::hid::Status ReadInput(uint8_t* report, size_t length, w32::hid::Deadline deadline) override;
  void FlushInput() override;

  // Feature reports received so far (payload bytes only).
  std::vector<Bytes> FeatureReports() const;

 private:
  std::shared_ptr<Terminal> terminal_;
  const uint16_t product_;
  const size_t payload_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string pending_;
  std::deque<Bytes> inputs_;
  std::vector<Bytes> features_;
};

}  // namespace wel32sim
