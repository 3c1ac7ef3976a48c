// The base of ActiveX-style controls.
#include <w32/com/control.h>
#include <w32/com/safearray.h>
#include <w32/error.h>
#include <w32/reg.h>
#include <w32/user.h>

#include <mutex>
#include <set>

namespace w32 {
namespace {

// The persistence interfaces share one answer in the two interface safety methods below.
bool IsPersistence(REFIID riid) {
  return IsEqualIID(riid, IID_IPersistStreamInit) || IsEqualIID(riid, IID_IPersistStorage) ||
         IsEqualIID(riid, IID_IPersistPropertyBag) || IsEqualIID(riid, IID_IPersistMemory);
}

// CHARS_IN_GUID counts the terminator, so the braced text always fits the buffer.
std::wstring GuidText(REFGUID guid) {
  wchar_t text[CHARS_IN_GUID];
  StringFromGUID2(guid, text, CHARS_IN_GUID);
  return text;
}

// Registers a window class once per name for the process. The first procedure given for a name
// stays in force; later calls with that name return early. The static mutex makes the check and
// the registration one step when several threads create controls.
void EnsureWindowClass(const std::wstring& name, WNDPROC proc) {
  static std::mutex m;
  static std::set<std::wstring> done;
  std::lock_guard<std::mutex> g(m);
  if (done.count(name)) return;
  WNDCLASSW wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name.c_str();
  RegisterClassW(&wc);
  done.insert(name);
}

}  // namespace

// The event source exists only when the class describes events, so events_ being set implies that
// cls_.events is set. FindConnectionPoint relies on this.
ActiveControl::ActiveControl(const ControlClass& cls, ModuleLife& life)
    : cls_(cls), life_(life), hold_(life) {
  if (cls_.events)
    events_.Attach(new EventSource(static_cast<IConnectionPointContainer*>(this), cls_.events->iid()));
}

// The window goes first, because its procedure holds a raw pointer to this object. Messages sent
// during the destruction no longer reach a derived class's OnMessage, since that part of the
// object is already gone. A client may still hold the event source, so Detach cuts its pointer
// back to the control.
ActiveControl::~ActiveControl() {
  DestroyControlWindow();
  if (events_) events_->Detach();
}

STDMETHODIMP ActiveControl::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = cls_.methods ? 1 : 0;
  return S_OK;
}

// The result is a new type info object made on each call, built from the method table or the event
// table. A table the class doesn't have gives DISP_E_BADINDEX, the same as an index above 1.
STDMETHODIMP ActiveControl::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  // Index 1, past the count, is the outgoing event interface: the page host
  // reads its names from there.
  const DispatchTable* table = index == 0 ? cls_.methods : index == 1 ? cls_.events : nullptr;
  if (!table) return DISP_E_BADINDEX;
  *info = table->NewTypeInfo(cls_.typeLibMajor, cls_.typeLibMinor);
  return *info ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP ActiveControl::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!cls_.methods) return DISP_E_UNKNOWNNAME;
  return cls_.methods->GetIDsOfNames(names, count, ids);
}

// The table finds the entry, checks and converts the arguments, then calls back into CallMethod
// with values already in the declared types. EXCEPINFO is never filled in, so a failing method
// reports through its HRESULT alone.
STDMETHODIMP ActiveControl::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO*, UINT* argError) {
  if (!cls_.methods) return DISP_E_MEMBERNOTFOUND;
  // The caller's reference may be the last one a method's pumping drops.
  ComPtr<IDispatch> keep(static_cast<IDispatch*>(this));
  return cls_.methods->Invoke(id, flags, params, result, argError,
                              [this](const DispatchEntry& e, VARIANT* args, VARIANT* out) {
                                return CallMethod(e, args, out);
                              });
}

STDMETHODIMP ActiveControl::EnumConnectionPoints(void** points) {
  if (points) *points = nullptr;
  return E_NOTIMPL;
}

// Only one connection point is offered, the one for the class's event interface. Any other id, or
// a class without events, gives CONNECT_E_NOCONNECTION with a null result.
STDMETHODIMP ActiveControl::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  if (!events_ || !IsEqualIID(iid, cls_.events->iid())) return CONNECT_E_NOCONNECTION;
  return events_.CopyTo(reinterpret_cast<EventSource**>(point));
}

