// Reports to and from the terminal under the reader lock, and the generic
// command exchange.
#pragma once

#include "frames.h"

#include <w32/types.h>

#include <vector>

namespace tdla32 {

// The named system mutex "QXOSMutex" that serialises every exchange of
// every process on the machine, whatever user runs it (it lives in the
// machine-wide namespace as "Global\QXOSMutex"); recursive for its
// holder. Created at first use (the first open) and never closed. A wait
// that comes back abandoned (a holder died mid-exchange) counts as
// obtained.
class ReaderLock {
 public:
  ReaderLock();
  ~ReaderLock();
  ReaderLock(const ReaderLock&) = delete;
  ReaderLock& operator=(const ReaderLock&) = delete;

  static void EnsureCreated();

 private:
  bool held_ = false;
};

// Sends every report of a request (feature reports); false when one cannot
// be sent (refused, unplugged, or no answer within the platform's 5 s).
bool SendReports(HANDLE device, const std::vector<Report>& reports);
// Reads one reply report; false when it cannot be read.
bool ReadReport(HANDLE device, Report* report);
// Reads `count` continuation reports and appends their data (31 bytes
// each, `lastBytes` from the last) to *out.
bool ReadContinuations(HANDLE device, size_t count, size_t lastBytes, std::vector<uint8_t>* out);

// One exchange of the general kind: the request, then the first reply
// report and, when it says so, every continuation. Callers check markers
// and status themselves.
struct Exchange {
  enum Outcome { kDone, kSendFailed, kReadFailed } outcome = kDone;
  Report first{};
  std::vector<uint8_t> data;  // the reply data for byte 1 = 0x02 or 0x82
  // A single-report reply (byte 1 = 0x02) whose length claims more than
  // the report's 27 data bytes; data then holds only what the report has.
  bool overclaims = false;
};
// `dataCapacity` bounds how much reply data a chained reply may deliver;
// a longer claim reads no continuation and leaves data empty with
// *tooLong set.
Exchange RunExchange(HANDLE device, uint8_t command, const uint8_t* data, size_t size,
                     size_t dataCapacity = SIZE_MAX, bool* tooLong = nullptr);

// One request and only the first reply report, under the lock: for
// commands whose whole answer sits in that report. False when a report
// cannot be sent or read.
bool RunFirstReport(HANDLE device, uint8_t command, const uint8_t* data, size_t size, Report* first);

// Handles as the exports get them.
inline HANDLE AsHandle(int handle) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle)); }

}  // namespace tdla32
