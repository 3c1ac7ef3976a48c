// The one clock of the component: the polling budgets (50 s, 10 s), the
// pauses between polls and the daily log's date. Tests put their own in.
#pragma once

#include <w32/types.h>

#include <cstdint>

namespace travik {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint64_t NowMs() = 0;
  virtual void SleepMs(unsigned ms) = 0;
  virtual SYSTEMTIME LocalTime() = 0;
};

// The clock in use (the system's unless a test set one).
Clock& CurrentClock();
// Puts `clock` in use; null restores the system's. Not owned.
void SetClock(Clock* clock);

}  // namespace travik
