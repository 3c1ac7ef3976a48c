// The built control as a page's container meets it: loaded from a client
// folder of its own, registered, created by class id and scripted.
#include <w32/com.h>
#include <w32/com/control.h>
#include <w32/controls.h>
#include <w32/error.h>
#include <w32/module.h>
#include <w32/path.h>
#include <w32/reg.h>
#include <w32/testing/ui.h>
#include <w32/user.h>

#include <ck_test/client_folder.h>
#include <ck_test/event_sink.h>
#include <ck_test/forked_check.h>
#include <ck_test/properties_verb.h>
#include <ck_test/test_env.h>
#include "dated_log.h"
#include "script_array_fake.h"
#include "scanner_session.h"

#include <VelmoraScanner.h>

#include <ck_test/com.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace {

// Must stay the same value as the text in kClassKey: objects are created by this id, while the
// registry checks look the class up by that string.
W32_DEFINE_GUID(CLSID_VelmoraScanner, 0xD3F4ADDE, 0x8E95, 0x42C3, 0x88, 0x6E, 0x84, 0x5F, 0x65,
                0xFC, 0x64, 0x50);
// The id Advise hands to FindConnectionPoint. If it differs from the control's event interface,
// the event tests stop there, before a sink is connected.
W32_DEFINE_GUID(DIID_Events, 0xEEFE443E, 0xCD8E, 0x4922, 0x82, 0x35, 0xA8, 0xB1, 0xA2, 0x7C, 0x97,
                0xDA);
const wchar_t kProgId[] = L"VELMORASCANNER.VelmoraScannerCtrl.1";
const wchar_t kClassKey[] = L"CLSID\\{D3F4ADDE-8E95-42C3-886E-845F65FC6450}";

using Fn = HRESULT (*)();

