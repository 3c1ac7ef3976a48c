#include "shared_port.h"

#include "daily_log.h"
#include "outside_libraries.h"

#include <w32/error.h>
#include <w32/file_mapping.h>
#include <w32/handle.h>
#include <w32/sync.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

namespace travik {
namespace {

// In the machine's namespace: the processes of every user on the terminal
// (a service and a desktop program) share the port through them.
constexpr char kMutexName[] = "Global\\MyCommMutex";
constexpr char kBlockName[] = "Global\\MyMemorytest914";
constexpr char kRequestName[] = "Global\\test912event1";
constexpr char kAnswerName[] = "Global\\test912event2";
constexpr DWORD kBlockSize = 256;
constexpr DWORD kLockWaitMs = 2000;

struct ProcessObjects {
  MutexCell* cell = nullptr;
  HANDLE section = nullptr;
  uint8_t* view = nullptr;
  HANDLE stop = nullptr;  // wakes the listener at detach
  std::thread listener;
  // Set once the listener has made its first wait. Before that it may still
  // need the loader's lock (first log line, its thread state), which the
  // unloading thread holds, so it is only joined once this is set.
  std::atomic<bool> ready{false};
};

// Never destroyed: a listener left to end by itself may still read it
// while the process exits.
ProcessObjects& g_objects = *new ProcessObjects();
// When the shared block cannot be mapped the methods keep the port state
// in the process, so they still work for this process alone.
uint8_t g_localBlock[kBlockSize];

uint8_t* Block() { return g_objects.view ? g_objects.view : g_localBlock; }

HANDLE OpenOrCreateEvent(const char* name) {
  HANDLE e = OpenEventA(EVENT_ALL_ACCESS, FALSE, name);
  return e ? e : CreateEventA(nullptr, FALSE, FALSE, name);
}

void CloseRequestListener(HANDLE stop, std::atomic<bool>* ready) {
  WriteDailyLog("%s", AnsiText("创建或者打开事件1").c_str());
  HANDLE request = OpenOrCreateEvent(kRequestName);
  WriteDailyLog("%s", AnsiText("创建或者打开事件2").c_str());
  HANDLE answer = OpenOrCreateEvent(kAnswerName);
  if (!request || !answer) {
    if (request) CloseHandle(request);
    if (answer) CloseHandle(answer);
    return;
  }
  for (;;) {
    WriteDailyLog("%s", AnsiText("等待事件1被触发").c_str());
    WaitForSingleObject(stop, 0);
    *ready = true;
    HANDLE both[2] = {stop, request};
    DWORD r = WaitForMultipleObjects(2, both, FALSE, INFINITE);
    if (r != WAIT_OBJECT_0 + 1) break;  // the stop request, or a failed wait
    WriteDailyLog("%s", AnsiText("关闭串口").c_str());
    // A request before any component bound the swiper library has no
    // port to close: the checked entry does nothing then.
    swiper::ClosePort();
    SetEvent(answer);
    WriteDailyLog("%s", AnsiText("触发事件2").c_str());
  }
  CloseHandle(request);
  CloseHandle(answer);
}

int32_t ReadInt(size_t offset) {
  const uint8_t* b = Block() + offset;
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

void WriteInt(size_t offset, int32_t value) {
  uint8_t* b = Block() + offset;
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

int CreateSharedPortState() {
  HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockSize, kBlockName);
  if (!section) {
    WriteDailyLog("CreateFileMapping failed, result is %d", static_cast<int>(GetLastError()));
    return 1;
  }
  void* view = MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, kBlockSize);
  if (!view) {
    WriteDailyLog("MapViewOfFile failed, result is %d", static_cast<int>(GetLastError()));
    CloseHandle(section);
    return 1;
  }
  g_objects.section = section;
  g_objects.view = static_cast<uint8_t*>(view);
  return 0;
}

void AttachProcess() {
  WriteDailyLog("enter DLL_PROCESS_ATTACH");
  HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kMutexName);
  if (!mutex) mutex = CreateMutexA(nullptr, FALSE, kMutexName);
  g_objects.cell = new MutexCell{mutex};
  CreateSharedPortState();
  g_objects.stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  g_objects.ready = false;
  if (g_objects.stop) g_objects.listener = std::thread(CloseRequestListener, g_objects.stop, &g_objects.ready);
  WriteDailyLog("leave DLL_PROCESS_ATTACH");
}

void DetachProcess(bool unloading) {
  WriteDailyLog("enter DLL_PROCESS_DETACH");
  // The listener is stopped and joined. One that has not reached its wait
  // yet is left to end by itself (the library stays mapped: it is linked
  // not to be unloaded), with its stop event kept.
  if (g_objects.listener.joinable()) {
    SetEvent(g_objects.stop);
    if (g_objects.ready || !unloading) {
      g_objects.listener.join();
      CloseHandle(g_objects.stop);
    } else {
      g_objects.listener.detach();
    }
  }
  g_objects.stop = nullptr;
  if (g_objects.view) UnmapViewOfFile(g_objects.view);
  if (g_objects.section) CloseHandle(g_objects.section);
  g_objects.view = nullptr;
  g_objects.section = nullptr;
  if (g_objects.cell) {
    if (g_objects.cell->mutex) CloseHandle(g_objects.cell->mutex);
    delete g_objects.cell;
    g_objects.cell = nullptr;
  }
  WriteDailyLog("enter DLL_PROCESS_DETACH");
}

int AcquirePortLock(MutexCell** cell) {
  *cell = g_objects.cell;
  if (!*cell || !(*cell)->mutex) {
    WriteDailyLog("Enter return -2");
    return kNoLock;
  }
  DWORD r = WaitForSingleObject((*cell)->mutex, kLockWaitMs);
  if (r == WAIT_OBJECT_0) return kLockHeld;
  if (r == WAIT_TIMEOUT) return kLockTimedOut;
  WriteDailyLog("Enter return -1");
  return kLockFailed;
}

void ReleasePortLock(MutexCell* cell) {
  if (!cell || !cell->mutex) {
    WriteDailyLog("Leave return -2");
    return;
  }
  ReleaseMutex(cell->mutex);  // a mutex this thread does not hold is left as it is
}

namespace block {
uint8_t State() { return Block()[0]; }
void SetState(uint8_t state) { Block()[0] = state; }
int32_t SharedPort() { return ReadInt(1); }
void SetSharedPort(int32_t port) { WriteInt(1, port); }
int32_t PinPadPort() { return ReadInt(5); }
}  // namespace block

}  // namespace travik
