#include "api/session/session_registry.h"

#include "api/session/session.h"

#include <memory>

namespace mvcam {

namespace {
std::unique_ptr<CMVCameraInterfacePrivate> g_session;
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