// Fixture that loads the control afresh from its client folder and holds the module's entry
// points. It does not register the control: a test that uses Create calls reg() first, because
// CoCreateInstance finds the class through the registry. The module is not freed between tests, so
// state inside it carries over and SetUp has to clear it.
class Control : public ::testing::Test {
 protected:
  void SetUp() override {
    // The client folder C:\client with the control and the platform beside it.
    ck_test::LayOutClientFolder("C:\\client", {"libVelmoraScanner.so", "libw32.so"});
    // COM must be up on this thread before a control is created, which already happens at the end
    // of SetUp. TearDown holds the matching CoUninitialize.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // The Windows name is asked for although the folder was laid out with libVelmoraScanner.so;
    // the platform layer finds the one by the other.
    module = LoadLibraryW(L"C:\\client\\VelmoraScanner.dll");
    ASSERT_NE(module, nullptr) << w32::LastLoaderMessage();
    // The three entry points used by the tests take no argument and return an HRESULT, so the one
    // Fn type fits them all.
    reg = reinterpret_cast<Fn>(GetProcAddress(module, "DllRegisterServer"));
    unreg = reinterpret_cast<Fn>(GetProcAddress(module, "DllUnregisterServer"));
    canUnload = reinterpret_cast<Fn>(GetProcAddress(module, "DllCanUnloadNow"));
    ASSERT_TRUE(reg && unreg && canUnload);
    // A fatal failure inside a helper leaves only that helper. The wrapper makes it end SetUp as
    // well, so that no test goes on with old pictures in the list.
    ASSERT_NO_FATAL_FAILURE(ForgetEarlierPictures());
  }
  // The control's lists live as long as its module, across the tests of a
  // run. Each test begins as a page that deletes its work folder first:
  // with no picture and no upload of an earlier one.
  void ForgetEarlierPictures() {
    using GetClassFn = HRESULT (*)(REFCLSID, REFIID, void**);
    // Goes to the class object directly because nothing has been registered yet at this point of
    // SetUp. CoCreateInstance would depend on what an earlier test left in the registry.
    auto getClass = reinterpret_cast<GetClassFn>(GetProcAddress(module, "DllGetClassObject"));
    ASSERT_NE(getClass, nullptr);
    w32::ComPtr<IClassFactory> factory;
    ASSERT_EQ(getClass(CLSID_VelmoraScanner, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf())),
              S_OK);
    w32::ComPtr<IDispatch> ctrl;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(ctrl.GetAddressOf())), S_OK);
    // The folder has to exist, since VM_DeletePath answers -1 for a missing one and the check for
    // 0 below would fail. An error from mkdir because it is already there does not matter.
    mkdir(w32::ToHostPath(std::string("C:\\fresh-start")).c_str(), 0755);
    VARIANT path = Text(L"C:\\fresh-start");
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(Call(ctrl.Get(), L"VM_DeletePath", {path}, &result), S_OK);
    EXPECT_EQ(result.lVal, 0);
    EXPECT_EQ(Call(ctrl.Get(), L"VM_UploadPic_Multi_thread", {}, &result), S_OK);  // sends nothing
    VariantClear(&path);
  }
  // Control pointers are locals of the test bodies, so they are released before this runs. A
  // control kept in a fixture member would have to be let go before CoUninitialize.
  void TearDown() override { CoUninitialize(); }

  // Needs an earlier reg(). A failed creation is recorded but does not stop the test, and the
  // caller then gets an empty pointer.
  w32::ComPtr<IDispatch> Create() {
    w32::ComPtr<IDispatch> object;
    EXPECT_EQ(CoCreateInstance(CLSID_VelmoraScanner, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(object.GetAddressOf())),
              S_OK);
    return object;
  }

  // Takes the arguments in the order the method declares them. The vector copies only the VARIANT
  // structs, so a string in it still belongs to the caller, who clears it after the call.
  HRESULT Call(IDispatch* d, const wchar_t* name, std::vector<VARIANT> args, VARIANT* result) {
    return ck_test::CallByName(d, name, std::move(args), result);
  }

  static VARIANT Long(LONG v) { return ck_test::LongArg(v); }
  // SysAllocString makes a new string that the returned VARIANT owns; VariantClear on it is the
  // caller's job.
  static VARIANT Text(const wchar_t* t) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BSTR;
    x.bstrVal = SysAllocString(t);
    return x;
  }
  // Activates the control in place on a page window of 800 x 600, in a
  // frame of 640 x 480; `child` is the control's window.
  void PlaceOnPage(IDispatch* ctrl, w32::ComPtr<IOleObject>* ole, HWND* page, HWND* child) {
    ASSERT_EQ(ctrl->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(ole->GetAddressOf())), S_OK);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"PageWindow";
    // From the second call on, the class is already registered in this process and this fails; the
    // result is ignored because the existing class serves just as well.
    RegisterClassW(&wc);
    *page = CreateWindowExW(0, L"PageWindow", L"page", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr,
                            nullptr, nullptr, nullptr);
    RECT r{0, 0, 640, 480};
    ASSERT_EQ((*ole)->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, *page, &r), S_OK);
    // Needed only to ask for the control's window. `ole` and `page` go back to the caller, who
    // closes the object first and then destroys the page.
    w32::ComPtr<IOleInPlaceObject> inplace;
    ASSERT_EQ(ctrl->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(inplace.GetAddressOf())),
              S_OK);
    ASSERT_EQ(inplace->GetWindow(child), S_OK);
  }
  // A page's array object as a method argument (not owned).
  static VARIANT ArrayArg(IDispatch* array) { return ck_test::DispatchArg(array); }
  // Two pictures of C:\\checked in the list, placed on a page, both checked
  // by the user.
  void ShowTwoCheckedPictures(IDispatch* ctrl, w32::ComPtr<IOleObject>* ole, HWND* page) {
    // The files are listed through VM_ShowPic before the control has a window, and the list is
    // read only after it has been placed. The count of 2 therefore also shows that the entries
    // outlive the activation.
    const std::string folder = w32::ToHostPath(std::string("C:\\checked"));
    mkdir(folder.c_str(), 0755);
    std::ofstream(folder + "/a.txt") << "a";
    std::ofstream(folder + "/b.txt") << "b";
    VARIANT result;
    VariantInit(&result);
    VARIANT path = Text(L"C:\\checked");
    EXPECT_EQ(Call(ctrl, L"VM_ShowPic", {path}, &result), S_OK);
    VariantClear(&path);
    HWND child = nullptr;
    ASSERT_NO_FATAL_FAILURE(PlaceOnPage(ctrl, ole, page, &child));
    // The picture dialog is a child of the control's window with the standard dialog class; 208 is
    // the id of the thumbnail list in it.
    HWND dialog = FindWindowExW(child, nullptr, L"#32770", nullptr);
    HWND list = GetDlgItem(dialog, 208);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
    for (int i = 0; i < 2; ++i) {
      LVITEMW item{};
      item.stateMask = LVIS_STATEIMAGEMASK;
      // A list view keeps its check box in the state image bits: index 1 is unchecked, 2 is
      // checked. The macro shifts the index by 12 bits, giving 0x2000, and stateMask limits the
      // change to those bits.
      item.state = INDEXTOSTATEIMAGEMASK(2);
      SendMessageW(list, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&item));
    }
  }
  static void ExpectOnlyTheSingleItemMessage() {
    // Counts every prompt since the journal was last cleared, so the caller has to clear it right
    // before the call under test.
    auto journal = w32::testing::PromptJournal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].request.text, L"图片替换时只能单张操作，请重新操作！");
    EXPECT_EQ(journal[0].request.caption, L"温馨提示");
  }
  // An object argument that holds nothing, as when a page passes null for an array. The tests send
  // it together with a count of 0.
  static VARIANT Null() {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_DISPATCH;
    x.pdispVal = nullptr;
    return x;
  }

  // Connects `sink` to the control's events.
  void Advise(IDispatch* ctrl, IDispatch* sink, w32::ComPtr<IConnectionPoint>* point, DWORD* cookie) {
    // The usual COM route to events: container, connection point for the interface id, then
    // Advise. The caller needs both `point` and `cookie` to disconnect the sink with Unadvise at
    // the end.
    w32::ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(ctrl->QueryInterface(IID_IConnectionPointContainer,
                                   reinterpret_cast<void**>(container.GetAddressOf())), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(DIID_Events, point->GetAddressOf()), S_OK);
    ASSERT_EQ((*point)->Advise(sink, cookie), S_OK);
  }
  // The first text of a returned string array; the array is cleared.
  static std::wstring FirstText(VARIANT* array) {
    // SafeArrayGetElement returns a copy, so the element and the array are cleared separately,
    // after the text has been taken over. For an empty array the call fails and the result is an
    // empty string, which differs from the text "NULL" the control can answer.
    LONG zero = 0;
    VARIANT first;
    VariantInit(&first);
    std::wstring text;
    if (SafeArrayGetElement(array->parray, &zero, &first) == S_OK && first.vt == VT_BSTR)
      text = first.bstrVal;
    VariantClear(&first);
    VariantClear(array);
    return text;
  }

  // Each method of the control's type information, with its name.
  static void ForEachMethod(IDispatch* ctrl, const std::function<void(const std::wstring&, const FUNCDESC&)>& fn) {
    w32::ComPtr<ITypeInfo> info;
    ASSERT_EQ(ctrl->GetTypeInfo(0, 0, info.GetAddressOf()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    // The count is copied out because the attributes go back to the type information on the next
    // line and must not be read after that.
    const UINT count = attr->cFuncs;
    info->ReleaseTypeAttr(attr);
    for (UINT i = 0; i < count; ++i) {
      FUNCDESC* f = nullptr;
      ASSERT_EQ(info->GetFuncDesc(i, &f), S_OK);
      BSTR name = nullptr;
      UINT names = 0;
      EXPECT_EQ(info->GetNames(f->memid, &name, 1, &names), S_OK);
      std::wstring method = name ? name : L"";
      SysFreeString(name);
      // `f` is released as soon as `fn` returns, so a callback may read it but not keep it. An
      // ASSERT inside the callback leaves only that one call; the loop goes on with the next
      // method.
      fn(method, *f);
      info->ReleaseFuncDesc(f);
    }
  }

  HMODULE module = nullptr;
  Fn reg = nullptr, unreg = nullptr, canUnload = nullptr;
};

TEST_F(Control, RegistrationIsSeenByAnotherProcessAndUnregistrationRemovesIt) {
  ASSERT_EQ(reg(), S_OK);
  // A second process shows that the registration was really written to the shared registry and is
  // not just known to the process that ran reg(). The child reports a single bool, hence the one
  // long condition instead of separate expectations.
  EXPECT_TRUE(ck_test::InForkedProcess([] {
    CLSID clsid{};
    std::wstring server, model, misc, lib;
    // The server path is compared by its last 19 characters, the length of \VelmoraScanner.dll
    // with its backslash. The size test in front keeps size() - 19 from wrapping below zero and
    // asks for something before the file name.
    return CLSIDFromProgID(kProgId, &clsid) == S_OK && IsEqualCLSID(clsid, CLSID_VelmoraScanner) &&
           w32::reg::GetString(HKEY_CLASSES_ROOT, std::wstring(kClassKey) + L"\\InprocServer32", L"", &server) &&
           server.size() > 19 && server.substr(server.size() - 19) == L"\\VelmoraScanner.dll" &&
           w32::reg::GetString(HKEY_CLASSES_ROOT, std::wstring(kClassKey) + L"\\InprocServer32",
                               L"ThreadingModel", &model) && model == L"Apartment" &&
           w32::reg::GetString(HKEY_CLASSES_ROOT, std::wstring(kClassKey) + L"\\MiscStatus\\1", L"", &misc) &&
           misc == L"131473" &&
           w32::reg::GetString(HKEY_CLASSES_ROOT,
                               L"TypeLib\\{5E384461-0448-4175-A599-0E77F45DE510}\\1.0", L"", &lib) &&
           lib == L"VelmoraScanner ActiveX Control module" &&
           w32::reg::GetString(HKEY_CLASSES_ROOT, L"CLSID\\{3609669A-3E25-44EE-92FA-B3CF68F635DF}", L"",
                               &lib) &&
           lib == L"VelmoraScanner Property Page";
  }));
  ASSERT_EQ(unreg(), S_OK);
  // CO_E_CLASSSTRING is the answer for a program id the registry does not know. The class, its
  // property page and the type library must all be gone, since each has a key of its own.
  EXPECT_TRUE(ck_test::InForkedProcess([] {
    CLSID clsid{};
    return CLSIDFromProgID(kProgId, &clsid) == CO_E_CLASSSTRING &&
           !w32::reg::KeyExists(HKEY_CLASSES_ROOT, kClassKey) &&
           !w32::reg::KeyExists(HKEY_CLASSES_ROOT, L"CLSID\\{3609669A-3E25-44EE-92FA-B3CF68F635DF}") &&
           !w32::reg::KeyExists(HKEY_CLASSES_ROOT, L"TypeLib\\{5E384461-0448-4175-A599-0E77F45DE510}");
  }));
}

TEST_F(Control, AnUnwritableRegistryFailsWithTheTypeLibraryCode) {
  std::string hive = w32::W32Root() + "/registry/HKLM.reg";
  mkdir((w32::W32Root() + "/registry").c_str(), 0755);
  // Drops the hive that earlier tests wrote, so that a folder can take its name. Their
  // registrations go with it, which is harmless because each test that needs one calls reg()
  // itself.
  unlink(hive.c_str());
  mkdir(hive.c_str(), 0755);  // a folder where the hive file must go
  // With a file inside, the folder cannot be cleared away by a plain rmdir.
  std::ofstream(hive + "/blocker") << "x";
  // 0x80040200 is SELFREG_E_TYPELIB, so the failure is reported for the type library and not for
  // the class.
  EXPECT_EQ(reg(), static_cast<HRESULT>(0x80040200u));
  // The file goes first because rmdir removes only an empty folder. If the folder stayed, every
  // later reg() in the run would meet the same obstacle.
  unlink((hive + "/blocker").c_str());
  rmdir(hive.c_str());
}

TEST_F(Control, EveryMethodAnswersByNameAndByNumberWithTheTableTypes) {
  ASSERT_EQ(reg(), S_OK);
  auto ctrl = Create();
  ASSERT_TRUE(ctrl);
  // Mask and value 1 are INTERFACESAFE_FOR_UNTRUSTED_CALLER, the option a web page's container
  // sets through IObjectSafety before it scripts a control.
  w32::ComPtr<IObjectSafety> safety;
  ASSERT_EQ(ctrl.As(&safety), S_OK);
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 1, 1), S_OK);
  std::set<DISPID> seen;
  size_t methods = 0;
  ForEachMethod(ctrl.Get(), [&](const std::wstring& method, const FUNCDESC& f) {
    ++methods;
    DISPID id = 0;
    // GetIDsOfNames takes non-const strings, so it gets a writable copy of the name.
    std::wstring copy = method;
    LPOLESTR names[] = {&copy[0]};
    ASSERT_EQ(ctrl->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, f.memid) << std::string(method.begin(), method.end());
    seen.insert(id);
    // These two would put up a dialog, so they are looked up but not invoked. Their ids are
    // already counted above.
    if (method == L"AboutBox" || method == L"VM_SelectFile") return;
    std::vector<VARIANT> args;
    // Builds one argument for each declared parameter from its type alone: null for an object, a
    // path for a string, 0 for the rest. A new method is thus covered without a change here, as
    // long as it accepts such values.
    for (SHORT p = 0; p < f.cParams; ++p) {
      VARTYPE vt = f.lprgelemdescParam[p].tdesc.vt;
      if (vt == VT_DISPATCH) args.push_back(Null());
      else if (vt == VT_BSTR) {
        VARIANT s;
        VariantInit(&s);
        s.vt = VT_BSTR;
        s.bstrVal = SysAllocString(L"Q:\\nowhere");
        args.push_back(s);
      } else args.push_back(Long(0));
    }
    // Invoke reads its arguments last first. The reversed vector shares its strings with `args`,
    // so only `args` is cleared below; clearing both would free each string twice.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                      static_cast<UINT>(reversed.size()), 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(ctrl->Invoke(f.memid, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK)
        << std::string(method.begin(), method.end());
    // A method declared to return a VARIANT must deliver an array of VARIANTs, one declared void
    // must leave the result empty, and the others must return exactly the declared type.
    VARTYPE expected = f.elemdescFunc.tdesc.vt;
    if (expected == VT_VARIANT) EXPECT_EQ(result.vt, VT_ARRAY | VT_VARIANT);
    else if (expected == VT_VOID) EXPECT_EQ(result.vt, VT_EMPTY);
    else EXPECT_EQ(result.vt, expected);
    VariantClear(&result);
    for (auto& a : args) VariantClear(&a);
  });
  // 46 methods numbered 1 to 46 plus one with the id -552 make 47. As the set holds 47 ids as
  // well, no two methods share a number, and the checks below leave no room for another id.
  EXPECT_EQ(methods, 47u);
  EXPECT_EQ(seen.size(), 47u);
  EXPECT_TRUE(seen.count(-552));
  for (DISPID d = 1; d <= 46; ++d) EXPECT_TRUE(seen.count(d)) << d;
}

