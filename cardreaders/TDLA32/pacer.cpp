/*
 * Supplies the process-wide pacer, a steady clock with a real sleep unless another is set.
 */
#include "pacer.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace tdla32 {

namespace {

class RealPacer : public Pacer {
 public:
  uint64_t NowMs() override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
  void Pause(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

RealPacer g_real;
// Atomic, so a pacer can be swapped while others fetch it; the pointer is not owned and must
// outlive its use.
std::atomic<Pacer*> g_current{&g_real};

}  // namespace

Pacer& CurrentPacer() { return *g_current.load(); }
void SetPacer(Pacer* pacer) { g_current = pacer ? pacer : &g_real; }

}  // namespace tdla32
