/*
 * Makes version 1 UUIDs from generator state shared by the whole process and guarded by one mutex.
 * The first call draws the node and clock sequence at random; later calls compare the clock with
 * the last tick to decide whether the counter or the clock sequence must change. The result is
 * then packed into fields, which CA_UUIDToString prints as hex.
 */
#include "base/ca_uuid.h"

#include <sys/random.h>

#include <ctime>
#include <mutex>

namespace {

struct GeneratorState {
  std::mutex lock;
  bool initialised = false;
  uint64_t lastTime = 0;
  uint32_t counter = 0;
  uint16_t clockSeq = 0;
  uint16_t nodeHigh = 0;
  uint32_t nodeLow = 0;
};

GeneratorState& State() {
  static GeneratorState state;
  return state;
}

// 100-nanosecond intervals since 1582-10-15 00:00 UTC, in milliseconds'
// resolution.
uint64_t Timestamp() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  const uint64_t ms = (static_cast<uint64_t>(ts.tv_sec) + 12219292800ull) * 1000ull +
                      static_cast<uint64_t>(ts.tv_nsec / 1000000);
  // One millisecond spans 10000 units, which leaves room for the counter between two ticks.
  return ms * 10000ull;
}

void RandomBytes(void* out, size_t n) {
  auto* p = static_cast<uint8_t*>(out);
  while (n > 0) {
    // getrandom may deliver fewer bytes than asked for, so the loop continues with the rest.
    ssize_t got = getrandom(p, n, 0);
    if (got <= 0) {
      // No entropy source: fall back to the clock so ids still vary.
      uint64_t t = Timestamp() ^ reinterpret_cast<uintptr_t>(&n);
      for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(t >> ((i % 8) * 8));
      return;
    }
    p += got;
    n -= static_cast<size_t>(got);
  }
}

}  // namespace

void CA_GenerateUUID(CA_UUID* uuid) {
  if (!uuid) return;
  GeneratorState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  uint64_t t = Timestamp();
  if (!s.initialised) {
    uint8_t r[8];
    RandomBytes(r, sizeof r);
    // The high byte of nodeHigh is printed first, so 0x0100 is the lowest bit of the node's first
    // octet.
    s.nodeHigh = static_cast<uint16_t>((r[0] | (r[1] << 8)) | 0x0100);
    s.clockSeq = static_cast<uint16_t>(r[2] | (r[3] << 8));
    s.nodeLow = static_cast<uint32_t>(r[4]) | (static_cast<uint32_t>(r[5]) << 8) |
                (static_cast<uint32_t>(r[6]) << 16) | (static_cast<uint32_t>(r[7]) << 24);
    s.lastTime = t;
    s.counter = 0;
    s.initialised = true;
  } else if (t < s.lastTime) {
    // The clock went back, so earlier timestamps may recur; a new sequence number keeps their ids
    // apart.
    ++s.clockSeq;
    s.counter = 0;
    s.lastTime = t;
  } else if (t == s.lastTime) {
    // lastTime keeps the bare tick so that further calls in this millisecond still match it. The
    // first call of a tick uses t, the next t + 1, then t + 2.
    t = t + s.counter + 1;
    ++s.counter;
  } else {
    s.counter = 0;
    s.lastTime = t;
  }
  uuid->timeLow = static_cast<uint32_t>(t);
  uuid->timeMid = static_cast<uint16_t>(t >> 32);
  uuid->timeHiAndVersion = static_cast<uint16_t>(((t >> 48) & 0x0FFF) | 0x1000);
  // The top two bits become binary 10, the RFC variant, so this group starts with 8, 9, a or b.
  uuid->clockSeq = static_cast<uint16_t>((s.clockSeq & 0x3FFF) | 0x8000);
  uuid->nodeHigh = s.nodeHigh;
  uuid->nodeLow = s.nodeLow;
}

CCA_String CA_UUIDToString(const CA_UUID& u) {
  CCA_String text;
  text.Format("%08lx-%04x-%04x-%04x-%04x%08lx", static_cast<unsigned long>(u.timeLow),
              static_cast<unsigned>(u.timeMid), static_cast<unsigned>(u.timeHiAndVersion),
              static_cast<unsigned>(u.clockSeq), static_cast<unsigned>(u.nodeHigh),
              static_cast<unsigned long>(u.nodeLow));
  return text;
}

CCA_String CA_CreateUUIDString() {
  CA_UUID u;
  CA_GenerateUUID(&u);
  return CA_UUIDToString(u);
}