TEST_F(Control, ArgumentCountsBoolsAndEmptyArrays) {
  ASSERT_EQ(reg(), S_OK);
  auto ctrl = Create();
  VARIANT result;
  VariantInit(&result);
  // A wrong number of arguments is refused with DISP_E_BADPARAMCOUNT, whether some are given or
  // none.
  EXPECT_EQ(Call(ctrl.Get(), L"VM_FormatPic", {Long(1)}, &result), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(ctrl.Get(), L"VM_RotateLastPic", {}, &result), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(ctrl.Get(), L"VM_CheckOcx", {}, &result), S_OK);
  EXPECT_EQ(result.lVal, 1);
  VARIANT path;
  VariantInit(&path);
  path.vt = VT_BSTR;
  // The test does not create this folder: a path with nothing at it counts as empty. True arrives
  // as VARIANT_TRUE, which is -1 and not 1.
  path.bstrVal = SysAllocString(L"C:\\empty-folder");
  EXPECT_EQ(Call(ctrl.Get(), L"VM_CheckPathEmpty", {path}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, -1);
  // SysReAllocString frees the old text and stores the new one in the same variable, so the single
  // VariantClear at the end is enough for all three paths.
  SysReAllocString(&path.bstrVal, L"/etc");  // outside the drives: nothing is looked at
  EXPECT_EQ(Call(ctrl.Get(), L"VM_CheckPathEmpty", {path}, &result), S_OK);
  EXPECT_EQ(result.boolVal, -1);
  SysReAllocString(&path.bstrVal, L"C:\\..\\..");
  EXPECT_EQ(Call(ctrl.Get(), L"VM_DeletePath", {path}, &result), S_OK);
  EXPECT_EQ(result.lVal, -1);
  VariantClear(&path);
  EXPECT_EQ(Call(ctrl.Get(), L"VM_GetScanList", {}, &result), S_OK);
  ASSERT_EQ(result.vt, VT_ARRAY | VT_VARIANT);
  LONG hi = 0;
  SafeArrayGetUBound(result.parray, 1, &hi);
  // An array counted from 0 with no elements has the upper bound -1, so the page gets an empty
  // array and not a missing one. `hi` starts at 0 so that a failed bound call cannot pass for an
  // empty array.
  EXPECT_EQ(hi, -1);
  VariantClear(&result);
}

TEST_F(Control, WaitingMethodsFireTheirEventOnceWithTheStoredResult) {
  ASSERT_EQ(reg(), S_OK);
  auto ctrl = Create();
  w32::ComPtr<IConnectionPoint> point;
  auto sink = w32::MakeComObject<ck_test::RecordingSink>();
  DWORD cookie = 0;
  ASSERT_NO_FATAL_FAILURE(Advise(ctrl.Get(), sink.Get(), &point, &cookie));
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(Call(ctrl.Get(), L"VM_AnanlysisAndDownload", {Null(), Long(0)}, &result), S_OK);
  EXPECT_EQ(result.lVal, 0);
  EXPECT_EQ(Call(ctrl.Get(), L"VM_UploadPic_Multi_thread", {}, &result), S_OK);
  EXPECT_EQ(result.lVal, 0);
  EXPECT_EQ(Call(ctrl.Get(), L"VM_CheckDev_thread", {Null(), Long(0)}, &result), S_OK);
  EXPECT_EQ(result.lVal, 0);
  using Event = ck_test::RecordingSink::Event;
  // One event per call, in the order of the calls: 2 for the download, 1 for the upload, 3 for the
  // device check. No messages are pumped in between, so each event has to be fired before its
  // method returns.
  EXPECT_EQ(sink->events, (std::vector<Event>{{2, 0, 0}, {1, 0, 0}, {3, 0, 0}}));
  EXPECT_EQ(Call(ctrl.Get(), L"VM_GetCheckInfo", {}, &result), S_OK);
  // With no device to report, the answer is an array holding the text "NULL", not an empty array.
  EXPECT_EQ(FirstText(&result), L"NULL");
  point->Unadvise(cookie);
}

TEST_F(Control, MalformedDownloadItemsAnswerWithoutAnEvent) {
  ASSERT_EQ(reg(), S_OK);
  auto ctrl = Create();
  w32::ComPtr<IConnectionPoint> point;
  auto sink = w32::MakeComObject<ck_test::RecordingSink>();
  DWORD cookie = 0;
  ASSERT_NO_FATAL_FAILURE(Advise(ctrl.Get(), sink.Get(), &point, &cookie));
  // The rows in turn lack the |~| part, lack the |-| part, and have nothing in front of |-|. The
  // last one has both separators and an address, so the control accepts it, and the further |~| in
  // it does no harm.
  const std::pair<const wchar_t*, LONG> cases[] = {
      {L"http://127.0.0.1:1/a|-|T[1]", -2}, {L"http://127.0.0.1:1/a|~|K17", -1},
      {L"|-|T[1]|~|K17", -1}, {L"http://127.0.0.1:1/a|-|T[1]|~|K17|~|x", 0}};
  for (const auto& [text, expected] : cases) {
    auto array = w32::MakeComObject<velmora::ScriptArray>();
    array->Put(0, text);
    // The VARIANT only borrows the object, which `array` keeps alive during the call, so it must
    // not be cleared.
    VARIANT arrayArg = ArrayArg(array.Get());
    VARIANT result;
    VariantInit(&result);
    // The sink serves all rows; without this the events of one row would be counted for the next.
    sink->events.clear();
    ASSERT_EQ(Call(ctrl.Get(), L"VM_AnanlysisAndDownload", {arrayArg, Long(1)}, &result), S_OK);
    EXPECT_EQ(result.lVal, expected) << text;
    // A well-formed item downloads; the closed port ends it with a libcurl code.
    EXPECT_EQ(sink->events.size(), expected == 0 ? 1u : 0u) << text;
    // The method has already answered 0, as the item itself was accepted. That the download failed
    // reaches the page only as the value of the event.
    if (expected == 0) EXPECT_EQ(sink->events[0].value, 7) << text;  // could not connect
  }
  point->Unadvise(cookie);
}

TEST_F(Control, LimitMethodsWithNoPictures) {
  ASSERT_EQ(reg(), S_OK);
  auto ctrl = Create();
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(Call(ctrl.Get(), L"VM_SetPicMaxSize", {Long(500), Long(1000)}, &result), S_OK);
  EXPECT_EQ(result.lVal, 0);
  EXPECT_EQ(Call(ctrl.Get(), L"VM_SetFileMaxSize", {Long(1), Long(2)}, &result), S_OK);
  EXPECT_EQ(result.lVal, 0);
  EXPECT_EQ(Call(ctrl.Get(), L"VM_SetAllFileMaxSize", {Long(60)}, &result), S_OK);
  EXPECT_EQ(result.lVal, 0);
  // With no pictures no limit can be exceeded, so both checks answer 0 whatever was set above, and
  // the list of files that are too large is the single text "NULL".
  EXPECT_EQ(Call(ctrl.Get(), L"VM_CheckAllFile", {}, &result), S_OK);
  EXPECT_EQ(result.lVal, 0);
  EXPECT_EQ(Call(ctrl.Get(), L"VM_CheckCurrentPic", {}, &result), S_OK);
  EXPECT_EQ(result.lVal, 0);
  EXPECT_EQ(Call(ctrl.Get(), L"VM_RetTooMaxFileInfo", {}, &result), S_OK);
  EXPECT_EQ(FirstText(&result), L"NULL");
}

TEST_F(Control, DeletePathEmptiesTheListOfTheFolderItTook) {
  ASSERT_EQ(reg(), S_OK);
  auto ctrl = Create();
  const std::string folder = w32::ToHostPath(std::string("C:\\scan2"));
  mkdir(folder.c_str(), 0755);
  std::ofstream(folder + "/a.txt") << "text";
  // Number of files the control lists. The bound starts at -1, so both an empty array and a failed
  // call count as 0 entries.
  auto entries = [&] {
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(Call(ctrl.Get(), L"VM_ReturnFileInfo", {}, &r), S_OK);
    LONG upper = -1;
    SafeArrayGetUBound(r.parray, 1, &upper);
    VariantClear(&r);
    return upper + 1;
  };
  VARIANT result;
  VariantInit(&result);
  VARIANT missing = Text(L"C:\\no-such-folder");
  EXPECT_EQ(Call(ctrl.Get(), L"VM_DeletePath", {missing}, &result), S_OK);
  EXPECT_EQ(result.lVal, -1);
  VARIANT path = Text(L"C:\\scan2");
  EXPECT_EQ(Call(ctrl.Get(), L"VM_ShowPic", {path}, &result), S_OK);
  EXPECT_EQ(result.lVal, 0);
  EXPECT_EQ(entries(), 1);
  // The same listing drops from 1 entry to 0, so deleting a folder also takes its files out of the
  // control's list and not only off the disk.
  EXPECT_EQ(Call(ctrl.Get(), L"VM_DeletePath", {path}, &result), S_OK);
  EXPECT_EQ(result.lVal, 0);
  EXPECT_EQ(entries(), 0);
  VariantClear(&missing);
  VariantClear(&path);
}

TEST_F(Control, CheckAllFileCountsWholeSizesOfLargeFiles) {
  ASSERT_EQ(reg(), S_OK);
  auto ctrl = Create();
  const std::string folder = w32::ToHostPath(std::string("C:\\large"));
  mkdir(folder.c_str(), 0755);
  for (const char* name : {"/a.pdf", "/b.pdf"}) {  // sparse: 30000 KB each, nothing on disk
    std::ofstream file(folder + name, std::ios::binary);
    // Seeks to byte 30719999 and writes one byte there, which gives a length of 30720000 bytes, or
    // exactly 30000 KB.
    file.seekp(30000LL * 1024 - 1);
    file.put('x');
  }
  VARIANT result;
  VariantInit(&result);
  VARIANT path = Text(L"C:\\large");
  EXPECT_EQ(Call(ctrl.Get(), L"VM_ShowPic", {path}, &result), S_OK);
  EXPECT_EQ(result.lVal, 0);
  EXPECT_EQ(Call(ctrl.Get(), L"VM_SetAllFileMaxSize", {Long(60)}, &result), S_OK);
  EXPECT_EQ(Call(ctrl.Get(), L"VM_CheckAllFile", {}, &result), S_OK);
  EXPECT_EQ(result.lVal, 0);  // 60000 KB is within 60 MB
  EXPECT_EQ(Call(ctrl.Get(), L"VM_SetAllFileMaxSize", {Long(59)}, &result), S_OK);
  EXPECT_EQ(Call(ctrl.Get(), L"VM_CheckAllFile", {}, &result), S_OK);
  // Shows that the limit counts 1000 KB to the MB: 60000 KB is more than 59 x 1000 but not more
  // than 60 x 1000. At 1024 KB to the MB, 59 MB would be 60416 KB and the two files would still
  // fit. A sum equal to the limit is allowed.
  EXPECT_EQ(result.lVal, 1);
  VariantClear(&path);
}

TEST_F(Control, SelectFileWithTwoCheckedPicturesRefusesWithAMessage) {
  ASSERT_EQ(reg(), S_OK);
  auto ctrl = Create();
  w32::ComPtr<IOleObject> ole;
  HWND page = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowTwoCheckedPictures(ctrl.Get(), &ole, &page));
  VARIANT result;
  VariantInit(&result);
  // Cleared so that the helper below, which expects exactly one prompt, sees only those of this
  // call.
  w32::testing::ClearPromptJournal();
  EXPECT_EQ(Call(ctrl.Get(), L"VM_SelectFile", {}, &result), S_OK);
  EXPECT_EQ(result.lVal, -10);
  ExpectOnlyTheSingleItemMessage();  // no file dialog
  ole->Close(OLECLOSE_NOSAVE);
  DestroyWindow(page);
}

