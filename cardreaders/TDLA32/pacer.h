// The clock and the pause of the library's waits (the 200 ms polls and
// their 60 s budget, the pauses between ID card steps), in one object that
// component tests replace, so that no test waits a minute.
#pragma once

#include <cstdint>

namespace tdla32 {

class Pacer {
 public:
  virtual ~Pacer() = default;
  virtual uint64_t NowMs() = 0;
  virtual void Pause(uint32_t milliseconds) = 0;
};

Pacer& CurrentPacer();
// Replaces the pacer (null restores the real clock). For tests.
void SetPacer(Pacer* pacer);

}  // namespace tdla32
