// A clock that only moves when the library pauses (plus `tick` at every
// reading), counting the pauses.
#pragma once

#include "pacer.h"

#include <atomic>
#include <vector>

namespace tdla32test {

class FakePacer : public tdla32::Pacer {
 public:
  explicit FakePacer(uint64_t tick = 0) : tick_(tick) { tdla32::SetPacer(this); }
  ~FakePacer() override { tdla32::SetPacer(nullptr); }
  uint64_t NowMs() override { return now_ += tick_; }
  void Pause(uint32_t ms) override {
    now_ += ms;
    pauses.push_back(ms);
  }
  std::vector<uint32_t> pauses;

 private:
  uint64_t tick_;
  std::atomic<uint64_t> now_{1000};
};

}  // namespace tdla32test