TEST_F(Control, SelectFileWorkerHandsTheControlBackToThePageThread) {
  ASSERT_EQ(reg(), S_OK);
  auto ctrl = Create();
  w32::testing::ClearPromptScript();  // the dialog is cancelled
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(Call(ctrl.Get(), L"VM_SelectFile", {}, &result), S_OK);
  EXPECT_EQ(result.lVal, 0);
  // Gives up the test's own reference. What keeps the module in use after this is the reference
  // the file dialog's worker took.
  ctrl = nullptr;
  // The worker's reference is released by this thread's messages only.
  EXPECT_EQ(canUnload(), S_FALSE);
  // Polls for up to ten seconds while handling this thread's messages. A plain wait would never
  // end, because the release comes in as one of those messages.
  EXPECT_TRUE(w32::testing::PumpUntil([&] { return canUnload() == S_OK; }, 10000));
}

TEST_F(Control, UnloadingWaitsForTheLastObject) {
  ASSERT_EQ(reg(), S_OK);
  auto ctrl = Create();
  // The factory and control that SetUp made are already released, so only this object holds the
  // module. A reference leaked on the way would turn the last check into S_FALSE.
  EXPECT_EQ(canUnload(), S_FALSE);
  ctrl = nullptr;
  EXPECT_EQ(canUnload(), S_OK);
}

TEST_F(Control, ActivationIntoAHostWindow) {
  ASSERT_EQ(reg(), S_OK);
  auto ctrl = Create();
  w32::ComPtr<IOleObject> ole;
  HWND page = nullptr, child = nullptr;
  ASSERT_NO_FATAL_FAILURE(PlaceOnPage(ctrl.Get(), &ole, &page, &child));
  RECT client{};
  GetClientRect(child, &client);
  // The width comes from the frame passed to DoVerb, 640, and not from the page window, which is
  // 800 wide.
  EXPECT_EQ(client.right, 640);
  // The picture dialog is the control's child and shows.
  HWND dialog = FindWindowExW(child, nullptr, L"#32770", nullptr);
  ASSERT_NE(dialog, nullptr);
  // Reads the style bit instead of calling IsWindowVisible, which also looks at the parents: the
  // page window is created without WS_VISIBLE, so that call would answer false here.
  EXPECT_TRUE(GetWindowLongPtrW(dialog, GWL_STYLE) & WS_VISIBLE);
  EXPECT_TRUE(GetWindowLongPtrW(dialog, GWL_STYLE) & WS_CHILD);
  EXPECT_NE(GetDlgItem(dialog, 208), nullptr);
  // The verb "Properties" opens the "General" page as a modal element
  // the responder answers; the page is gone again afterwards.
  ck_test::ExpectPropertiesVerbOpensGeneralPage(ole.Get(), L"VELMORASCANNER.VelmoraScannerPropPage.1");
  // Close has to destroy the control's window while the page's window still exists; the page is
  // destroyed only afterwards.
  EXPECT_EQ(ole->Close(OLECLOSE_NOSAVE), S_OK);
  EXPECT_FALSE(IsWindow(child));
  DestroyWindow(page);
}

}  // namespace

