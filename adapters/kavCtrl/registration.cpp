/*
 * Writes and removes the registry entries by which COM finds the control. RegisterServer writes
 * the list that Values builds for one module path, while UnregisterServer deletes the trees named
 * by TopKeys, so the two lists have to stay in step. Both pick the hive through Root and stop at
 * the first error they don't expect, without undoing what was already done.
 */
#include "registration.h"

#include "dispatch_table.h"
#include "gpy_ids.h"

#include <w32/com/guid.h>
#include <w32/error.h>
#include <w32/reg.h>

#include <utility>
#include <vector>

namespace kavctrl {
namespace {

struct Value {
  std::wstring path, name, data;
};

// The braced form takes 38 characters and a terminator, so 64 is ample.
std::wstring Text(const GUID& guid) {
  wchar_t buffer[64] = {};
  StringFromGUID2(guid, buffer, 64);
  return buffer;
}

HKEY Root(bool perUser) { return perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }
const wchar_t kClasses[] = L"Software\\Classes\\";

std::vector<Value> Values(const std::wstring& modulePath) {
  const std::wstring clsid = L"CLSID\\" + Text(CLSID_GpyCamera);
  const std::wstring compReg = L"CLSID\\" + Text(CLSID_CompReg);
  const std::wstring lib = L"TypeLib\\" + Text(LIBID_kavCtrlLib) + L"\\1.0";
  std::vector<Value> values = {
      {clsid, L"", kTypeName},
      {clsid + L"\\ProgID", L"", kProgId},
      {clsid + L"\\VersionIndependentProgID", L"", kVersionIndependentProgId},
      {clsid + L"\\InprocServer32", L"", modulePath},
      {clsid + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
      {clsid + L"\\Control", L"", L""},
      {clsid + L"\\Programmable", L"", L""},
      {clsid + L"\\ToolboxBitmap32", L"", modulePath + L", " + std::to_wstring(kToolboxBitmap)},
      {clsid + L"\\MiscStatus", L"", L"0"},
      {clsid + L"\\MiscStatus\\1", L"", std::to_wstring(kMiscStatus)},
      {clsid + L"\\TypeLib", L"", Text(LIBID_kavCtrlLib)},
      {clsid + L"\\Version", L"", L"1.0"},
      {clsid, L"AppID", Text(APPID_kavCtrl)},
      {kProgId, L"", kTypeName},
      {std::wstring(kProgId) + L"\\CLSID", L"", Text(CLSID_GpyCamera)},
      {kVersionIndependentProgId, L"", kTypeName},
      {std::wstring(kVersionIndependentProgId) + L"\\CLSID", L"", Text(CLSID_GpyCamera)},
      {std::wstring(kVersionIndependentProgId) + L"\\CurVer", L"", kProgId},
      {compReg, L"", L"CompReg Class"},
      {compReg + L"\\InprocServer32", L"", modulePath},
      {compReg + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
      {L"AppID\\" + Text(APPID_kavCtrl), L"", L"kavCtrl"},
      {lib, L"", kTypeLibName},
      {lib + L"\\0\\win32", L"", modulePath},
      {lib + L"\\FLAGS", L"", L"0"},
  };
  // Both dispatch interfaces point at the same type library, so their entries come from the tables
  // rather than being spelled out twice.
  for (const w32::DispatchTable* table : {&GpyMethods(), &GpyEvents()}) {
    const std::wstring key = L"Interface\\" + Text(table->iid());
    values.push_back({key, L"", table->name()});
    values.push_back({key + L"\\TypeLib", L"", Text(LIBID_kavCtrlLib)});
    values.push_back({key + L"\\TypeLib", L"Version", L"1.0"});
  }
  return values;
}

// The roots of the trees that Values fills. A value added there under a new root needs its root
// here too, or it outlives unregistering. The TypeLib root is the whole library key, not just its
// 1.0 branch.
std::vector<std::wstring> TopKeys() {
  return {L"CLSID\\" + Text(CLSID_GpyCamera), L"CLSID\\" + Text(CLSID_CompReg), kProgId, kVersionIndependentProgId,
          L"AppID\\" + Text(APPID_kavCtrl), L"TypeLib\\" + Text(LIBID_kavCtrlLib),
          L"Interface\\" + Text(IID_IGpyCamera), L"Interface\\" + Text(DIID__IGpyCameraEvents)};
}

}  // namespace

HRESULT RegisterServer(const std::wstring& modulePath, bool perUser) {
  for (const Value& v : Values(modulePath)) {
    LSTATUS rc = w32::reg::SetString(Root(perUser), kClasses + v.path, v.name, v.data);
    if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
  }
  return S_OK;
}

HRESULT UnregisterServer(bool perUser) {
  for (const std::wstring& key : TopKeys()) {
    LSTATUS rc = RegDeleteTreeW(Root(perUser), (kClasses + key).c_str());
    // A key that is already gone counts as removed, so unregistering twice, or after a
    // registration that stopped halfway, still succeeds.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return HRESULT_FROM_WIN32(rc);
  }
  return S_OK;
}

}  // namespace kavctrl
