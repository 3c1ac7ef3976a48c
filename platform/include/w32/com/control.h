// ActiveX-style controls: the OLE interfaces a page's container uses
// (IOleObject, IOleInPlaceObject, IObjectSafety), and ActiveControl, the
// base of the controls that libraries register: a table-driven IDispatch,
// one event source, object safety, and activation into the container's
// window so that the control's window gets WM_CREATE and WM_SIZE.
#pragma once

#include <w32/com/connection_points.h>
#include <w32/com/dispatch_table.h>
#include <w32/com/runtime.h>
#include <w32/types.h>
#include <w32/user.h>

#include <atomic>
#include <functional>
#include <string>

W32_DEFINE_GUID(IID_IObjectSafety, 0xCB5BDC81, 0x93C1, 0x11CF, 0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C,
                0xD0, 0x64);
W32_DEFINE_GUID(IID_IOleObject, 0x00000112, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x00, 0x46);
W32_DEFINE_GUID(IID_IOleClientSite, 0x00000118, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00,
                0x00, 0x00, 0x46);
W32_DEFINE_GUID(IID_IOleWindow, 0x00000114, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x00, 0x46);
W32_DEFINE_GUID(IID_IOleInPlaceObject, 0x00000113, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00,
                0x00, 0x00, 0x46);
W32_DEFINE_GUID(IID_IPersistStreamInit, 0x7FD52380, 0x4E07, 0x101B, 0xAE, 0x2D, 0x08, 0x00, 0x2B,
                0x2E, 0xC7, 0x13);
W32_DEFINE_GUID(IID_IPersistStorage, 0x0000010A, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00,
                0x00, 0x00, 0x46);
W32_DEFINE_GUID(IID_IPersistPropertyBag, 0x37D84F60, 0x42CB, 0x11CE, 0x81, 0x35, 0x00, 0xAA, 0x00,
                0x4B, 0xB8, 0x51);
W32_DEFINE_GUID(IID_IPersistMemory, 0xBD1AE5E0, 0xA6AE, 0x11CE, 0xBD, 0x37, 0x50, 0x42, 0x00,
                0xC1, 0x00, 0x00);

#define INTERFACESAFE_FOR_UNTRUSTED_CALLER 0x00000001
#define INTERFACESAFE_FOR_UNTRUSTED_DATA 0x00000002

#define OLEIVERB_PRIMARY 0
#define OLEIVERB_SHOW (-1)
#define OLEIVERB_OPEN (-2)
#define OLEIVERB_HIDE (-3)
#define OLEIVERB_UIACTIVATE (-4)
#define OLEIVERB_INPLACEACTIVATE (-5)
#define OLEIVERB_PROPERTIES (-7)
#define OLECLOSE_SAVEIFDIRTY 0
#define OLECLOSE_NOSAVE 1
#define DVASPECT_CONTENT 1
#define OLEOBJ_S_INVALIDVERB static_cast<HRESULT>(0x00040180)

#define SELFREG_E_TYPELIB static_cast<HRESULT>(0x80040200u)
#define SELFREG_E_CLASS static_cast<HRESULT>(0x80040201u)

struct IObjectSafety : IUnknown {
  STDMETHOD(GetInterfaceSafetyOptions)(REFIID riid, DWORD* supported, DWORD* enabled) PURE;
  STDMETHOD(SetInterfaceSafetyOptions)(REFIID riid, DWORD mask, DWORD enabled) PURE;

 protected:
  ~IObjectSafety() = default;
};

struct IOleWindow : IUnknown {
  STDMETHOD(GetWindow)(HWND* hwnd) PURE;
  STDMETHOD(ContextSensitiveHelp)(BOOL enter) PURE;

 protected:
  ~IOleWindow() = default;
};

struct IOleClientSite : IUnknown {
  STDMETHOD(SaveObject)() PURE;
  STDMETHOD(GetMoniker)(DWORD assign, DWORD which, IUnknown** moniker) PURE;
  STDMETHOD(GetContainer)(IUnknown** container) PURE;
  STDMETHOD(ShowObject)() PURE;
  STDMETHOD(OnShowWindow)(BOOL show) PURE;
  STDMETHOD(RequestNewObjectLayout)() PURE;

 protected:
  ~IOleClientSite() = default;
};