namespace {

TEST_F(Control, PictureMethodsAnswerThroughTheDialog) {
  ASSERT_EQ(reg(), S_OK);
  auto ctrl = Create();
  w32::testing::ClearPromptJournal();
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(Call(ctrl.Get(), L"VM_CheckPicAndType", {}, &result), S_OK);
  EXPECT_EQ(result.boolVal, VARIANT_FALSE);  // no pictures
  EXPECT_EQ(Call(ctrl.Get(), L"VM_CheckTypeAndPic", {}, &result), S_OK);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);  // no types asked for
  EXPECT_EQ(Call(ctrl.Get(), L"VM_CheckFileType", {Null(), Long(0)}, &result), S_OK);
  EXPECT_EQ(result.boolVal, VARIANT_FALSE);
  EXPECT_EQ(Call(ctrl.Get(), L"VM_DeleteSelectItem", {}, &result), S_OK);
  EXPECT_EQ(result.lVal, 0);
  EXPECT_EQ(Call(ctrl.Get(), L"VM_SetPicRotate", {Long(1)}, &result), S_OK);
  EXPECT_EQ(Call(ctrl.Get(), L"VM_SetSpecialEditFlag", {Long(2)}, &result), S_OK);
  EXPECT_EQ(result.lVal, 0);
  // All the calls above may raise just these two prompts, in this order: one asks for a thumbnail
  // to be chosen first, the other rejects the value 2 for the edit flag. The rejected call still
  // answers 0, so the prompt is the only sign of it.
  std::vector<std::wstring> texts;
  for (const auto& e : w32::testing::PromptJournal()) texts.push_back(e.request.text);
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"请先选择缩略图！", L"启用失败，请检查参数类型！"}));
  // The dialog the methods made before the control had a window moves
  // into the control once it is placed on a page.
  HWND before = FindWindowW(L"#32770", nullptr);
  ASSERT_NE(before, nullptr);
  w32::ComPtr<IOleObject> ole;
  ASSERT_EQ(ctrl.As(&ole), S_OK);
  HWND page = CreateWindowExW(0, L"Static", L"page", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                              nullptr, nullptr);
  RECT r{0, 0, 640, 480};
  ASSERT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, page, &r), S_OK);
  w32::ComPtr<IOleInPlaceObject> inplace;
  ASSERT_EQ(ctrl.As(&inplace), S_OK);
  HWND child = nullptr;
  ASSERT_EQ(inplace->GetWindow(&child), S_OK);
  // Compares the handle found before the activation, so it must be the same dialog that moved,
  // with its state, and not a new one made for the page.
  EXPECT_EQ(GetParent(before), child);
  EXPECT_TRUE(GetWindowLongPtrW(before, GWL_STYLE) & WS_CHILD);
  EXPECT_EQ(ole->Close(OLECLOSE_NOSAVE), S_OK);
  DestroyWindow(page);
}

}  // namespace

