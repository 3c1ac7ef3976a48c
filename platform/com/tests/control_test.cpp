#include <w32/com.h>
#include <w32/com/control.h>
#include <w32/error.h>
#include <w32/reg.h>
#include <w32/user.h>

#include <ck_test/event_sink.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

W32_DEFINE_GUID(CLSID_Probe, 0xA1A1A1A1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
W32_DEFINE_GUID(LIBID_Probe, 0xB1B1B1B1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
W32_DEFINE_GUID(DIID_Probe, 0xC1C1C1C1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
W32_DEFINE_GUID(DIID_ProbeEvents, 0xD1D1D1D1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);

const w32::DispatchTable kMethods(DIID_Probe, L"_DProbe", {{1, L"Ping", VT_I4, {VT_I4}, {}, L""}});
const w32::DispatchTable kEvents(DIID_ProbeEvents, L"_DProbeEvents",
                                 {{1, L"Pinged", VT_EMPTY, {VT_I4}, {}, L""}});

w32::ControlClass ProbeClass() {
  w32::ControlClass c;
  c.clsid = CLSID_Probe;
  c.progId = L"Probe.Ctrl.1";
  c.typeName = L"Probe Control";
  c.typeLib = LIBID_Probe;
  c.typeLibHelp = L"Probe module";
  c.miscStatus = 0x20191;
  c.windowClass = L"ProbeCtrlWindow";
  c.methods = &kMethods;
  c.events = &kEvents;
  return c;
}
const w32::ControlClass kClass = ProbeClass();
w32::ModuleLife life;

class Probe : public w32::ActiveControl {
 public:
  Probe() : ActiveControl(kClass, life) {}
  std::vector<UINT> messages;
  std::vector<LPARAM> sizes;

 protected:
  HRESULT CallMethod(const w32::DispatchEntry&, VARIANT* args, VARIANT* result) override {
    FireEvent(1, args[0].lVal + 1);
    result->vt = VT_I4;
    result->lVal = args[0].lVal * 2;
    return S_OK;
  }
  LRESULT OnMessage(UINT message, WPARAM w, LPARAM l) override {
    messages.push_back(message);
    if (message == WM_SIZE) sizes.push_back(l);
    return ActiveControl::OnMessage(message, w, l);
  }
};

TEST(ActiveControl, ObjectSafetyAnswersItsTable) {
  auto probe = w32::MakeComObject<Probe>();
  w32::ComPtr<IObjectSafety> safety;
  ASSERT_EQ(probe.As(&safety), S_OK);
  DWORD supported = 0, enabled = 0;
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
  EXPECT_EQ(supported, 3u);
  EXPECT_EQ(enabled, 1u);
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IPersistStreamInit, &supported, &enabled), S_OK);
  EXPECT_EQ(enabled, 2u);
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IOleObject, &supported, &enabled), E_NOINTERFACE);
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, nullptr, &enabled), E_POINTER);
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 1, 1), S_OK);
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 3, 3), E_FAIL);
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IOleObject, 0, 0), S_OK);
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IPersistMemory, 2, 2), S_OK);
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IPersistMemory, 1, 1), E_FAIL);
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IOleObject, 1, 1), E_FAIL);
}

TEST(ActiveControl, EventsReachAdvisedSinksUntilUnadvised) {
  auto probe = w32::MakeComObject<Probe>();
  w32::ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(probe.As(&container), S_OK);
  w32::ComPtr<IConnectionPoint> point;
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, point.ReleaseAndGetAddressOf()),
            CONNECT_E_NOCONNECTION);
  ASSERT_EQ(container->FindConnectionPoint(DIID_ProbeEvents, point.ReleaseAndGetAddressOf()), S_OK);
  auto sink = w32::MakeComObject<ck_test::RecordingSink>();
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_BSTR;
  arg.bstrVal = SysAllocString(L"20");
  DISPPARAMS params{&arg, nullptr, 1, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(probe->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.lVal, 40);
  ASSERT_EQ(sink->events.size(), 1u);
  EXPECT_EQ(sink->events[0].id, 1);
  EXPECT_EQ(sink->events[0].value, 21);
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
  probe->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
  EXPECT_EQ(sink->events.size(), 1u);
  VariantClear(&arg);
}

