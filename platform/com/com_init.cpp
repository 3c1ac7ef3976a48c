// Per-thread COM initialisation: CoInitialize(Ex), CoUninitialize,
// OleInitialize, OleUninitialize.
#include "com/com_init.h"

#include <w32/com/runtime.h>

#include <atomic>

namespace w32 {
namespace com {
namespace {

struct ThreadInit {
  int count = 0;
  bool multithreaded = false;
};

thread_local ThreadInit t_init;

// Threads in the multithreaded apartment; while there is one, every thread
// of the process may use COM (the implicit apartment of Windows).
std::atomic<int> g_multithreadedThreads{0};

}  // namespace

bool CanUseCom() { return t_init.count > 0 || g_multithreadedThreads.load() > 0; }

}  // namespace com
}  // namespace w32

using namespace w32::com;

extern "C" {

HRESULT CoInitializeEx(LPVOID, DWORD coinit) {
  const bool multithreaded = (coinit & COINIT_APARTMENTTHREADED) == 0;
  if (t_init.count > 0) {
    if (t_init.multithreaded != multithreaded) return RPC_E_CHANGED_MODE;
    ++t_init.count;
    return S_FALSE;
  }
  t_init.count = 1;
  t_init.multithreaded = multithreaded;
  if (multithreaded) ++g_multithreadedThreads;
  return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

// Each successful CoInitialize (S_OK or S_FALSE) is balanced by one call;
// extra calls are ignored.
void CoUninitialize() {
  if (t_init.count == 0) return;
  if (--t_init.count == 0 && t_init.multithreaded) --g_multithreadedThreads;
}

HRESULT OleInitialize(LPVOID) { return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

void OleUninitialize() { CoUninitialize(); }

}  // extern "C"
