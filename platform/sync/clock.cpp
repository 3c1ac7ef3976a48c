// Sleeping and the monotonic clocks: Sleep, SleepEx, GetTickCount(64),
// QueryPerformanceCounter/Frequency and the multimedia timer functions.
#include <w32/error.h>
#include <w32/sync.h>

#include <sched.h>
#include <time.h>

#include <cerrno>

namespace {

constexpr LONGLONG kCounterFrequency = 10000000;  // 100 ns units

timespec Monotonic() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts;
}

void SleepFor(DWORD milliseconds) {
  timespec left{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace

extern "C" {

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  if (milliseconds == INFINITE) {
    for (;;) SleepFor(1000000);
  }
  SleepFor(milliseconds);
}

// Nothing queues user APCs in this layer, so the sleep always runs its
// full time and returns 0.
DWORD SleepEx(DWORD milliseconds, BOOL) {
  Sleep(milliseconds);
  return 0;
}

ULONGLONG GetTickCount64() {
  timespec ts = Monotonic();
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000u + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000u;
}

// Wraps to 0 after 49.7 days, as on Windows.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  timespec ts = Monotonic();
  count->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * kCounterFrequency + ts.tv_nsec / 100;
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  frequency->QuadPart = kCounterFrequency;
  return TRUE;
}

DWORD timeGetTime() { return GetTickCount(); }

// The host clock already has millisecond resolution; the requests are only
// checked.
MMRESULT timeBeginPeriod(UINT period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

MMRESULT timeEndPeriod(UINT period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

}  // extern "C"
