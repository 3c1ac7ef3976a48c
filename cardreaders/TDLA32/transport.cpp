/*
 * Carries requests to the terminal and replies back as HID feature reports. An exchange takes the
 * machine-wide mutex, sends every report of the request, reads the first reply report and, for a
 * chained reply, its continuations. The mutex is held until the last report is read, because
 * another process sending in between would mix up the replies. SendReports, ReadReport and
 * ReadContinuations take no lock themselves, so whoever calls them directly must hold a
 * ReaderLock.
 */
#include "transport.h"

#include <w32/error.h>
#include <w32/hid.h>
#include <w32/sync.h>

#include <cstdio>
#include <mutex>

namespace tdla32 {

namespace {

// In the machine's namespace: a service and a desktop program of two
// users on one terminal share it, as every process of one user does.
constexpr char kLockName[] = "Global\\QXOSMutex";

// Threads that arrive together at first use wait for one creation; afterwards g_lock is only read.
std::once_flag g_lockOnce;
HANDLE g_lock = nullptr;

}  // namespace

// The creation is tried once per process. If it fails it is not repeated, and later exchanges run
// without the mutex.
void ReaderLock::EnsureCreated() {
  std::call_once(g_lockOnce, [] {
    g_lock = CreateMutexA(nullptr, FALSE, kLockName);
    // Without it exchanges of other processes are not kept apart: say why.
    if (!g_lock)
      std::fprintf(stderr, "TDLA32: the reader lock %s cannot be made: error %u\n", kLockName,
                   static_cast<unsigned>(GetLastError()));
  });
}

ReaderLock::ReaderLock() {
  EnsureCreated();
  // Without a mutex held_ stays false and the exchange still goes ahead, as no caller in this file
  // asks whether the lock was obtained.
  if (!g_lock) return;
  DWORD r = WaitForSingleObject(g_lock, INFINITE);
  held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

ReaderLock::~ReaderLock() {
  if (held_) ReleaseMutex(g_lock);
}

bool SendReports(HANDLE device, const std::vector<Report>& reports) {
  // Each report is copied because HidD_SetFeature takes a buffer it may write to. Reports sent
  // before a failure are not taken back.
  for (Report r : reports) {
    if (!HidD_SetFeature(device, r.data(), static_cast<ULONG>(r.size()))) return false;
  }
  return true;
}

bool ReadReport(HANDLE device, Report* report) {
  // HidD_GetFeature takes the report ID from byte 0, so clearing the buffer asks for report 0 as
  // well as removing old content.
  report->fill(0);
  return HidD_GetFeature(device, report->data(), static_cast<ULONG>(report->size())) != FALSE;
}

bool ReadContinuations(HANDLE device, size_t count, size_t lastBytes, std::vector<uint8_t>* out) {
  for (size_t i = 0; i < count; ++i) {
    Report r;
    if (!ReadReport(device, &r)) return false;
    // lastBytes must not exceed the data part of a report, which starts at byte 2. When a read
    // fails, the data of earlier reports stays in *out.
    size_t take = i + 1 == count ? lastBytes : kContinuationData;
    out->insert(out->end(), r.begin() + 2, r.begin() + 2 + take);
  }
  return true;
}

bool RunFirstReport(HANDLE device, uint8_t command, const uint8_t* data, size_t size, Report* first) {
  ReaderLock lock;
  return SendReports(device, BuildRequest(command, data, size)) && ReadReport(device, first);
}

Exchange RunExchange(HANDLE device, uint8_t command, const uint8_t* data, size_t size,
                     size_t dataCapacity, bool* tooLong) {
  Exchange ex;
  if (tooLong) *tooLong = false;
  ReaderLock lock;
  if (!SendReports(device, BuildRequest(command, data, size))) {
    ex.outcome = Exchange::kSendFailed;
    return ex;
  }
  if (!ReadReport(device, &ex.first)) {
    ex.outcome = Exchange::kReadFailed;
    return ex;
  }
  const Report& f = ex.first;
  // The outcome stays kDone, since the exchange itself worked; the caller finds the refusal in
  // first[3].
  if (f[3] != 0) return ex;  // the terminal refused: no data
  // The low byte comes first: 00 05 means 1280.
  size_t total = f[4] | (f[5] << 8);
  // A byte 1 other than 0x02 and 0x82 leaves data empty with the outcome kDone, which is why
  // callers have to check the marker.
  if (f[1] == 0x02) {
    ex.overclaims = total > kFirstReplyData;
    ex.data.assign(f.begin() + 6, f.begin() + 6 + std::min(total, kFirstReplyData));
  } else if (f[1] == 0x82) {
    // Checked before any continuation is read, so an oversized claim costs no further reports.
    if (total > dataCapacity) {
      if (tooLong) *tooLong = true;
      return ex;
    }
    ex.data.assign(f.begin() + 6, f.begin() + 6 + std::min(total, kFirstReplyData));
    size_t more = ContinuationCount(total);
    // What the last continuation still has to deliver. A total of 28 needs one: 28 - 27 - 0 leaves
    // 1 byte. A total of 60 needs two: 60 - 27 - 31 leaves 2.
    size_t last = more ? total - kFirstReplyData - (more - 1) * kContinuationData : 0;
    if (!ReadContinuations(device, more, last, &ex.data)) ex.outcome = Exchange::kReadFailed;
  }
  return ex;
}

}  // namespace tdla32