struct IOleObject : IUnknown {
  STDMETHOD(SetClientSite)(IOleClientSite* site) PURE;
  STDMETHOD(GetClientSite)(IOleClientSite** site) PURE;
  STDMETHOD(SetHostNames)(LPCOLESTR app, LPCOLESTR object) PURE;
  STDMETHOD(Close)(DWORD saveOption) PURE;
  STDMETHOD(SetMoniker)(DWORD which, IUnknown* moniker) PURE;
  STDMETHOD(GetMoniker)(DWORD assign, DWORD which, IUnknown** moniker) PURE;
  STDMETHOD(InitFromData)(IUnknown* data, BOOL creation, DWORD reserved) PURE;
  STDMETHOD(GetClipboardData)(DWORD reserved, IUnknown** data) PURE;
  STDMETHOD(DoVerb)(LONG verb, MSG* msg, IOleClientSite* site, LONG index, HWND parent,
                    const RECT* position) PURE;
  STDMETHOD(EnumVerbs)(void** verbs) PURE;
  STDMETHOD(Update)() PURE;
  STDMETHOD(IsUpToDate)() PURE;
  STDMETHOD(GetUserClassID)(CLSID* clsid) PURE;
  STDMETHOD(GetUserType)(DWORD form, LPOLESTR* name) PURE;
  STDMETHOD(SetExtent)(DWORD aspect, SIZE* size) PURE;
  STDMETHOD(GetExtent)(DWORD aspect, SIZE* size) PURE;
  STDMETHOD(Advise)(IUnknown* sink, DWORD* connection) PURE;
  STDMETHOD(Unadvise)(DWORD connection) PURE;
  STDMETHOD(EnumAdvise)(void** advise) PURE;
  STDMETHOD(GetMiscStatus)(DWORD aspect, DWORD* status) PURE;
  STDMETHOD(SetColorScheme)(void* palette) PURE;

 protected:
  ~IOleObject() = default;
};

struct IOleInPlaceObject : IOleWindow {
  STDMETHOD(InPlaceDeactivate)() PURE;
  STDMETHOD(UIDeactivate)() PURE;
  STDMETHOD(SetObjectRects)(const RECT* position, const RECT* clip) PURE;
  STDMETHOD(ReactivateAndUndo)() PURE;

 protected:
  ~IOleInPlaceObject() = default;
};

W32_DECLARE_IID(IObjectSafety, IID_IObjectSafety);
W32_DECLARE_IID(IOleWindow, IID_IOleWindow);
W32_DECLARE_IID(IOleClientSite, IID_IOleClientSite);
W32_DECLARE_IID(IOleObject, IID_IOleObject);
W32_DECLARE_IID(IOleInPlaceObject, IID_IOleInPlaceObject);

namespace w32 {

// Objects and server locks of one library, for its DllCanUnloadNow.
struct ModuleLife {
  std::atomic<long> objects{0};
  std::atomic<long> locks{0};
  HRESULT CanUnloadNow() const { return objects == 0 && locks == 0 ? S_OK : S_FALSE; }
};

// Holds one count on a library's ModuleLife (an object, a worker).
class ModuleHold {
 public:
  explicit ModuleHold(ModuleLife& life) : life_(&life) { ++life_->objects; }
  ~ModuleHold() { --life_->objects; }
  ModuleHold(const ModuleHold&) = delete;
  ModuleHold& operator=(const ModuleHold&) = delete;

