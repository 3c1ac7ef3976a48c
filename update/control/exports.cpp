// The four exports of libVelmoraUpdate.so.
#include "ctrl.h"
#include "property_page.h"
#include "update_ids.h"

#include <w32/module.h>

using namespace velmora_update;

// C linkage keeps the names unmangled, so a COM host can look the functions up by name.
#define VELMORA_EXPORT extern "C" W32_EXPORT

namespace {
// Only its address matters: it lies inside this module and so identifies the file to register.
int g_here;
}

// Stops at the first failure and does not undo the steps before it; a type library error is told
// apart from a class error by the code returned.
VELMORA_EXPORT HRESULT DllRegisterServer() {
  std::wstring path = w32::ModulePathOf(&g_here);
  if (FAILED(w32::RegisterControlTypeLib(CVelmoraUpdateCtrl::Class(), path))) return SELFREG_E_TYPELIB;
  if (FAILED(w32::RegisterControlClass(CVelmoraUpdateCtrl::Class(), path))) return SELFREG_E_CLASS;
  if (FAILED(RegisterPropertyPage(path))) return SELFREG_E_CLASS;
  return S_OK;
}

VELMORA_EXPORT HRESULT DllUnregisterServer() {
  if (FAILED(w32::UnregisterControlTypeLib(CVelmoraUpdateCtrl::Class()))) return SELFREG_E_TYPELIB;
  if (FAILED(w32::UnregisterControlClass(CVelmoraUpdateCtrl::Class()))) return SELFREG_E_CLASS;
  if (FAILED(UnregisterPropertyPage())) return SELFREG_E_CLASS;
  return S_OK;
}

VELMORA_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualCLSID(clsid, CLSID_VelmoraUpdate)) return CLASS_E_CLASSNOTAVAILABLE;
  // The lambda creates a new control on each call. The cast through IDispatch picks one definite
  // IUnknown base of the object.
  auto factory = w32::MakeComObject<w32::ControlFactory>(ModuleLife(), [] {
    return static_cast<IUnknown*>(static_cast<IDispatch*>(new CVelmoraUpdateCtrl()));
  });
  return factory->QueryInterface(riid, object);
}

// Asks the same ModuleLife that the factory, the controls and the detection thread's hold are
// given.
VELMORA_EXPORT HRESULT DllCanUnloadNow() { return ModuleLife().CanUnloadNow(); }