// The control scanning through the scanner library and our manager over
// SANE's test backend, all three beside the control in its client folder.
class Scanning : public Control {
 protected:
  void SetUp() override {
    // The loader follows the client folder's links, so the control's own
    // folder is the build's, where the library and the manager lie beside it.
    Control::SetUp();
    // Done for every test of this fixture, so these tests can call Create at once.
    ASSERT_EQ(reg(), S_OK);
  }
  // Lines of the manager's journal holding `text`.
  std::vector<std::string> Journal(const std::string& text) {
    // Filters the whole journal since the session began, so a test that scans more than once has
    // to tell the scans apart itself.
    std::vector<std::string> out;
    for (auto& l : session.DsmJournal())
      if (l.find(text) != std::string::npos) out.push_back(l);
    return out;
  }
  static std::vector<std::string> Files(const std::string& folder) {
    // Names are sorted because readdir gives no fixed order and the tests look at the first and
    // last one. A folder that does not exist yields an empty list, so an empty result means either
    // no folder or no visible file in it.
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
      closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Starts a scan with fixed middle arguments; the resolution is the fifth argument and the target
  // path the sixth. VM_InitScan has to come before it for a scan to run. The returned VARIANT
  // holds the method's long answer.
  VARIANT ScanParam(IDispatch* ctrl, const wchar_t* name, LONG dpi, const wchar_t* pic) {
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(Call(ctrl, L"VM_SetScanParam",
                   {Text(name), Long(0), Long(2), Long(1), Long(dpi), Text(pic)}, &r),
              S_OK);
    return r;
  }

  // As a member it is built before SetUp runs and destroyed after TearDown, so the scanner setup
  // is in place for as long as the control is in use.
  velmora_test::ScannerSession session;
};

TEST_F(Scanning, ListsScansIntoANewFolderAndEndsTheSession) {
  auto ctrl = Create();
  VARIANT r;
  VariantInit(&r);
  ASSERT_EQ(Call(ctrl.Get(), L"VM_InitScan", {}, &r), S_OK);
  ASSERT_EQ(r.lVal, 0);
  ASSERT_EQ(Call(ctrl.Get(), L"VM_GetScanList", {}, &r), S_OK);
  EXPECT_EQ(FirstText(&r), L"Noname frontend-tester");
  struct stat st;
  // Starting the session and listing the scanners must not create the ScanTemp folder.
  EXPECT_NE(stat(w32::ToHostPath(std::string("C:\\client\\ScanTemp")).c_str(), &st), 0);

  r = ScanParam(ctrl.Get(), L"Noname frontend-tester", 200, L"C:\\listed\\page");
  EXPECT_EQ(r.lVal, 0);
  auto files = Files(w32::ToHostPath(std::string("C:\\listed")));
  ASSERT_FALSE(files.empty());
  // rfind with position 0 tests only the start of the name: the last part of the path given,
  // "page", becomes the prefix of each file, followed by an underscore.
  EXPECT_EQ(files[0].rfind("page_", 0), 0u) << files[0];
  EXPECT_FALSE(Journal("MSG_SET ICAP_XRESOLUTION=200").empty());
}

TEST_F(Scanning, TheHpModelScansAtOneHundredDots) {
  // Gives the test backend's device the model name the control looks for, so the special case can
  // be reached without that scanner.
  session.SetDsmScript("name = test:0 | HP LJ M127128 Scan Drv TWAIN\n");
  auto ctrl = Create();
  VARIANT r;
  VariantInit(&r);
  ASSERT_EQ(Call(ctrl.Get(), L"VM_InitScan", {}, &r), S_OK);
  ASSERT_EQ(r.lVal, 0);
  r = ScanParam(ctrl.Get(), L"HP LJ M127128 Scan Drv TWAIN", 300, L"C:\\scan\\hp");
  EXPECT_EQ(r.lVal, 0);
  // The page asked for 300. The journal must show 100 and never 300, so the value is replaced
  // before it reaches the driver and not corrected later.
  EXPECT_FALSE(Journal("MSG_SET ICAP_XRESOLUTION=100").empty());
  EXPECT_TRUE(Journal("MSG_SET ICAP_XRESOLUTION=300").empty());
}

TEST_F(Scanning, UnknownSourcesAndUnusableNamesOpenNothing) {
  auto ctrl = Create();
  VARIANT r;
  VariantInit(&r);
  ASSERT_EQ(Call(ctrl.Get(), L"VM_OpenDevice", {Text(L"No such scanner")}, &r), S_OK);
  EXPECT_EQ(r.lVal, -5);
  ASSERT_EQ(Call(ctrl.Get(), L"VM_OpenDevice", {Text(L"Noname frontend-tester")}, &r), S_OK);
  EXPECT_EQ(r.lVal, 0);

  // A folder of this test's own: the others of the run scan into C:\scan.
  ASSERT_EQ(Call(ctrl.Get(), L"VM_InitScan", {}, &r), S_OK);
  r = ScanParam(ctrl.Get(), L"No such scanner", 200, L"C:\\unopened\\x");
  EXPECT_EQ(r.lVal, -5);  // the session stays for VM_EndScan
  // After an unknown source the session is still open, so it is ended here before the next
  // VM_InitScan starts another.
  EXPECT_EQ(Call(ctrl.Get(), L"VM_EndScan", {}, &r), S_OK);

  ASSERT_EQ(Call(ctrl.Get(), L"VM_InitScan", {}, &r), S_OK);
  r = ScanParam(ctrl.Get(), L"Noname frontend-tester", 200, L"page");  // no folder
  EXPECT_EQ(r.lVal, -1);
  // A name of 128 characters is turned down with -1, not with the -5 of an unknown scanner, so it
  // is refused for its length before any source is looked for.
  std::wstring longName(128, L'n');
  r = ScanParam(ctrl.Get(), longName.c_str(), 200, L"C:\\unopened\\y");
  EXPECT_EQ(r.lVal, -1);
  EXPECT_TRUE(Files(w32::ToHostPath(std::string("C:\\unopened"))).empty());
}

TEST_F(Scanning, OpenDeviceClosesTheScannerErrorWindow) {
  auto ctrl = Create();
  // A driver's error window, and a window of another title that stays.
  HWND error = CreateWindowExW(0, L"Static", L"扫描仪错误", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
  // Its title is the beginning of the error window's title, so a watcher that matched only this
  // common part would close it too.
  HWND other = CreateWindowExW(0, L"Static", L"扫描仪", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(error, nullptr);
  VARIANT r;
  VariantInit(&r);
  ASSERT_EQ(Call(ctrl.Get(), L"VM_OpenDevice", {Text(L"Noname frontend-tester")}, &r), S_OK);
  EXPECT_EQ(r.lVal, 0);
  // The watcher asks the window's thread (this one) to close it.
  EXPECT_TRUE(w32::testing::PumpUntil([&] { return !IsWindow(error); }, 5000));
  EXPECT_TRUE(IsWindow(other));
  DestroyWindow(other);
  // An unknown name ends the session it began: a scan can start afresh.
  ASSERT_EQ(Call(ctrl.Get(), L"VM_OpenDevice", {Text(L"No such scanner")}, &r), S_OK);
  EXPECT_EQ(r.lVal, -5);
  ASSERT_EQ(Call(ctrl.Get(), L"VM_InitScan", {}, &r), S_OK);
  EXPECT_EQ(r.lVal, 0);
  EXPECT_EQ(ScanParam(ctrl.Get(), L"Noname frontend-tester", 200, L"C:\\scan\\after").lVal, 0);
}

TEST_F(Scanning, ScansIntoAnExistingFolderBesideItsFiles) {
  const std::string folder = w32::ToHostPath(std::string("C:\\kept"));
  mkdir(folder.c_str(), 0755);
  std::ofstream(folder + "/keep.txt") << "keep";
  auto ctrl = Create();
  VARIANT r;
  VariantInit(&r);
  ASSERT_EQ(Call(ctrl.Get(), L"VM_InitScan", {}, &r), S_OK);
  ASSERT_EQ(r.lVal, 0);
  EXPECT_EQ(ScanParam(ctrl.Get(), L"Noname frontend-tester", 200, L"C:\\kept\\a").lVal, 0);
  auto files = Files(folder);
  ASSERT_GE(files.size(), 2u);
  // The first page is numbered 01 although the folder already holds a file. The names sort with
  // "a_" before "keep.txt", which is why the first and the last entry are the ones checked.
  EXPECT_EQ(files[0].rfind("a_01", 0), 0u) << files[0];
  EXPECT_EQ(files.back(), "keep.txt");
  std::ifstream kept(folder + "/keep.txt");
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "keep");
}

TEST_F(Scanning, TheCanonModelOpensInModeFourByItsExactName) {
  // Two sources: the model's exact name and the same in lower case. Mode 4
  // with colour 0 transfers natively; mode 0 (no configuration) by file.
  velmora_test::Backend backend;
  // Makes the test backend offer test:0 and test:1, the two devices the script below gives names
  // to.
  backend.options["number_of_devices"] = "2";
  velmora_test::ScannerSession twoSources(backend);
  twoSources.SetDsmScript("name = test:0 | Canon DR-C240 TWAIN\nname = test:1 | canon dr-c240 twain\n");
  auto ctrl = Create();
  // The journal goes on growing over both rounds. Each round starts reading where the one before
  // stopped, otherwise the transfer of the first would be counted for the second.
  size_t seen = 0;
  struct Case {
    const wchar_t* name;
    bool native;
  };
  for (const Case& c : {Case{L"Canon DR-C240 TWAIN", true}, Case{L"canon dr-c240 twain", false}}) {
    VARIANT r;
    VariantInit(&r);
    // Each round needs a VM_InitScan of its own because a scan ends the session.
    ASSERT_EQ(Call(ctrl.Get(), L"VM_InitScan", {}, &r), S_OK);
    ASSERT_EQ(r.lVal, 0);
    VARIANT s;
    VariantInit(&s);
    ASSERT_EQ(Call(ctrl.Get(), L"VM_SetScanParam",
                   {Text(c.name), Long(0), Long(0), Long(1), Long(200), Text(L"C:\\scan\\canon")}, &s),
              S_OK);
    EXPECT_EQ(s.lVal, 0);
    bool native = false, file = false;
    auto journal = twoSources.DsmJournal();
    for (size_t i = seen; i < journal.size(); ++i) {
      const std::string& l = journal[i];
      // Collects over all lines of the round: exactly one of the two kinds of transfer may occur,
      // and the checks below expect the flags to be opposite.
      native |= l.find("DAT_IMAGENATIVEXFER") != std::string::npos;
      file |= l.find("DAT_SETUPFILEXFER") != std::string::npos;
    }
    seen = journal.size();
    EXPECT_EQ(native, c.native) << "native transfer, case " << seen;
    EXPECT_EQ(file, !c.native) << "file transfer, case " << seen;
  }
}

TEST_F(Scanning, DeviceCheckPassesOnlyTheScannerThatOpens) {
  auto ctrl = Create();
  w32::ComPtr<IConnectionPoint> point;
  auto sink = w32::MakeComObject<ck_test::RecordingSink>();
  DWORD cookie = 0;
  ASSERT_NO_FATAL_FAILURE(Advise(ctrl.Get(), sink.Get(), &point, &cookie));
  auto array = w32::MakeComObject<velmora::ScriptArray>();
  // An item is a name, a star and a number. The scanners carry a 2; the first item carries a 1 and
  // is not reported as passed.
  array->Put(0, L"cam*1");
  array->Put(1, L"Noname frontend-tester*2");
  array->Put(2, L"No such scanner*2");
  VARIANT arrayArg = ArrayArg(array.Get());
  VARIANT r;
  VariantInit(&r);
  ASSERT_EQ(Call(ctrl.Get(), L"VM_CheckDev_thread", {arrayArg, Long(3)}, &r), S_OK);
  EXPECT_EQ(r.lVal, 0);
  using Event = ck_test::RecordingSink::Event;
  EXPECT_EQ(sink->events, (std::vector<Event>{{3, 0, 0}}));
  ASSERT_EQ(Call(ctrl.Get(), L"VM_GetCheckInfo", {}, &r), S_OK);
  LONG hi = -1;
  SafeArrayGetUBound(r.parray, 1, &hi);
  // An upper bound of 0 means one entry: the text "1", the position of the scanner that opened.
  // The unknown scanner at position 2 is left out.
  EXPECT_EQ(hi, 0);
  EXPECT_EQ(FirstText(&r), L"1");
  // Reading the result also uses it up: a second call without a new check answers "NULL".
  ASSERT_EQ(Call(ctrl.Get(), L"VM_GetCheckInfo", {}, &r), S_OK);
  EXPECT_EQ(FirstText(&r), L"NULL");
  point->Unadvise(cookie);
}

TEST_F(Scanning, TwoCheckedPicturesNeverReachTheLibrary) {
  auto ctrl = Create();
  w32::ComPtr<IOleObject> ole;
  HWND page = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowTwoCheckedPictures(ctrl.Get(), &ole, &page));
  // The -1 alone would not say why the scan was refused, as other refusals give it too. The
  // message and a journal of unchanged length show that it stopped at the checked pictures, before
  // the scanner manager was called.
  size_t before = session.DsmJournal().size();
  w32::testing::ClearPromptJournal();
  VARIANT r = ScanParam(ctrl.Get(), L"Noname frontend-tester", 200, L"C:\\scan\\page");
  EXPECT_EQ(r.lVal, -1);
  ExpectOnlyTheSingleItemMessage();
  EXPECT_EQ(session.DsmJournal().size(), before);
  ole->Close(OLECLOSE_NOSAVE);
  DestroyWindow(page);
}

// ---------------------------------------------------------------- page paths

// Every method that takes a file or folder path from the page: the
// argument, and what the method answers for a path that leads out of the
// emulated drives (VM_CheckPathEmpty looks at nothing and answers true).
struct PathMethod {
  // One path argument of one method; `index` counts from 0 in the declared order, so the sixth
  // argument of VM_SetScanParam is 5.
  const wchar_t* name;
  unsigned index;
  // Compared with the long answer. The 1 in the row of VM_CheckPathEmpty is not read, because that
  // method answers a bool the test checks separately.
  LONG refusal;
};
// A method that gains a text or array argument needs a row here or in kNotPaths;
// TheTableNamesEveryTextAndArrayArgument fails until exactly one of them has it. A row here is
// also run against every outside path below.
const PathMethod kPathMethods[] = {{L"VM_TakePic", 0, -1},   {L"VM_SetScanParam", 5, -1}, {L"VM_ShowPic", 0, -1},
                                   {L"VM_DeletePath", 0, -1}, {L"VM_CheckPathEmpty", 0, 1}};
// The other texts and arrays a page hands the control: scanner and device
// names, types, upload values, download addresses.
const std::pair<const wchar_t*, unsigned> kNotPaths[] = {
    {L"VM_SetScanParam", 0}, {L"VM_OpenDevice", 0},  {L"VM_SetTypeList", 0},     {L"VM_SetUploadParam", 0},
    {L"VM_AnanlysisAndDownload", 0}, {L"VM_SetDevName", 1}, {L"VM_CheckDev_thread", 0}, {L"VM_CheckFileType", 0}};

// Every entry under `root` (not following links) with its size.
std::map<std::string, off_t> TreeOf(const std::string& root, const std::string& skip = "") {
  // A snapshot to compare before and after a call: equal maps mean that nothing was added, removed
  // or changed in size. New content of the same length would go unnoticed. A root that cannot be
  // read gives an empty map.
  std::map<std::string, off_t> tree;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::string path = it->path().string();
    // A prefix match, which leaves out the folder itself and everything below it.
    if (!skip.empty() && path.rfind(skip, 0) == 0) continue;
    struct stat st;
    // lstat records a link as a link and does not look at its target. Folders and links get -1, so
    // that a different size reported for a folder is not taken for a change.
    if (lstat(path.c_str(), &st) == 0) tree[path] = S_ISREG(st.st_mode) ? st.st_size : -1;
  }
  return tree;
}

