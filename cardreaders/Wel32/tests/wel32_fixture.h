// The library as a caller loads it, with simulated terminals on a pty or
// plugged into this process's HID backend.
#pragma once

#include "exports.h"

#include <wel32_sim/terminal.h>
#include <wel32_sim/transports.h>

#include <ck_test/test_env.h>

#include <w32/hid_virtual.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace wel32test {

using wel32sim::Bytes;
using wel32sim::Terminal;

// The loaded library; W(name) looks an export up by name with the type
// the header declares.
class Loaded {
 public:
  explicit Loaded(const std::string& path = ck_test::BinDir() + "/libWel32.so") : lib_(path) {}
  bool ok() const { return lib_.ok(); }
  const std::string& error() const { return lib_.error(); }
  template <class Fn>
  Fn Get(const char* name) const {
    return lib_.Get<Fn>(name);
  }

 private:
  ck_test::Library lib_;
};

#define W(name) lib.Get<decltype(&::name)>(#name)

// A terminal plugged in as a HID device for the span of a test.
class PluggedHid {
 public:
  explicit PluggedHid(std::shared_ptr<Terminal> terminal, uint16_t product = 0x7003, size_t payload = 64)
      : device(std::make_shared<wel32sim::HidTerminal>(std::move(terminal), product, payload)),
        id_(w32::hid::PlugVirtualDevice(device)) {}
  ~PluggedHid() { w32::hid::UnplugVirtualDevice(id_); }
  PluggedHid(const PluggedHid&) = delete;
  PluggedHid& operator=(const PluggedHid&) = delete;
  std::shared_ptr<wel32sim::HidTerminal> device;

 private:
  int id_;
};

// The request frames of the journal as (command, data) in order.
struct Sent {
  uint8_t command;
  Bytes data;
};
inline std::vector<Sent> SentCommands(const Terminal& t) {
  std::vector<Sent> out;
  for (const std::string& frame : t.Requests()) {
    Sent s{};
    if (wel32sim::ParseRequest(frame, &s.command, &s.data)) out.push_back(s);
  }
  return out;
}

// A library with one terminal opened as USB "AUTO" (handle 180).
class UsbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.ok()) << lib.error();
    ASSERT_EQ(W(DC_CardReader_Open)(&handle, "AUTO"), 0);
    ASSERT_EQ(handle, 180);
    terminal->ClearJournal();
  }
  void TearDown() override { W(DC_CardReader_Close)(handle); }
  std::shared_ptr<Terminal> terminal = std::make_shared<Terminal>();
  PluggedHid plugged{terminal};
  Loaded lib;
  int handle = 0;
};

// A library with one terminal on a pty, opened with DC_init_comm.
class SerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.ok()) << lib.error();
    ASSERT_TRUE(pty.ok());
    handle = W(DC_init_comm)(pty.path().c_str(), 115200);
    ASSERT_GT(handle, 0);
    terminal->ClearJournal();
  }
  void TearDown() override {
    if (handle > 0) W(DC_exit_comm)(handle);
  }
  std::shared_ptr<Terminal> terminal = std::make_shared<Terminal>();
  wel32sim::PtyTransport pty{terminal};
  Loaded lib;
  int handle = 0;
};

inline Bytes B(std::initializer_list<uint8_t> bytes) { return Bytes(bytes); }

}  // namespace wel32test
