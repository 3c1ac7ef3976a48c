/*
 * Gives the component its time, pauses and local date through one replaceable clock, falling back
 * to the system's while none is set.
 */
#include "clock.h"

#include <w32/sync.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace travik {
namespace {

class SystemClock : public Clock {
 public:
  uint64_t NowMs() override {
    // The steady clock does not jump when the system time is changed, so a polling budget keeps
    // its length.
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
  void SleepMs(unsigned ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  SYSTEMTIME LocalTime() override {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return t;
  }
};

SystemClock g_system;
std::atomic<Clock*> g_clock{nullptr};

}  // namespace

Clock& CurrentClock() {
  Clock* c = g_clock.load();
  return c ? *c : g_system;
}

void SetClock(Clock* clock) { g_clock = clock; }

}  // namespace travik