TEST(ActiveControl, ActivationMakesAChildWindowThatFollowsItsRectangle) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"ProbeHostWindow";
  RegisterClassW(&wc);
  HWND host = CreateWindowExW(0, L"ProbeHostWindow", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
                              nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  w32::ComPtr<Probe> probe = w32::MakeComObject<Probe>();
  RECT r{0, 0, 320, 240};
  ASSERT_EQ(probe->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, host, &r), S_OK);
  HWND child = probe->window();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetParent(child), host);
  EXPECT_NE(std::find(probe->messages.begin(), probe->messages.end(), static_cast<UINT>(WM_CREATE)),
            probe->messages.end());
  RECT bigger{0, 0, 640, 480};
  EXPECT_EQ(probe->SetObjectRects(&bigger, &bigger), S_OK);
  ASSERT_FALSE(probe->sizes.empty());
  EXPECT_EQ(probe->sizes.back(), MAKELPARAM(640, 480));
  DWORD status = 0;
  EXPECT_EQ(probe->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
  EXPECT_EQ(status, 0x20191u);
  EXPECT_EQ(probe->Close(OLECLOSE_NOSAVE), S_OK);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(probe->window(), nullptr);
  DestroyWindow(host);
}

TEST(ActiveControl, FactoryCountsObjectsAndLocksForUnloading) {
  auto factory = w32::MakeComObject<w32::ControlFactory>(
      life, [] { return static_cast<IUnknown*>(static_cast<IDispatch*>(new Probe())); });
  EXPECT_EQ(life.CanUnloadNow(), S_OK);
  w32::ComPtr<IDispatch> object;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch,
                                    reinterpret_cast<void**>(object.ReleaseAndGetAddressOf())),
            S_OK);
  EXPECT_EQ(life.CanUnloadNow(), S_FALSE);
  object = nullptr;
  EXPECT_EQ(life.CanUnloadNow(), S_OK);
  factory->LockServer(TRUE);
  EXPECT_EQ(life.CanUnloadNow(), S_FALSE);
  factory->LockServer(FALSE);
  EXPECT_EQ(life.CanUnloadNow(), S_OK);
  IUnknown* outer = reinterpret_cast<IUnknown*>(factory.Get());
  EXPECT_EQ(factory->CreateInstance(outer, IID_IDispatch,
                                    reinterpret_cast<void**>(object.ReleaseAndGetAddressOf())),
            CLASS_E_NOAGGREGATION);
}

TEST(ActiveControl, RegistrationWritesAndRemovesTheClassEntries) {
  ASSERT_EQ(w32::RegisterControlTypeLib(kClass, L"Z:\\opt\\probe.dll"), S_OK);
  ASSERT_EQ(w32::RegisterControlClass(kClass, L"Z:\\opt\\probe.dll"), S_OK);
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(L"Probe.Ctrl.1", &clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_Probe));
  std::wstring value;
  EXPECT_TRUE(w32::reg::GetString(HKEY_CLASSES_ROOT,
                                  L"CLSID\\{A1A1A1A1-0001-0002-0304-05060708090A}\\InprocServer32",
                                  L"ThreadingModel", &value));
  EXPECT_EQ(value, L"Apartment");
  EXPECT_TRUE(w32::reg::GetString(HKEY_CLASSES_ROOT,
                                  L"CLSID\\{A1A1A1A1-0001-0002-0304-05060708090A}\\MiscStatus\\1",
                                  L"", &value));
  EXPECT_EQ(value, L"131473");
  EXPECT_TRUE(w32::reg::GetString(HKEY_CLASSES_ROOT,
                                  L"TypeLib\\{B1B1B1B1-0001-0002-0304-05060708090A}\\1.0\\0\\win32",
                                  L"", &value));
  EXPECT_EQ(value, L"Z:\\opt\\probe.dll");
  EXPECT_EQ(w32::UnregisterControlClass(kClass), S_OK);
  EXPECT_EQ(w32::UnregisterControlTypeLib(kClass), S_OK);
  EXPECT_EQ(CLSIDFromProgID(L"Probe.Ctrl.1", &clsid), CO_E_CLASSSTRING);
  EXPECT_FALSE(w32::reg::KeyExists(HKEY_CLASSES_ROOT, L"CLSID\\{A1A1A1A1-0001-0002-0304-05060708090A}"));
  EXPECT_FALSE(w32::reg::KeyExists(HKEY_CLASSES_ROOT, L"TypeLib\\{B1B1B1B1-0001-0002-0304-05060708090A}"));
}

}  // namespace
