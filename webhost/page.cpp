/*
 * Runs a page's requests against COM controls and answers through the page's outlet. Handle picks
 * the method by op; Create makes a control, lists its methods and events, connects an EventSink
 * and gives it a site window, and the handle it assigns is the key by which later requests find
 * the control in controls_. Events go the other way, from the sink straight to the same send
 * function as the answers. A control may pump messages while it is called, so this class can be
 * re-entered; Call and the release paths therefore secure what they need before calling out.
 */
#include "page.h"

#include "page_presenter.h"
#include "script_values.h"

#include <w32/presenter.h>

#include <w32/reg.h>
#include <w32/unicode.h>
#include <w32/user.h>

#include <vector>

namespace webhost {
namespace {

// Labels for the method list in the answer to create. Types without a case become "other"; they
// are still listed, so the parameter count stays right.
const char* TypeName(VARTYPE vt) {
  switch (vt) {
    case VT_I4: return "long";
    case VT_BSTR: return "string";
    case VT_DISPATCH: return "array";
    case VT_BOOL: return "bool";
    case VT_VARIANT: return "VARIANT";
    case VT_VOID: case VT_EMPTY: return "none";
    default: return "other";
  }
}

// Gives an empty string when the type library has no name for the member. The caller owns the BSTR
// from GetNames, and SysFreeString accepts null, so one call covers both outcomes.
std::string MemberName(ITypeInfo* info, MEMBERID id) {
  BSTR name = nullptr;
  UINT count = 0;
  std::string out;
  if (SUCCEEDED(info->GetNames(id, &name, 1, &count)) && count == 1 && name)
    out = w32::WideToUtf8(name);
  SysFreeString(name);
  return out;
}

// Passes a control's events to the page.
class EventSink : public w32::ComObject<IDispatch> {
 public:
  EventSink(Page::Send send, int64_t handle, std::map<DISPID, std::string> names)
      : send_(std::move(send)), handle_(handle), names_(std::move(names)) {}
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    if (!n) return E_POINTER;
    *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    nlohmann::json args = nlohmann::json::array();
    // COM passes arguments last first, so walking down from cArgs restores the written order: with
    // three arguments it reads rgvarg[2], [1], [0]. Counting i from cArgs to 1 keeps the unsigned
    // index from wrapping below zero.
    if (params)
      for (UINT i = params->cArgs; i > 0; --i) args.push_back(FromVariant(params->rgvarg[i - 1]));
    auto it = names_.find(id);
    // An event whose dispid is not in the map still goes out, with an empty name, so the page can
    // tell it by number.
    send_(Dump({{"event", it == names_.end() ? std::string() : it->second},
                {"dispid", id},
                {"handle", handle_},
                {"args", args}}));
    return S_OK;
  }

 private:
  Page::Send send_;
  int64_t handle_;
  std::map<DISPID, std::string> names_;
};

// A window class is registered for the whole process, so the sites of later controls reuse the
// first registration.
void RegisterSiteClass() {
  static bool done = false;
  if (done) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"ControlHostSite";
  RegisterClassW(&wc);
  done = true;
}

}  // namespace

// What one control owns. Any member may be unset, because Create also drops half-built controls
// through this destructor.
struct Page::Control {
  w32::ComPtr<IDispatch> dispatch;
  w32::ComPtr<IOleObject> ole;
  w32::ComPtr<IConnectionPoint> point;
  DWORD cookie = 0;
  HWND site = nullptr;

  // The order matters. The presenter forgets the site before the window is destroyed, and the sink
  // is disconnected before Close so that closing raises no more events to the page. The window
  // goes last, since the control may still be active inside it until Close returns.
  ~Control() {
    if (site)
      if (PagePresenter* presenter = PagePresenter::Current()) presenter->Remove(site);
    if (point && cookie) point->Unadvise(cookie);
    if (ole) ole->Close(OLECLOSE_NOSAVE);
    if (site) DestroyWindow(site);
  }
};

Page::Page(const HostConfig& config, Outlet outlet)
    : config_(config), outlet_(std::move(outlet)), send_(outlet_.text) {}

Page::~Page() { ReleaseAll(); }

void Page::ReleaseAll() {
  // Taken out first: a control's Close may pump and run more page work.
  auto gone = std::move(controls_);
  controls_.clear();
  gone.clear();
}

void Page::Handle(const Request& r) {
  switch (r.op) {
    case Request::Op::kCreate: Create(r); break;
    case Request::Op::kCall: Call(r); break;
    case Request::Op::kResize: Resize(r); break;
    case Request::Op::kInput: Input(r); break;
    case Request::Op::kRelease:
      // Release ignores an unknown handle silently, so the check is made here to give the page an
      // error.
      if (!controls_.count(r.handle)) {
        send_(EncodeFailure(r.id, E_INVALIDARG));
        return;
      }
      Release(r.handle);
      send_(EncodeSuccess(r.id));
      break;
  }
}