TEST_F(Control, TheTableNamesEveryTextAndArrayArgument) {
  ASSERT_EQ(reg(), S_OK);
  auto ctrl = Create();
  ASSERT_TRUE(ctrl);
  size_t listed = 0;
  ForEachMethod(ctrl.Get(), [&](const std::wstring& method, const FUNCDESC& f) {
    for (SHORT p = 0; p < f.cParams; ++p) {
      VARTYPE vt = f.lprgelemdescParam[p].tdesc.vt;
      if (vt != VT_BSTR && vt != VT_DISPATCH) continue;
      unsigned index = static_cast<unsigned>(p);
      bool path = std::any_of(std::begin(kPathMethods), std::end(kPathMethods),
                              [&](const PathMethod& m) { return method == m.name && m.index == index; });
      bool other = std::any_of(std::begin(kNotPaths), std::end(kNotPaths),
                               [&](const auto& n) { return method == n.first && n.second == index; });
      // True only if exactly one table has the argument: it fails for one that neither names and
      // for one that both name.
      EXPECT_TRUE(path != other) << std::string(method.begin(), method.end()) << " argument " << p
                                 << ": say whether it is a path";
      listed += path || other;
    }
  });
  // 5 path rows and 8 other rows make 13. A row whose method or argument no longer exists is never
  // matched and leaves the count below that.
  EXPECT_EQ(listed, std::size(kPathMethods) + std::size(kNotPaths));  // no stale entry
}

TEST_F(Scanning, PathsFromThePageStayInsideTheDrives) {
  // Outside the drives, under the test's root: a folder with pictures, and
  // a link in C: that leads to it.
  const std::string outside = ck_test::MakeTempDir("outside");
  const std::string outsideName = outside.substr(outside.rfind('/') + 1);
  std::filesystem::create_directories(outside + "/sub");
  std::ofstream(outside + "/sub/a.jpg") << "jpeg";
  std::ofstream(outside + "/sub/b.txt") << "text";
  const std::string drive = w32::DriveRoot('c');
  unlink((drive + "/out-link").c_str());  // left by an earlier round of the run
  ASSERT_EQ(symlink(outside.c_str(), (drive + "/out-link").c_str()), 0);
  const std::wstring zPath = w32::ToWindowsPath(outside + "/sub");
  const std::wstring zNew = w32::ToWindowsPath(outside + "/new/sub");
  const std::wstring wideName(outsideName.begin(), outsideName.end());
  const std::wstring cases[] = {
      zPath,                                                // Z:
      std::wstring(outside.begin(), outside.end()) + L"/sub",  // a bare host path
      L"C:\\..\\" + wideName + L"\\sub",                    // a climb out of C:
      L"C:\\fresh\\..\\..\\" + wideName + L"\\sub",
      L"C:\\out-link\\sub",                                 // a link in C: that leads out
      L"C:\\out-link\\new\\sub",                            // a folder not there yet, outside
      zNew,
  };
  auto ctrl = Create();
  for (const PathMethod& m : kPathMethods) {
    for (const std::wstring& path : cases) {
      // Names the path and, below, the method in every failure message, since the same lines run
      // for all 35 combinations of 5 methods and 7 paths.
      SCOPED_TRACE(std::string(path.begin(), path.end()));
      const std::wstring method = m.name;
      SCOPED_TRACE(std::string(method.begin(), method.end()));
      VARIANT r;
      VariantInit(&r);
      if (method == L"VM_SetScanParam") {
        ASSERT_EQ(Call(ctrl.Get(), L"VM_InitScan", {}, &r), S_OK);  // a scan could run
        ASSERT_EQ(r.lVal, 0);
      }
      // Taken after VM_InitScan, so that anything the start of a session writes is not blamed on
      // the call under test. The dated log is left out because the control may write to it during
      // any call.
      auto outsideBefore = TreeOf(outside);
      auto insideBefore = TreeOf(drive, drive + "/datelog");
      std::vector<VARIANT> args;
      if (method == L"VM_SetScanParam")
        args = {Text(L"Noname frontend-tester"), Long(0), Long(2), Long(1), Long(200), Text(path.c_str())};
      else
        args = {Text(path.c_str())};
      ASSERT_EQ(Call(ctrl.Get(), m.name, args, &r), S_OK);
      for (auto& a : args) VariantClear(&a);
      if (method == L"VM_CheckPathEmpty")
        EXPECT_EQ(r.boolVal, VARIANT_TRUE);
      else
        EXPECT_EQ(r.lVal, m.refusal);
      EXPECT_EQ(TreeOf(outside), outsideBefore);
      EXPECT_EQ(TreeOf(drive, drive + "/datelog"), insideBefore);
      // The refused scan leaves its session open; ending it lets the next path begin with a
      // VM_InitScan of its own.
      if (method == L"VM_SetScanParam") EXPECT_EQ(Call(ctrl.Get(), L"VM_EndScan", {}, &r), S_OK);
    }
  }
  EXPECT_TRUE(session.DsmLines("DG_CONTROL/DAT_IDENTITY/MSG_OPENDS").empty());  // no scanner was opened
  // Inside the drives, through a link that stays inside, the same calls work.
  std::filesystem::create_directories(drive + "/real/sub");
  unlink((drive + "/in-link").c_str());
  // The counterpart of out-link: since this link is accepted, what counts is where a link ends,
  // not that there is one in the path.
  ASSERT_EQ(symlink((drive + "/real").c_str(), (drive + "/in-link").c_str()), 0);
  VARIANT r;
  VariantInit(&r);
  ASSERT_EQ(Call(ctrl.Get(), L"VM_InitScan", {}, &r), S_OK);
  EXPECT_EQ(ScanParam(ctrl.Get(), L"Noname frontend-tester", 200, L"C:\\in-link\\sub\\page").lVal, 0);
  EXPECT_FALSE(Files(drive + "/real/sub").empty());
}

