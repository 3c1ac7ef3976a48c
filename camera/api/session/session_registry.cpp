#include "api/session/session_registry.h"

#include "api/session/session.h"

#include <memory>
#include <thread>

namespace mvcam {

namespace {

// The session left when the library is unloaded or the process exits.
// By then the thread that runs this may have lost its own window-system
// state (at exit a thread's own data goes first), so the session is torn
// down on a thread of its own, unless a display lives in a caller's window:
// that one must be released on its window's thread, the caller's.
struct SessionKeeper {
  std::unique_ptr<CMVCameraInterfacePrivate> session;
  ~SessionKeeper() {
    if (!session || session->HasDisplayInCallersWindow()) return;
    std::thread([this] { session.reset(); }).join();
  }
};

SessionKeeper g_keeper;
std::unique_ptr<CMVCameraInterfacePrivate>& g_session = g_keeper.session;
int g_currentDevice = 0;

}  // namespace

CMVCameraInterfacePrivate* CurrentSession() { return g_session.get(); }

CMVCameraInterfacePrivate& EnsureSession() {
  if (!g_session) g_session = std::make_unique<CMVCameraInterfacePrivate>();
  return *g_session;
}

bool DestroySession() {
  if (!g_session) return false;
  g_session.reset();
  return true;
}

int CurrentDeviceIndex() { return g_currentDevice; }

void SetCurrentDeviceIndex(int index) { g_currentDevice = index; }

}  // namespace mvcam