// The enabled option depends on the interface asked about: the caller option for IDispatch, the
// data option for the persistence interfaces. For other interfaces both outputs are still written
// before E_NOINTERFACE is returned.
STDMETHODIMP ActiveControl::GetInterfaceSafetyOptions(REFIID riid, DWORD* supported,
                                                      DWORD* enabled) {
  if (!supported || !enabled) return E_POINTER;
  *supported = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
  *enabled = 0;
  if (IsEqualIID(riid, IID_IDispatch)) {
    *enabled = INTERFACESAFE_FOR_UNTRUSTED_CALLER;
    return S_OK;
  }
  if (IsPersistence(riid)) {
    *enabled = INTERFACESAFE_FOR_UNTRUSTED_DATA;
    return S_OK;
  }
  return E_NOINTERFACE;
}

// Nothing is stored here; the call only says whether the request matches the fixed options. Mask
// and value must both be exactly the one flag for that interface, so IDispatch with both flags in
// the mask fails. A request with mask and value zero asks for nothing and succeeds for any
// interface.
STDMETHODIMP ActiveControl::SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) {
  if (mask == 0 && enabled == 0) return S_OK;
  if (IsEqualIID(riid, IID_IDispatch))
    return mask == INTERFACESAFE_FOR_UNTRUSTED_CALLER && enabled == INTERFACESAFE_FOR_UNTRUSTED_CALLER
               ? S_OK
               : E_FAIL;
  if (IsPersistence(riid))
    return mask == INTERFACESAFE_FOR_UNTRUSTED_DATA && enabled == INTERFACESAFE_FOR_UNTRUSTED_DATA
               ? S_OK
               : E_FAIL;
  return E_FAIL;
}

// Replaces the current site; a null site just drops it. Activate later uses the site to find a
// parent window.
STDMETHODIMP ActiveControl::SetClientSite(IOleClientSite* site) {
  site_ = ComPtr<IOleClientSite>(site);
  return S_OK;
}

STDMETHODIMP ActiveControl::GetClientSite(IOleClientSite** site) {
  if (!site) return E_POINTER;
  return site_.CopyTo(site);
}

STDMETHODIMP ActiveControl::SetHostNames(LPCOLESTR, LPCOLESTR) { return S_OK; }

// The window is destroyed while site_ is still set, so message handlers that run during the
// destruction can still reach the host. The save option is ignored.
STDMETHODIMP ActiveControl::Close(DWORD) {
  DestroyControlWindow();
  site_ = nullptr;
  return S_OK;
}