// ---------------------------------------------------------------- scans without a page

TEST_F(Scanning, AScanThatWritesNoPageAnswersItsOwnCode) {
  velmora_test::Backend backend;
  // Makes the backend report a paper jam when the page is read, so the scanner opens normally and
  // the scan fails only afterwards.
  backend.options["read-status-code"] = "SANE_STATUS_JAMMED";
  velmora_test::ScannerSession jammed(backend);
  mkdir(w32::ToHostPath(std::string("C:\\datelog")).c_str(), 0755);
  auto ctrl = Create();
  VARIANT r;
  VariantInit(&r);
  ASSERT_EQ(Call(ctrl.Get(), L"VM_InitScan", {}, &r), S_OK);
  ASSERT_EQ(r.lVal, 0);
  EXPECT_EQ(ScanParam(ctrl.Get(), L"Noname frontend-tester", 200, L"C:\\jammed\\page").lVal, VM_SCAN_NO_PAGE);
  EXPECT_TRUE(Files(w32::ToHostPath(std::string("C:\\jammed"))).empty());
  // The source keeps SANE's word in its own log; the session is ended.
  auto ended = jammed.DsmLines("scan: ended after 0 pages: ");
  ASSERT_EQ(ended.size(), 1u);
  // 6 is the value of SANE_STATUS_JAMMED, the status set above, so the cause arrives unchanged in
  // the source's log.
  EXPECT_NE(ended[0].find("(SANE status 6)"), std::string::npos) << ended[0];
  EXPECT_EQ(jammed.DsmLines("DG_CONTROL/DAT_PARENT/MSG_CLOSEDSM -> TWRC_SUCCESS").size(), 1u);

  // Each scan ends the session: another without a VM_InitScan of its own
  // cannot open the scanner, and the log says why.
  size_t mark = velmora::dated_log::LogText().size();
  EXPECT_EQ(ScanParam(ctrl.Get(), L"Noname frontend-tester", 200, L"C:\\jammed\\page").lVal, VM_SCAN_CANNOT_OPEN);
  std::string log = velmora::dated_log::LogSince(mark);
  // The dated log is in GBK, so the Chinese text is converted before the search. The English line
  // below is plain ASCII, which has the same bytes in GBK.
  EXPECT_NE(log.find(velmora::dated_log::Gbk("Error:打开设备失败")), std::string::npos);
  EXPECT_NE(log.find("the scanner session was ended: VM_InitScan must come first"), std::string::npos) << log;
}

TEST_F(Scanning, APageThatOpensAndFailsToOpenIsNotToldTheSessionEnded) {
  // A source that refuses to open, right after VM_InitScan: -6 without the
  // line about the session.
  session.SetDsmScript("refuse = DAT_IDENTITY/MSG_OPENDS\n");
  mkdir(w32::ToHostPath(std::string("C:\\datelog")).c_str(), 0755);
  auto ctrl = Create();
  VARIANT r;
  VariantInit(&r);
  ASSERT_EQ(Call(ctrl.Get(), L"VM_InitScan", {}, &r), S_OK);
  // Taken after VM_InitScan, so that only lines of the scan itself are searched.
  size_t mark = velmora::dated_log::LogText().size();
  EXPECT_EQ(ScanParam(ctrl.Get(), L"Noname frontend-tester", 200, L"C:\\refused\\page").lVal, VM_SCAN_CANNOT_OPEN);
  std::string log = velmora::dated_log::LogSince(mark);
  EXPECT_NE(log.find(velmora::dated_log::Gbk("Error:打开设备失败")), std::string::npos);
  // Both causes give VM_SCAN_CANNOT_OPEN, so this line in the log is what tells a refusing scanner
  // from a forgotten VM_InitScan. It must not appear when the session was begun properly.
  EXPECT_EQ(log.find("the scanner session was ended"), std::string::npos);
  EXPECT_EQ(Call(ctrl.Get(), L"VM_EndScan", {}, &r), S_OK);
}

// A control installed without the scanner library beside it: every scanner
// method refuses and nothing is called.
TEST(ControlAlone, WithoutTheScannerLibraryEveryScannerMethodRefuses) {
  // Runs in a child so that the second copy of the control and its COM setup stay out of the
  // process that runs the other tests. Only a bool comes back, so the checks are chained in `ok`
  // instead of using the test macros.
  EXPECT_TRUE(ck_test::InForkedProcess([] {
    std::string folder = w32::ToHostPath(std::string("C:\\bare"));
    mkdir(folder.c_str(), 0755);
    {
      // A real copy, not a link: the loader follows links, and the folder it would arrive at has
      // the scanner library beside the control.
      std::ifstream in(ck_test::BinDir() + "/libVelmoraScanner.so", std::ios::binary);
      std::ofstream(folder + "/libVelmoraScanner.so", std::ios::binary) << in.rdbuf();
    }
    if (FAILED(CoInitialize(nullptr))) return false;
    HMODULE module = LoadLibraryW(L"C:\\bare\\VelmoraScanner.dll");
    if (!module) return false;
    using GetClassFn = HRESULT (*)(REFCLSID, REFIID, void**);
    // The object is made through the module's own class factory, so the registry is neither needed
    // nor changed and cannot lead to another copy of the control.
    auto getClass = reinterpret_cast<GetClassFn>(GetProcAddress(module, "DllGetClassObject"));
    w32::ComPtr<IClassFactory> factory;
    if (!getClass || getClass(CLSID_VelmoraScanner, IID_IClassFactory,
                              reinterpret_cast<void**>(factory.GetAddressOf())) != S_OK)
      return false;
    w32::ComPtr<IDispatch> ctrl;
    if (factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(ctrl.GetAddressOf())) != S_OK)
      return false;
    // Finds the method by name and invokes it with the arguments reversed, as Invoke expects. True
    // means only that the call went through; the method's own answer is in `r` and is checked by
    // the caller.
    auto call = [&](const wchar_t* name, std::vector<VARIANT> args, VARIANT* r) {
      DISPID id;
      LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
      if (FAILED(ctrl->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return false;
      std::vector<VARIANT> reversed(args.rbegin(), args.rend());
      DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                        static_cast<UINT>(reversed.size()), 0};
      return ctrl->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, r, nullptr, nullptr) == S_OK;
    };
    VARIANT name, pic, dpi, r;
    VariantInit(&r);
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(L"Noname frontend-tester");
    pic.vt = VT_BSTR;
    pic.bstrVal = SysAllocString(L"C:\\bare-scan\\page");  // a folder no other test scans into
    dpi.vt = VT_I4;
    dpi.lVal = 200;
    bool ok = call(L"VM_InitScan", {}, &r) && r.lVal == -1;
    ok = ok && call(L"VM_GetScanList", {}, &r) && r.vt == (VT_ARRAY | VT_VARIANT);
    // Starts at 0, so that if the list call failed and no bound was read, the check for -1 fails
    // too.
    LONG hi = 0;
    if (ok) SafeArrayGetUBound(r.parray, 1, &hi);
    VariantClear(&r);
    ok = ok && hi == -1;
    // The same number fills all four numeric places. Their values do not matter, since the call
    // has to be refused before a scan begins.
    ok = ok && call(L"VM_SetScanParam", {name, dpi, dpi, dpi, dpi, pic}, &r) && r.lVal == -1;
    ok = ok && call(L"VM_OpenDevice", {name}, &r) && r.lVal == -1;
    // Has only to be callable with no session open; its answer is not looked at.
    ok = ok && call(L"VM_EndScan", {}, &r);
    ok = ok && call(L"VM_CheckOcx", {}, &r) && r.lVal == 1;  // the rest of the control works
    VariantClear(&name);
    VariantClear(&pic);
    struct stat st;
    // stat must fail: a refused scan may not even have created its target folder.
    ok = ok && stat(w32::ToHostPath(std::string("C:\\bare-scan")).c_str(), &st) != 0;
    return ok;
  }));
}