void Page::Create(const Request& r) {
  std::wstring progId = w32::Utf8ToWide(r.progId);
  bool listed = false;
  // The match is exact, including case, and an empty list refuses everything.
  for (const auto& p : config_.progIds) listed = listed || p == progId;
  if (!listed) {
    send_(EncodeFailure(r.id, E_ACCESSDENIED));
    return;
  }
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
  auto control = std::make_unique<Control>();
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                          reinterpret_cast<void**>(control->dispatch.GetAddressOf()));
  if (FAILED(hr)) {
    send_(EncodeFailure(r.id, hr));
    return;
  }
  // As a browser: only a control that takes scripting by untrusted callers.
  w32::ComPtr<IObjectSafety> safety;
  if (FAILED(control->dispatch.As(&safety)) ||
      safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                        INTERFACESAFE_FOR_UNTRUSTED_CALLER) != S_OK) {
    send_(EncodeFailure(r.id, E_ACCESSDENIED));
    return;
  }
  // Taken only once the control has been accepted, so refused requests use up no number. Counting
  // starts at 1, the lowest handle DecodeRequest lets through.
  int64_t handle = nextHandle_++;
  nlohmann::json methods = nlohmann::json::array(), events = nlohmann::json::array();
  w32::ComPtr<ITypeInfo> info;
  // Type info 0 describes the methods. A control without it is still created, with an empty method
  // list, and can be called if the page knows the name or dispid.
  if (SUCCEEDED(control->dispatch->GetTypeInfo(0, 0, info.GetAddressOf()))) {
    TYPEATTR* attr = nullptr;
    if (SUCCEEDED(info->GetTypeAttr(&attr))) {
      for (UINT i = 0; i < attr->cFuncs; ++i) {
        FUNCDESC* f = nullptr;
        if (FAILED(info->GetFuncDesc(i, &f))) continue;
        nlohmann::json params = nlohmann::json::array();
        for (SHORT p = 0; p < f->cParams; ++p) params.push_back(TypeName(f->lprgelemdescParam[p].tdesc.vt));
        methods.push_back({{"name", MemberName(info.Get(), f->memid)},
                           {"dispid", f->memid},
                           {"params", params},
                           {"result", TypeName(f->elemdescFunc.tdesc.vt)}});
        // Each description must go back to the type info it came from, and before the attributes
        // are released.
        info->ReleaseFuncDesc(f);
      }
      info->ReleaseTypeAttr(attr);
    }
  }
  std::map<DISPID, std::string> eventNames;
  IID eventsIid = IID_NULL;
  w32::ComPtr<ITypeInfo> eventInfo;
  // Type info 1 is taken as the event interface: its GUID selects the connection point and its
  // functions supply the names the sink sends. Without it eventsIid stays IID_NULL and no sink is
  // connected.
  if (SUCCEEDED(control->dispatch->GetTypeInfo(1, 0, eventInfo.GetAddressOf()))) {
    TYPEATTR* attr = nullptr;
    if (SUCCEEDED(eventInfo->GetTypeAttr(&attr))) {
      eventsIid = attr->guid;
      for (UINT i = 0; i < attr->cFuncs; ++i) {
        FUNCDESC* f = nullptr;
        if (FAILED(eventInfo->GetFuncDesc(i, &f))) continue;
        std::string name = MemberName(eventInfo.Get(), f->memid);
        eventNames[f->memid] = name;
        events.push_back({{"name", name}, {"dispid", f->memid}});
        eventInfo->ReleaseFuncDesc(f);
      }
      eventInfo->ReleaseTypeAttr(attr);
    }
  }
  w32::ComPtr<IConnectionPointContainer> container;
  if (!IsEqualIID(eventsIid, IID_NULL) && SUCCEEDED(control->dispatch.As(&container)) &&
      SUCCEEDED(container->FindConnectionPoint(eventsIid, control->point.GetAddressOf()))) {
    // The sink gets the handle now, before the control is in controls_. An event raised during
    // activation below therefore reaches the page ahead of the answer to create.
    auto sink = w32::MakeComObject<EventSink>(send_, handle, eventNames);
    // With the point cleared after a failed Advise, the destructor has nothing to disconnect.
    if (FAILED(control->point->Advise(static_cast<IDispatch*>(sink.Get()), &control->cookie)))
      control->point = nullptr;
  }
  // The control's site: a frameless top-level window of its own, shown
  // in the page by the presenter.
  RegisterSiteClass();
  control->site = CreateWindowExW(0, L"ControlHostSite", progId.c_str(), WS_POPUP | WS_VISIBLE, 0, 0,
                                  config_.windowWidth, config_.windowHeight, nullptr, nullptr,
                                  nullptr, nullptr);

  // As also fills control->ole for the destructor's Close. A control without IOleObject is not
  // activated but is kept, and can still be called.
  if (SUCCEEDED(control->dispatch.As(&control->ole)) && control->site) {
    RECT rect{0, 0, config_.windowWidth, config_.windowHeight};
    control->ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, control->site, &rect);
  }
  // Copied because control is empty after the move on the next line.
  HWND site = control->site;
  controls_[handle] = std::move(control);
  send_(EncodeSuccess(r.id, {{"handle", handle}, {"methods", methods}, {"events", events}}));
  // Its windows go to the page after the answer that names the control.
  if (site)
    if (PagePresenter* presenter = PagePresenter::Current()) presenter->Add(site, handle, outlet_);
}