STDMETHODIMP ActiveControl::SetMoniker(DWORD, IUnknown*) { return E_NOTIMPL; }
STDMETHODIMP ActiveControl::GetMoniker(DWORD, DWORD, IUnknown** moniker) {
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP ActiveControl::InitFromData(IUnknown*, BOOL, DWORD) { return E_NOTIMPL; }
STDMETHODIMP ActiveControl::GetClipboardData(DWORD, IUnknown** data) {
  if (data) *data = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP ActiveControl::DoVerb(LONG verb, MSG*, IOleClientSite* site, LONG, HWND parent,
                                   const RECT* position) {
  // A site passed with the verb is adopted only when none has been set, so it never replaces the
  // one from SetClientSite.
  if (site && !site_) site_ = ComPtr<IOleClientSite>(site);
  switch (verb) {
    // These four verbs all mean the same here: make sure the window exists and sits at the given
    // position.
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_UIACTIVATE:
    case OLEIVERB_INPLACEACTIVATE:
      return Activate(parent, position);
    case OLEIVERB_HIDE:
      if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
      return S_OK;
    case OLEIVERB_PROPERTIES:
      // Without a parent from the host, the control's own window serves as the owner, which may be
      // null too.
      return OnProperties(parent ? parent : hwnd_);
    default:
      // OLEOBJ_S_INVALIDVERB is a success code, so a caller testing with FAILED doesn't see an
      // unknown verb as an error.
      return OLEOBJ_S_INVALIDVERB;
  }
}

HRESULT ActiveControl::OnProperties(HWND) { return OLEOBJ_S_INVALIDVERB; }

// Creates the control's window, or only moves it when there is one already; the parent argument
// has no effect in that case. The caller's parent is preferred, and the site's window is the
// fallback. With neither, the result is E_INVALIDARG.
HRESULT ActiveControl::Activate(HWND parent, const RECT* position) {
  if (hwnd_) {
    if (position) SetObjectRects(position, position);
    return S_OK;
  }
  if (!parent && site_) {
    ComPtr<IOleWindow> w;
    if (SUCCEEDED(site_.As(&w))) w->GetWindow(&parent);
  }
  if (!parent) return E_INVALIDARG;
  // Without a position the window starts with zero size at the parent's origin and stays so until
  // SetObjectRects moves it.
  RECT r = position ? *position : RECT{0, 0, 0, 0};
  std::wstring cls = cls_.windowClass.empty() ? L"W32ActiveControl" : cls_.windowClass;
  EnsureWindowClass(cls, &ActiveControl::WindowProc);
  // Width and height come from the edges: {10, 20, 110, 70} gives a window at 10, 20 that is 100
  // wide and 50 high. The last argument, this, comes back in WM_CREATE, where WindowProc fills in
  // hwnd_, so it isn't assigned here.
  HWND hwnd = CreateWindowExW(0, cls.c_str(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                              r.left, r.top, r.right - r.left, r.bottom - r.top, parent, nullptr,
                              nullptr, this);
  return hwnd ? S_OK : E_FAIL;
}

void ActiveControl::DestroyControlWindow() {
  if (!hwnd_) return;
  HWND hwnd = hwnd_;
  // hwnd_ stays set during this call because OnMessage passes it to DefWindowProcW for the closing
  // messages. WindowProc clears it at WM_NCDESTROY.
  DestroyWindow(hwnd);
  hwnd_ = nullptr;
}

// Connects window messages to the control through the window's user data. That slot is zero in a
// new window, so messages that arrive before WM_CREATE, such as WM_NCCREATE, get default handling
// and never reach OnMessage.
LRESULT CALLBACK ActiveControl::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<ActiveControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self && message == WM_CREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    self = static_cast<ActiveControl*>(create->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    // Must be set before OnMessage sees WM_CREATE, since handlers work with hwnd_ and
    // CreateWindowExW hasn't returned yet.
    self->hwnd_ = hwnd;
  }
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  LRESULT result = self->OnMessage(message, wParam, lParam);
  // WM_NCDESTROY is the last message a window gets. The link is cut after OnMessage has handled
  // it, so self must still be alive when the handler returns. The comparison keeps a different
  // window's handle from being wiped.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (self->hwnd_ == hwnd) self->hwnd_ = nullptr;
  }
  return result;
}

LRESULT ActiveControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

void ActiveControl::FireEvent(DISPID id, const std::vector<VARIANT>& args) {
  if (events_) events_->Fire(id, args);
}

// Shorthand for events with one integer argument. A VT_I4 value owns no memory, so there is
// nothing to clear after the call.
void ActiveControl::FireEvent(DISPID id, LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  FireEvent(id, std::vector<VARIANT>{v});
}

STDMETHODIMP ActiveControl::EnumVerbs(void** verbs) {
  if (verbs) *verbs = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP ActiveControl::Update() { return S_OK; }
STDMETHODIMP ActiveControl::IsUpToDate() { return S_OK; }
STDMETHODIMP ActiveControl::GetUserClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = cls_.clsid;
  return S_OK;
}
// The name is copied with its terminator into task memory, which the caller frees with
// CoTaskMemFree. The form argument is ignored, so the short and full forms give the same text.
STDMETHODIMP ActiveControl::GetUserType(DWORD, LPOLESTR* name) {
  if (!name) return E_POINTER;
  size_t bytes = (cls_.typeName.size() + 1) * sizeof(wchar_t);
  *name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
  if (!*name) return E_OUTOFMEMORY;
  std::wmemcpy(*name, cls_.typeName.c_str(), cls_.typeName.size() + 1);
  return S_OK;
}
STDMETHODIMP ActiveControl::SetExtent(DWORD, SIZE*) { return E_NOTIMPL; }
STDMETHODIMP ActiveControl::GetExtent(DWORD, SIZE*) { return E_NOTIMPL; }
STDMETHODIMP ActiveControl::Advise(IUnknown*, DWORD* connection) {
  if (connection) *connection = 0;
  return E_NOTIMPL;
}
STDMETHODIMP ActiveControl::Unadvise(DWORD) { return E_NOTIMPL; }
STDMETHODIMP ActiveControl::EnumAdvise(void** advise) {
  if (advise) *advise = nullptr;
  return E_NOTIMPL;
}
// The same status is returned for every aspect. RegisterControlClass writes this value to the
// registry too, under MiscStatus\1.
STDMETHODIMP ActiveControl::GetMiscStatus(DWORD, DWORD* status) {
  if (!status) return E_POINTER;
  *status = cls_.miscStatus;
  return S_OK;
}
STDMETHODIMP ActiveControl::SetColorScheme(void*) { return E_NOTIMPL; }

// A control that isn't active reports E_FAIL and a null handle.
STDMETHODIMP ActiveControl::GetWindow(HWND* hwnd) {
  if (!hwnd) return E_POINTER;
  *hwnd = hwnd_;
  return hwnd_ ? S_OK : E_FAIL;
}
STDMETHODIMP ActiveControl::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }
// Unlike Close, this keeps site_, so a later DoVerb can create the window again under the same
// host.
STDMETHODIMP ActiveControl::InPlaceDeactivate() {
  DestroyControlWindow();
  return S_OK;
}
STDMETHODIMP ActiveControl::UIDeactivate() { return S_OK; }
// The clipping rectangle is ignored and only the position is applied. Before activation there is
// no window to move, which gives E_UNEXPECTED.
STDMETHODIMP ActiveControl::SetObjectRects(const RECT* position, const RECT*) {
  if (!position) return E_POINTER;
  if (!hwnd_) return E_UNEXPECTED;
  MoveWindow(hwnd_, position->left, position->top, position->right - position->left,
             position->bottom - position->top, TRUE);
  return S_OK;
}
STDMETHODIMP ActiveControl::ReactivateAndUndo() { return E_NOTIMPL; }

