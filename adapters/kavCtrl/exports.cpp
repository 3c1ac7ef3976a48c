// The five exports of libkavCtrl.so.
#include "gpy_camera.h"
#include "gpy_ids.h"
#include "registration.h"

#include <w32/module.h>

#include <cwctype>
#include <string>

using namespace kavctrl;

namespace {

// Only its address matters: it lies inside this library, so the path found is the library's own
// and not that of the program that loaded it.
int g_moduleAnchor;

std::wstring ModulePath() { return w32::ModulePathOf(&g_moduleAnchor); }

// The whole text must match, in any letter case: "USER" gives true, while null or "user " with a
// trailing space gives false.
bool IsUser(LPCWSTR commandLine) {
  if (!commandLine) return false;
  std::wstring text(commandLine);
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text == L"user";
}

}  // namespace

#define KAV_EXPORT extern "C" W32_EXPORT

KAV_EXPORT HRESULT DllRegisterServer() { return RegisterServer(ModulePath(), false); }

KAV_EXPORT HRESULT DllUnregisterServer() { return UnregisterServer(false); }

// "user" registers per user; install registers (taking back what was
// written when that fails), otherwise it unregisters.
KAV_EXPORT HRESULT DllInstall(BOOL install, LPCWSTR commandLine) {
  const bool perUser = IsUser(commandLine);
  if (!install) return UnregisterServer(perUser);
  HRESULT hr = RegisterServer(ModulePath(), perUser);
  // The result of taking back is dropped, so the caller sees the error of the registration itself.
  if (FAILED(hr)) UnregisterServer(perUser);
  return hr;
}

KAV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualCLSID(clsid, CLSID_GpyCamera)) return CLASS_E_CLASSNOTAVAILABLE;
  // The cast through IDispatch settles which base supplies the IUnknown pointer.
  auto factory = w32::MakeComObject<w32::ControlFactory>(ModuleLife(), [] {
    return static_cast<IUnknown*>(static_cast<IDispatch*>(new GpyCamera()));
  });
  return factory->QueryInterface(riid, object);
}

// Asks the same ModuleLife object that the factory and the controls are built with.
KAV_EXPORT HRESULT DllCanUnloadNow() { return ModuleLife().CanUnloadNow(); }
