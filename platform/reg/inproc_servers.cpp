// In-process servers named by the registry: CoCreateInstance of a class
// that no library registered in this process loads the library that
// HKCR\CLSID\{clsid}\InprocServer32 names and asks its DllGetClassObject.
// Also CLSIDFromProgID.
#include <w32/com/runtime.h>
#include <w32/error.h>
#include <w32/module.h>
#include <w32/reg.h>

namespace w32 {
namespace reg {
namespace {

std::wstring ClassKey(REFCLSID clsid) {
  wchar_t text[CHARS_IN_GUID];
  StringFromGUID2(clsid, text, CHARS_IN_GUID);
  return std::wstring(L"CLSID\\") + text;
}

LPFNGETCLASSOBJECT ResolveFromRegistry(REFCLSID clsid) {
  std::wstring path;
  if (!GetString(HKEY_CLASSES_ROOT, ClassKey(clsid) + L"\\InprocServer32", L"", &path) ||
      path.empty())
    return nullptr;
  // The library stays loaded: its objects may outlive the call.
  HMODULE module = w32_LoadLibraryFromW(path.c_str(), 0, w32_module_anchor());
  if (!module) return nullptr;
  return reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
}

struct InstallResolver {
  InstallResolver() { SetClassResolver(&ResolveFromRegistry); }
} installResolver;

}  // namespace
}  // namespace reg
}  // namespace w32

extern "C" HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid) {
  if (!progId || !clsid) return E_INVALIDARG;
  std::wstring text;
  if (!*progId ||
      !w32::reg::GetString(HKEY_CLASSES_ROOT, std::wstring(progId) + L"\\CLSID", L"", &text))
    return CO_E_CLASSSTRING;
  if (FAILED(CLSIDFromString(text.c_str(), clsid))) return CO_E_CLASSSTRING;
  return S_OK;
}
