/*
 * Gives a listed device its COM identity: a moniker that binds to a capture filter or a property
 * bag, and compares by display name. Filter and bag each get the moniker's stored entry, so
 * describing a device does not open it through this code; only BindToObject goes on to create a
 * filter.
 */
#include "capture/device_moniker.h"

#include "capture/capture_filter.h"
#include "capture/debug.h"

#include <w32/com/bstr.h>
#include <w32/com/runtime.h>

#include <cstring>
#include <string>

namespace w32 {
namespace capture {

// Each bind opens the device anew: two filters of one device share its
// controls, and only one of them can stream at a time.
STDMETHODIMP DeviceMoniker::BindToObject(IBindCtx*, IMoniker*, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  ComPtr<IBaseFilter> filter;
  HRESULT hr = CaptureFilter::Create(entry_, filter.GetAddressOf());
  if (FAILED(hr)) return hr;
  // The caller's reference comes from this query. If the interface is missing, the local reference
  // is the last and the filter is released.
  return filter->QueryInterface(riid, object);
}

// Only IID_IPropertyBag is accepted; even a request for IUnknown is refused.
STDMETHODIMP DeviceMoniker::BindToStorage(IBindCtx*, IMoniker*, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualIID(riid, IID_IPropertyBag)) return E_NOINTERFACE;
  *object = static_cast<IPropertyBag*>(MakeComObject<DevicePropertyBag>(entry_).Detach());
  return S_OK;
}

STDMETHODIMP DeviceMoniker::GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) {
  if (!name) return E_POINTER;
  // A device without a path is named by its key, widened character by character, so the name still
  // tells devices apart.
  std::wstring text = L"@device:pnp:" + (entry_.devicePath.empty()
                                             ? std::wstring(entry_.key.begin(), entry_.key.end())
                                             : entry_.devicePath);
  // Counts the terminator: a 20-character name needs room for 21. The caller frees the block with
  // CoTaskMemFree.
  size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
  if (!*name) return E_OUTOFMEMORY;
  std::memcpy(*name, text.c_str(), bytes);
  return S_OK;
}

STDMETHODIMP DeviceMoniker::IsEqual(IMoniker* other) {
  if (!other) return E_INVALIDARG;
  LPOLESTR mine = nullptr, theirs = nullptr;
  if (FAILED(GetDisplayName(nullptr, nullptr, &mine))) return E_OUTOFMEMORY;
  HRESULT hr = other->GetDisplayName(nullptr, nullptr, &theirs);
  // The comparison runs only if the other moniker gave a name; a failure there counts as not
  // equal. Freeing a null name is harmless.
  bool same = SUCCEEDED(hr) && std::wcscmp(mine, theirs) == 0;
  CoTaskMemFree(mine);
  CoTaskMemFree(theirs);
  return same ? S_OK : S_FALSE;
}

// Finds the property by exact, case-sensitive name. DevicePath is reported as unknown when the
// device has none.
STDMETHODIMP DevicePropertyBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*) {
  if (!name || !value) return E_POINTER;
  const std::wstring* text = nullptr;
  std::wstring key(name);
  if (key == L"FriendlyName") text = &entry_.friendlyName;
  if (key == L"DevicePath" && !entry_.devicePath.empty()) text = &entry_.devicePath;
  if (!text) return E_INVALIDARG;
  // The requested type is read before anything is written to the caller's variant. VT_EMPTY
  // accepts the string as it is.
  VARTYPE wanted = value->vt;
  VARIANT found;
  VariantInit(&found);
  found.vt = VT_BSTR;
  found.bstrVal = SysAllocString(text->c_str());
  if (!found.bstrVal) return E_OUTOFMEMORY;
  // Callers set only the type they want, so what `value` held is
  // overwritten, never freed.
  if (wanted == VT_EMPTY || wanted == VT_BSTR) {
    *value = found;
    return S_OK;
  }
  VARIANT converted;
  VariantInit(&converted);
  // Converting into a separate variant leaves the caller's value unchanged on failure, and the
  // source string can be freed either way.
  HRESULT hr = VariantChangeType(&converted, &found, 0, wanted);
  VariantClear(&found);
  if (FAILED(hr)) return hr;
  *value = converted;
  return S_OK;
}

STDMETHODIMP DevicePropertyBag::Write(LPCOLESTR, VARIANT*) { return E_ACCESSDENIED; }

}  // namespace capture
}  // namespace w32
