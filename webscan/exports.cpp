// The four exports of libVelmoraScanner.so.
#include "ctrl.h"
#include "module_state.h"
#include "property_page.h"
#include "scanner_ids.h"

#include <w32/module.h>

using namespace velmora;

#define VELMORA_EXPORT extern "C" W32_EXPORT

// Registers the type library, then the control class, then the property page. The first failure
// ends the sequence, and what was registered before it stays in place.
VELMORA_EXPORT HRESULT DllRegisterServer() {
  InitInstance();
  std::wstring path = w32::ModulePathOf(&theApp);
  if (FAILED(w32::RegisterControlTypeLib(CVelmoraScannerCtrl::Class(), path))) return SELFREG_E_TYPELIB;
  if (FAILED(w32::RegisterControlClass(CVelmoraScannerCtrl::Class(), path))) return SELFREG_E_CLASS;
  if (FAILED(RegisterPropertyPage(path))) return SELFREG_E_CLASS;
  return S_OK;
}

VELMORA_EXPORT HRESULT DllUnregisterServer() {
  if (FAILED(w32::UnregisterControlTypeLib(CVelmoraScannerCtrl::Class()))) return SELFREG_E_TYPELIB;
  if (FAILED(w32::UnregisterControlClass(CVelmoraScannerCtrl::Class()))) return SELFREG_E_CLASS;
  if (FAILED(UnregisterPropertyPage())) return SELFREG_E_CLASS;
  return S_OK;
}

// Serves the control's class id alone. The caller's pointer is cleared before the id is checked,
// so a refused request leaves null in it.
VELMORA_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualCLSID(clsid, CLSID_VelmoraScanner)) return CLASS_E_CLASSNOTAVAILABLE;
  auto factory = w32::MakeComObject<w32::ControlFactory>(ModuleLife(), [] {
    return static_cast<IUnknown*>(static_cast<IDispatch*>(new CVelmoraScannerCtrl()));
  });
  // QueryInterface takes the caller's own reference, so the factory outlives the local pointer
  // when the interface is supported and goes away with it otherwise.
  return factory->QueryInterface(riid, object);
}

VELMORA_EXPORT HRESULT DllCanUnloadNow() { return ModuleLife().CanUnloadNow(); }