ControlFactory::ControlFactory(ModuleLife& life, std::function<IUnknown*()> create)
    : life_(life), create_(std::move(create)) {}

// create_ returns an object with one reference, and QueryInterface adds the caller's own.
// Releasing the first leaves the caller as sole owner, or destroys the object when it lacks the
// requested interface.
STDMETHODIMP ControlFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  IUnknown* made = create_();
  if (!made) return E_OUTOFMEMORY;
  HRESULT hr = made->QueryInterface(riid, object);
  made->Release();
  return hr;
}

// The lock count lives in the module's shared state, not in this factory. An unlock at zero leaves
// it at zero.
STDMETHODIMP ControlFactory::LockServer(BOOL lock) {
  if (lock) ++life_.locks;
  else if (life_.locks > 0) --life_.locks;
  return S_OK;
}

namespace {

// Turns a registry status into an HRESULT: ERROR_ACCESS_DENIED, 5, becomes 0x80070005.
HRESULT FromReg(LSTATUS rc) { return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(rc); }

// Keeps the trailing separator: C:\ocx\a.ocx gives C:\ocx\. A bare file name gives an empty
// string.
std::wstring FolderOf(const std::wstring& path) {
  size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

// Version 1, 0 gives 1.0. The text is part of the type library's key name, so registering and
// unregistering must both build it here.
std::wstring VersionText(const ControlClass& cls) {
  return std::to_wstring(cls.typeLibMajor) + L"." + std::to_wstring(cls.typeLibMinor);
}

}  // namespace

HRESULT RegisterControlClass(const ControlClass& cls, const std::wstring& modulePath) {
  using reg::SetString;
  std::wstring key = L"CLSID\\" + GuidText(cls.clsid);
  // Each entry is a key path, then a value name and its data; an empty name means the key's
  // default value. Both directions are written: class id to program id, and program id back to
  // class id.
  const std::pair<std::wstring, std::pair<std::wstring, std::wstring>> entries[] = {
      {key, {L"", cls.typeName}},
      {key + L"\\InprocServer32", {L"", modulePath}},
      {key + L"\\InprocServer32", {L"ThreadingModel", L"Apartment"}},
      {key + L"\\ProgID", {L"", cls.progId}},
      {key + L"\\Control", {L"", L""}},
      {key + L"\\MiscStatus", {L"", L"0"}},
      {key + L"\\MiscStatus\\1", {L"", std::to_wstring(cls.miscStatus)}},
      {key + L"\\TypeLib", {L"", GuidText(cls.typeLib)}},
      {key + L"\\Version", {L"", VersionText(cls)}},
      {key + L"\\ToolboxBitmap32", {L"", modulePath + L", 1"}},
      {cls.progId, {L"", cls.typeName}},
      {cls.progId + L"\\CLSID", {L"", GuidText(cls.clsid)}},
  };
  for (const auto& [path, value] : entries) {
    HRESULT hr = FromReg(SetString(HKEY_CLASSES_ROOT, path, value.first, value.second));
    // The first failure stops the loop. Entries already written stay in the registry, and
    // UnregisterControlClass removes them.
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Deletes the class key and the program id key with everything below them. A missing key counts as
// done, so the call can be repeated or can follow a partial registration.
HRESULT UnregisterControlClass(const ControlClass& cls) {
  for (const std::wstring& key : {L"CLSID\\" + GuidText(cls.clsid), cls.progId}) {
    LSTATUS rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return HRESULT_FROM_WIN32(rc);
  }
  return S_OK;
}

HRESULT RegisterControlTypeLib(const ControlClass& cls, const std::wstring& modulePath) {
  using reg::SetString;
  // The version is a key level of its own, so several versions of a library can be registered side
  // by side under one GUID.
  std::wstring lib = L"TypeLib\\" + GuidText(cls.typeLib) + L"\\" + VersionText(cls);
  HRESULT hr = FromReg(SetString(HKEY_CLASSES_ROOT, lib, L"", cls.typeLibHelp));
  if (SUCCEEDED(hr)) hr = FromReg(SetString(HKEY_CLASSES_ROOT, lib + L"\\0\\win32", L"", modulePath));
  if (SUCCEEDED(hr)) hr = FromReg(SetString(HKEY_CLASSES_ROOT, lib + L"\\FLAGS", L"", L"0"));
  if (SUCCEEDED(hr)) hr = FromReg(SetString(HKEY_CLASSES_ROOT, lib + L"\\HELPDIR", L"", FolderOf(modulePath)));
  for (const DispatchTable* t : {cls.methods, cls.events}) {
    // After a failure the remaining tables are skipped and hr keeps the first error. A class may
    // lack either table.
    if (!t || FAILED(hr)) continue;
    std::wstring key = L"Interface\\" + GuidText(t->iid());
    hr = FromReg(SetString(HKEY_CLASSES_ROOT, key, L"", t->name()));
    if (SUCCEEDED(hr))
      hr = FromReg(SetString(HKEY_CLASSES_ROOT, key + L"\\ProxyStubClsid32", L"",
                             L"{00020420-0000-0000-C000-000000000046}"));
    // Each interface names its library by GUID and version, which must match the library key
    // written above.
    if (SUCCEEDED(hr))
      hr = FromReg(SetString(HKEY_CLASSES_ROOT, key + L"\\TypeLib", L"", GuidText(cls.typeLib)));
    if (SUCCEEDED(hr))
      hr = FromReg(SetString(HKEY_CLASSES_ROOT, key + L"\\TypeLib", L"Version", VersionText(cls)));
  }
  return hr;
}

// Removes this version of the library and the interface keys of both tables. Missing keys are
// passed over, but any other error ends the work early.
HRESULT UnregisterControlTypeLib(const ControlClass& cls) {
  std::wstring libKey = L"TypeLib\\" + GuidText(cls.typeLib);
  std::vector<std::wstring> keys = {libKey + L"\\" + VersionText(cls)};
  for (const DispatchTable* t : {cls.methods, cls.events})
    if (t) keys.push_back(L"Interface\\" + GuidText(t->iid()));
  for (const auto& key : keys) {
    LSTATUS rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return HRESULT_FROM_WIN32(rc);
  }
  // The library's key goes when no other version is left under it.
  HKEY lib;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, libKey.c_str(), 0, KEY_READ, &lib) == ERROR_SUCCESS) {
    wchar_t name[64];
    DWORD chars = 64;
    // Only ERROR_NO_MORE_ITEMS counts as empty. Any other result, including a subkey name too long
    // for the buffer, leaves the library key in place.
    bool empty = RegEnumKeyExW(lib, 0, name, &chars, nullptr, nullptr, nullptr, nullptr) ==
                 ERROR_NO_MORE_ITEMS;
    // The handle is closed before the key it refers to is deleted. The result of that deletion
    // isn't reported, since this version's own keys are already gone.
    RegCloseKey(lib);
    if (empty) RegDeleteTreeW(HKEY_CLASSES_ROOT, libKey.c_str());
  }
  return S_OK;
}

}  // namespace w32