 private:
  ModuleLife* life_;
};

// What a control class registers and how it is scripted.
struct ControlClass {
  CLSID clsid;
  std::wstring progId;
  std::wstring typeName;        // the class's display name
  GUID typeLib;
  WORD typeLibMajor = 1, typeLibMinor = 0;
  std::wstring typeLibHelp;     // help string of the type library
  DWORD miscStatus = 0;
  std::wstring windowClass;     // class name of the control's window
  const DispatchTable* methods = nullptr;
  const DispatchTable* events = nullptr;
};

class W32API ActiveControl
    : public ComObject<IDispatch, IConnectionPointContainer, IObjectSafety, IOleObject,
                       IOleInPlaceObject> {
 public:
  ActiveControl(const ControlClass& cls, ModuleLife& life);

  // IDispatch. GetTypeInfo(1) gives the event interface's type information.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                             DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* exception, UINT* argError) override;
  // IConnectionPointContainer
  STDMETHODIMP EnumConnectionPoints(void** points) override;
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;
  // IObjectSafety: IDispatch is safe for untrusted callers, the persistence
  // interfaces for untrusted data; nothing else.
  STDMETHODIMP GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) override;
  STDMETHODIMP SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) override;
  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override;
  STDMETHODIMP GetClientSite(IOleClientSite** site) override;
  STDMETHODIMP SetHostNames(LPCOLESTR app, LPCOLESTR object) override;
  STDMETHODIMP Close(DWORD saveOption) override;
  STDMETHODIMP SetMoniker(DWORD which, IUnknown* moniker) override;
  STDMETHODIMP GetMoniker(DWORD assign, DWORD which, IUnknown** moniker) override;
  STDMETHODIMP InitFromData(IUnknown* data, BOOL creation, DWORD reserved) override;
  STDMETHODIMP GetClipboardData(DWORD reserved, IUnknown** data) override;
  STDMETHODIMP DoVerb(LONG verb, MSG* msg, IOleClientSite* site, LONG index, HWND parent,
                      const RECT* position) override;
  STDMETHODIMP EnumVerbs(void** verbs) override;
  STDMETHODIMP Update() override;
  STDMETHODIMP IsUpToDate() override;
  STDMETHODIMP GetUserClassID(CLSID* clsid) override;
  STDMETHODIMP GetUserType(DWORD form, LPOLESTR* name) override;
  STDMETHODIMP SetExtent(DWORD aspect, SIZE* size) override;
  STDMETHODIMP GetExtent(DWORD aspect, SIZE* size) override;
  STDMETHODIMP Advise(IUnknown* sink, DWORD* connection) override;
  STDMETHODIMP Unadvise(DWORD connection) override;
  STDMETHODIMP EnumAdvise(void** advise) override;
  STDMETHODIMP GetMiscStatus(DWORD aspect, DWORD* status) override;
  STDMETHODIMP SetColorScheme(void* palette) override;
  // IOleInPlaceObject
  STDMETHODIMP GetWindow(HWND* hwnd) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL enter) override;
  STDMETHODIMP InPlaceDeactivate() override;
  STDMETHODIMP UIDeactivate() override;
  STDMETHODIMP SetObjectRects(const RECT* position, const RECT* clip) override;
  STDMETHODIMP ReactivateAndUndo() override;

  HWND window() const { return hwnd_; }
  const ControlClass& controlClass() const { return cls_; }
  ModuleLife& moduleLife() const { return life_; }

 protected:
  ~ActiveControl() override;

  // One scripting method, its arguments coerced to the table's types.
  virtual HRESULT CallMethod(const DispatchEntry& entry, VARIANT* args, VARIANT* result) = 0;
  // The control's window messages; the default gives DefWindowProc's answer.
  virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // The verb "Properties" (OLEIVERB_PROPERTIES): shows the control's
  // property pages; the default has none (OLEOBJ_S_INVALIDVERB).
  virtual HRESULT OnProperties(HWND parent);
  // Fires event `id` to every advised sink with `args` in call order.
  void FireEvent(DISPID id, const std::vector<VARIANT>& args);
  void FireEvent(DISPID id, LONG value);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  HRESULT Activate(HWND parent, const RECT* position);
  void DestroyControlWindow();

  const ControlClass& cls_;
  ModuleLife& life_;
  ModuleHold hold_;
  ComPtr<EventSource> events_;
  ComPtr<IOleClientSite> site_;
  HWND hwnd_ = nullptr;
};

// The class factory of a control: `create` makes a new object with one
// reference.
class W32API ControlFactory : public ComObject<IClassFactory> {
 public:
  ControlFactory(ModuleLife& life, std::function<IUnknown*()> create);
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
  STDMETHODIMP LockServer(BOOL lock) override;

 private:
  ModuleLife& life_;
  std::function<IUnknown*()> create_;
};

// Registry entries of a control class (HKCR\CLSID\{...} with
// InprocServer32 = `modulePath`, apartment threading, ProgID, Control,
// MiscStatus, TypeLib, Version, ToolboxBitmap32; HKCR\<ProgID>) and of its
// type library (HKCR\TypeLib\{...}\<major>.<minor>, HKCR\Interface\{...}
// of its dispatch and event interfaces). Failures are the registry's codes
// as HRESULTs.
W32API HRESULT RegisterControlClass(const ControlClass& cls, const std::wstring& modulePath);
W32API HRESULT UnregisterControlClass(const ControlClass& cls);
W32API HRESULT RegisterControlTypeLib(const ControlClass& cls, const std::wstring& modulePath);
W32API HRESULT UnregisterControlTypeLib(const ControlClass& cls);

}  // namespace w32