void Page::Call(const Request& r) {
  auto it = controls_.find(r.handle);
  if (it == controls_.end()) {
    send_(EncodeFailure(r.id, E_INVALIDARG));
    return;
  }
  // Held for the call: the page may release the control while it pumps.
  w32::ComPtr<IDispatch> dispatch = it->second->dispatch;
  // The dispid is optional and not zero-tested because 0 is a valid one, the default member. The
  // placeholder is replaced by GetIDsOfNames when the page gave a name.
  DISPID id = r.dispid.value_or(DISPID_UNKNOWN);
  if (!r.dispid) {
    std::wstring name = w32::Utf8ToWide(r.method);
    LPOLESTR names[] = {&name[0]};
    HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) {
      send_(EncodeFailure(r.id, hr));
      return;
    }
  }
  std::vector<VARIANT> args(r.args.size());
  // All are initialised before any is converted, so that VariantClear below is valid even for
  // those a failed conversion left unreached.
  for (auto& a : args) VariantInit(&a);
  bool ok = true;
  // DISPPARAMS holds the arguments last first.
  for (size_t i = 0; i < r.args.size() && ok; ++i) ok = ToVariant(r.args[i], &args[r.args.size() - 1 - i]);
  // This is what the page gets when an argument cannot be converted, as Invoke is then skipped.
  HRESULT hr = DISP_E_TYPEMISMATCH;
  VARIANT result;
  VariantInit(&result);
  if (ok) {
    DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result,
                          nullptr, nullptr);
  }
  // Clearing frees the strings and references that ToVariant put into the arguments, whether or
  // not the call was made.
  for (auto& a : args) VariantClear(&a);
  if (FAILED(hr)) send_(EncodeFailure(r.id, hr));
  else send_(EncodeSuccess(r.id, {{"result", FromVariant(result)}}));
  VariantClear(&result);
}

void Page::Resize(const Request& r) {
  auto it = controls_.find(r.handle);
  if (it == controls_.end()) {
    send_(EncodeFailure(r.id, E_INVALIDARG));
    return;
  }
  Control& c = *it->second;
  // The window is sized first, then the control is told to fill it; the same rectangle serves as
  // position and as clip.
  MoveWindow(c.site, 0, 0, r.width, r.height, TRUE);
  w32::ComPtr<IOleInPlaceObject> inplace;
  RECT rect{0, 0, r.width, r.height};
  HRESULT hr = c.dispatch.As(&inplace);
  if (SUCCEEDED(hr)) hr = inplace->SetObjectRects(&rect, &rect);
  if (FAILED(hr)) send_(EncodeFailure(r.id, hr));
  else send_(EncodeSuccess(r.id));
}

// A person's input over one of the control's windows: only a window that
// is a layer of this control (its site, or a window it owns), as that
// window's own input.
void Page::Input(const Request& r) {
  auto it = controls_.find(r.handle);
  PagePresenter* presenter = PagePresenter::Current();
  if (it == controls_.end() || !presenter) return;
  HWND window = reinterpret_cast<HWND>(static_cast<intptr_t>(r.input.window));
  // The number comes from the page, so it is not used as a window until the presenter confirms it.
  if (!presenter->IsLayerOf(it->second->site, window)) return;
  const InputEvent& in = r.input;
  switch (in.type) {
    case InputEvent::Type::kMouse: {
      static const UINT downs[] = {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
      static const UINT ups[] = {WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
      // The button picks the message, so button 2 with up gives WM_RBUTTONUP. Wheel is what
      // remains after the three tests, and delta is 0 for the other events.
      UINT message = in.event == InputEvent::Event::kDown  ? downs[in.button]
                     : in.event == InputEvent::Event::kUp  ? ups[in.button]
                     : in.event == InputEvent::Event::kMove ? WM_MOUSEMOVE
                                                             : WM_MOUSEWHEEL;
      w32::present::PresentMouse(window, message, in.x, in.y, in.delta);
      break;
    }
    case InputEvent::Type::kKey:
      w32::present::PresentKey(window, static_cast<UINT>(in.vk), in.event == InputEvent::Event::kDown);
      break;
    case InputEvent::Type::kChar:
      // Outside the basic plane a character is two UTF-16 units; wchar_t is
      // 32 bits here, so it goes whole.
      w32::present::PresentChar(window, static_cast<wchar_t>(in.ch));
      break;
  }
}

void Page::Release(int64_t handle) {
  auto it = controls_.find(handle);
  if (it == controls_.end()) return;
  // The entry leaves the map before the control is destroyed at the end of the function, so work
  // that runs while it closes no longer finds this handle.
  auto gone = std::move(it->second);
  controls_.erase(it);
}

}  // namespace webhost
