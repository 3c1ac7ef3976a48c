/*
 * Writes and removes the registry entries through which COM finds the property page's class and
 * its server module.
 */
#include "property_page.h"

#include <w32/error.h>
#include <w32/hresult.h>
#include <w32/reg.h>

namespace velmora {

const wchar_t kPropPageClassKey[] = L"CLSID\\{3609669A-3E25-44EE-92FA-B3CF68F635DF}";
const wchar_t kPropPageProgId[] = L"VELMORASCANNER.VelmoraScannerPropPage.1";

long RegisterPropertyPage(const std::wstring& modulePath) {
  std::wstring server = std::wstring(kPropPageClassKey) + L"\\InprocServer32";
  LSTATUS rc = w32::reg::SetString(HKEY_CLASSES_ROOT, kPropPageClassKey, L"", L"VelmoraScanner Property Page");
  // Each write runs only if the one before succeeded, so rc keeps the first failure; keys already
  // written stay.
  if (rc == ERROR_SUCCESS) rc = w32::reg::SetString(HKEY_CLASSES_ROOT, server, L"", modulePath);
  if (rc == ERROR_SUCCESS) rc = w32::reg::SetString(HKEY_CLASSES_ROOT, server, L"ThreadingModel", L"Apartment");
  return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(rc);
}

long UnregisterPropertyPage() {
  LSTATUS rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, kPropPageClassKey);
  // A missing key counts as success, so unregistering twice does no harm.
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(rc);
}

}  // namespace velmora
