// The platform layer's sync functions are found by name in libw32.so, as a
// library built from Windows code binds them.
#include <ck_test/test_env.h>
#include <w32/sync.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

// The libw32.so this test program runs with.
std::string LayerPath() {
  // dladdr reports which loaded object contains an address, so asking about GetTickCount gives the
  // path of the copy this process already runs with, and no path has to be written into the test.
  Dl_info info{};
  // A zero return means the address was matched to no object. That case and a missing file name
  // both end as an empty string.
  if (!dladdr(reinterpret_cast<void*>(&GetTickCount), &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

// Looks each function up by its plain string, so one that is exported only under a mangled C++
// name, or hidden, counts as missing. Nothing is called here; only the presence of the symbol is
// checked.
TEST(SyncExports, EveryFunctionIsExportedUnderItsPlainName) {
  ck_test::Library lib(LayerPath());
  ASSERT_TRUE(lib.ok()) << lib.error();
  const char* names[] = {
      "CreateThread", "ExitThread", "GetExitCodeThread", "ResumeThread", "GetThreadId",
      "GetCurrentThreadId", "GetCurrentThread", "GetCurrentProcessId", "SwitchToThread",
      "_beginthreadex", "_endthreadex", "WaitForSingleObject", "WaitForSingleObjectEx",
      "WaitForMultipleObjects", "WaitForMultipleObjectsEx", "CreateEventA", "CreateEventW",
      "OpenEventA", "OpenEventW", "SetEvent", "ResetEvent", "PulseEvent", "CreateMutexA",
      "CreateMutexW", "OpenMutexA", "OpenMutexW", "ReleaseMutex", "CreateSemaphoreA",
      "CreateSemaphoreW", "OpenSemaphoreA", "OpenSemaphoreW", "ReleaseSemaphore",
      "InitializeCriticalSection", "InitializeCriticalSectionAndSpinCount",
      "EnterCriticalSection", "TryEnterCriticalSection", "LeaveCriticalSection",
      "DeleteCriticalSection", "InterlockedIncrement", "InterlockedDecrement",
      "InterlockedExchange", "InterlockedCompareExchange", "InterlockedExchangeAdd",
      "InterlockedExchangePointer", "InterlockedCompareExchangePointer", "Sleep", "SleepEx",
      "GetTickCount", "GetTickCount64", "QueryPerformanceCounter", "QueryPerformanceFrequency",
      "timeGetTime", "timeBeginPeriod", "timeEndPeriod", "GetLocalTime", "GetSystemTime",
      "GetSystemTimeAsFileTime", "FileTimeToSystemTime", "SystemTimeToFileTime",
      "FileTimeToLocalFileTime", "LocalFileTimeToFileTime"};
  // EXPECT rather than ASSERT lets one run report every missing name.
  for (const char* name : names) EXPECT_NE(lib.Symbol(name), nullptr) << name;
}

}  // namespace
