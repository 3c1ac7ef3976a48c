// The component in this process with its two stand-in libraries: pty COM
// ports (COM3 the terminal, COM4 the PIN pad, COM5 a Qualcomm port), the
// stand-ins' scripts and journals, and a clock the test drives.
#pragma once

#include "com_ports.h"
#include "component.h"
#include "clock.h"
#include "outside_libraries.h"
#include "shared_port.h"

#include <ck_test/script_journal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>

namespace travik_test {

// Milliseconds pass only when the component sleeps, plus `step` per
// reading, so budgets run out after a known number of polls.
class TestClock : public travik::Clock {
 public:
  uint64_t NowMs() override { return now += step; }
  void SleepMs(unsigned ms) override { now += ms; }
  SYSTEMTIME LocalTime() override { return local; }
  std::atomic<uint64_t> now{0};
  uint64_t step = 1;
  SYSTEMTIME local{2026, 12, 5, 18, 9, 30, 15, 0};
};

class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    travik::SetClock(&clock_);
    // The stand-ins' variables are all made before the component's listener
    // thread starts: it reads the environment (host paths of its log), and
    // adding a variable while another thread reads it may free the array
    // that thread walks. Later scripts only give the variable a new value.
    Script("");
    travik::AttachProcess();
    travik::ProcessState& s = travik::State();
    s.recordedPort = 0;
    s.recordedSpeed = 0;
    s.lastResult = 0;
    s.lastError.clear();
    s.pinPadPort = 0;
    travik::WipeKeys();
  }
  void TearDown() override {
    travik::swiper::ClosePort();
    travik::pinpad::CloseCom();
    travik::DetachProcess(false);
    travik::SetClock(nullptr);
  }
  // Both stand-ins follow `text` (plus the terminal on COM3 and the PIN pad
  // on COM4 unless the text names others) with fresh journals; the
  // libraries are bound again.
  void Script(const std::string& text) {
    std::string base = text;
    if (base.find("terminal_ports") == std::string::npos) base += "\nterminal_ports = 3";
    if (base.find("pinpad_ports") == std::string::npos) base += "\npinpad_ports = 4";
    std::ofstream(swiper_.dir() + "/journal.txt", std::ios::trunc);  // each script starts a fresh journal
    std::ofstream(pin_.dir() + "/journal.txt", std::ios::trunc);
    swiper_.WriteScript(base + "\njournal = " + swiper_.dir() + "/journal.txt\n");
    pin_.WriteScript(base + "\njournal = " + pin_.dir() + "/journal.txt\n");
    travik::BindSwiperLibrary();
    travik::BindPinPadLibrary();
  }
  // The port recorded and open, as after a DevOpen that found COM3.
  void Opened() {
    ASSERT_EQ(card_.DevOpen(0, 0), 0);
    ASSERT_EQ(travik::State().recordedPort, 3);
  }
  size_t SwiperCalls(const std::string& prefix) const { return swiper_.JournalLinesStartingWith(prefix).size(); }
  size_t PinCalls(const std::string& prefix) const { return pin_.JournalLinesStartingWith(prefix).size(); }
  std::string LastError() {
    DeviceErrorRecord e{};
    card_.GetLastDeviceError(&e);
    return e.text;
  }

  TestClock clock_;
  ComPorts ports_{{{3, "USB Serial"}, {4, "PIN pad"}, {5, "Qualcomm HS-USB Diagnostics"}}};
  ck_test::ScriptAndJournal swiper_{"VELMORACARD_SCRIPT", "VELMORACARD_JOURNAL", "swiper"};
  ck_test::ScriptAndJournal pin_{"VM31K7DLL_SCRIPT", "VM31K7DLL_JOURNAL", "pinpad"};
  VMCard card_;
};

}  // namespace travik_test
