/*
 * Writes and removes the registry entries that let COM find the property page by class id and by
 * ProgID. Registration walks a table of values, and removal deletes the two root keys with
 * everything below them. Both report the first real failure as an HRESULT.
 */
#include "property_page.h"

#include <w32/error.h>
#include <w32/hresult.h>
#include <w32/reg.h>

namespace velmora_update {
namespace {

// The same id is spelled out again in kPropPageClassKey; the two must change together, or the
// ProgID would point to a class that is not registered.
constexpr wchar_t kPageClsid[] = L"{D4A6EB37-BC04-48C3-886D-6F96220C5A05}";

}  // namespace

const wchar_t kPropPageClassKey[] = L"CLSID\\{D4A6EB37-BC04-48C3-886D-6F96220C5A05}";
const wchar_t kPropPageProgId[] = L"VELMORAUPDATE.VelmoraUpdatePropPage.1";
const wchar_t kPropPageTypeName[] = L"VelmoraUpdate Property Page";

long RegisterPropertyPage(const std::wstring& modulePath) {
  const std::wstring classKey = kPropPageClassKey;
  const std::wstring progId = kPropPageProgId;
  struct Value {
    std::wstring key, name, data;
  } values[] = {
      {classKey, L"", kPropPageTypeName},
      {classKey + L"\\InprocServer32", L"", modulePath},
      {classKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
      {classKey + L"\\ProgID", L"", progId},
      {progId, L"", kPropPageTypeName},
      {progId + L"\\CLSID", L"", kPageClsid},
  };
  // Values written before a failure stay in place. A refused access, Win32 error 5, comes back as
  // 0x80070005.
  for (const Value& v : values) {
    LSTATUS rc = w32::reg::SetString(HKEY_CLASSES_ROOT, v.key, v.name, v.data);
    if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
  }
  return S_OK;
}

long UnregisterPropertyPage() {
  for (const wchar_t* key : {kPropPageClassKey, kPropPageProgId}) {
    // A key that is already gone counts as success, so unregistering twice, or after a partial
    // registration, still returns S_OK.
    LSTATUS rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, key);
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return HRESULT_FROM_WIN32(rc);
  }
  return S_OK;
}

}  // namespace velmora_update
