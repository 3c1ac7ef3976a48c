// The built update control as a page's container meets it: loaded from a
// client folder of its own, registered, created by class id and scripted.
#include "signing.h"

#include <w32/com.h>
#include <w32/com/control.h>
#include <w32/module.h>
#include <w32/path.h>
#include <w32/reg.h>
#include <w32/testing/ui.h>
#include <w32/user.h>

#include <ck_test/client_folder.h>
#include <ck_test/com.h>
#include <ck_test/event_sink.h>
#include <ck_test/forked_check.h>
#include "script_array_fake.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

W32_DEFINE_GUID(CLSID_VelmoraUpdate, 0x2CB0184A, 0xE407, 0x4AC4, 0x8E, 0x92, 0x14, 0xD3, 0xCB,
                0x82, 0xFC, 0x42);
W32_DEFINE_GUID(DIID_Events, 0x37001ABE, 0x24FF, 0x44FE, 0xA3, 0x06, 0x65, 0xA2, 0x05, 0x35, 0xE4,
                0x15);

using Fn = HRESULT (*)();
using update_test::ReadFile;
using update_test::WriteFile;

class UpdateControl : public ::testing::Test {
 protected:
  void SetUp() override {
    // The control finds its folder from its own path, which the system
    // resolves through links: the library is copied in, not linked.
    host_ = ck_test::LayOutClientFolder("C:\\updclient", {"libw32.so"});
    WriteFile(host_ + "/libVelmoraUpdate.so", ReadFile(ck_test::BinDir() + "/libVelmoraUpdate.so"));
    mkdir((host_ + "/config").c_str(), 0755);
    WriteFile(host_ + "/version.vm", "client\r\n3.2.1\r\n");
    WriteFile(host_ + "/set.ini", "[a]\nb\narea=5101\n");
    Config("1");
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    module_ = LoadLibraryW(L"C:\\updclient\\VelmoraUpdate.dll");
    ASSERT_NE(module_, nullptr) << w32::LastLoaderMessage();
    auto reg = reinterpret_cast<Fn>(GetProcAddress(module_, "DllRegisterServer"));
    ASSERT_TRUE(reg);
    ASSERT_EQ(reg(), S_OK);
  }
  void TearDown() override { CoUninitialize(); }
  void Config(const std::string& endFlag) {
    WriteFile(host_ + "/config/VMconfig.xml",
              "<VM_bussiness><url1/><url2/><updateFileFlag>0</updateFileFlag><endFlag>" + endFlag +
                  "</endFlag></VM_bussiness>");
  }
  LONG CallLong(IDispatch* d, const wchar_t* name, std::vector<VARIANT> args = {}) {
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(ck_test::CallByName(d, name, std::move(args), &r), S_OK) << name;
    return r.vt == VT_I4 ? r.lVal : -12345;
  }
  std::wstring FirstText(IDispatch* d, const wchar_t* name) {
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(ck_test::CallByName(d, name, {}, &r), S_OK);
    EXPECT_EQ(r.vt, VT_ARRAY | VT_VARIANT);
    LONG i = 0;
    VARIANT item;
    VariantInit(&item);
    std::wstring text;
    if (r.vt == (VT_ARRAY | VT_VARIANT) && SUCCEEDED(SafeArrayGetElement(r.parray, &i, &item)))
      text.assign(item.bstrVal, SysStringLen(item.bstrVal));
    VariantClear(&item);
    VariantClear(&r);
    return text;
  }
  std::string host_;
  HMODULE module_ = nullptr;
};

TEST_F(UpdateControl, MethodsThroughDispatch) {
  w32::ComPtr<IDispatch> ctrl = ck_test::Create<IDispatch>(CLSID_VelmoraUpdate);
  ASSERT_TRUE(ctrl);
  EXPECT_EQ(FirstText(ctrl.Get(), L"VM_GetVersion"), L"3.2.1");
  EXPECT_EQ(FirstText(ctrl.Get(), L"VM_GetAreaCode"), L"5101");
  EXPECT_EQ(CallLong(ctrl.Get(), L"VM_DoFileBack"), 2);

  auto array = w32::MakeComObject<velmora::ScriptArray>();
  array->Put(0, L"https://h/UpdateInfo.xml");
  array->Put(1, L"https://h/Update.zip");
  VARIANT a, count;
  VariantInit(&a);
  a.vt = VT_DISPATCH;
  a.pdispVal = array.Get();
  VariantInit(&count);
  count.vt = VT_I4;
  count.lVal = 2;
  EXPECT_EQ(CallLong(ctrl.Get(), L"VM_SetDownloadUrl", {a, count}), 0);
  EXPECT_NE(ReadFile(host_ + "/config/VMconfig.xml").find("https://h/Update.zip"), std::string::npos);
  count.lVal = 3;
  array->Put(2, L"third");
  EXPECT_EQ(CallLong(ctrl.Get(), L"VM_SetDownloadUrl", {a, count}), -1);

  // endFlag "1": EndUpdate(0) at once, and the flag is taken.
  auto sink = w32::MakeComObject<ck_test::RecordingSink>();
  w32::ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(ctrl->QueryInterface(IID_IConnectionPointContainer,
                                 reinterpret_cast<void**>(container.GetAddressOf())), S_OK);
  w32::ComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(DIID_Events, point.GetAddressOf()), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
  EXPECT_EQ(CallLong(ctrl.Get(), L"VM_DetectUpdate"), 0);
  ASSERT_EQ(sink->events.size(), 1u);
  EXPECT_EQ(sink->events[0].id, 1);
  EXPECT_EQ(sink->events[0].value, 0);
  EXPECT_NE(ReadFile(host_ + "/config/VMconfig.xml").find("<endFlag>0</endFlag>"), std::string::npos);
  point->Unadvise(cookie);
}

constexpr wchar_t kClassKey[] = L"CLSID\\{2CB0184A-E407-4AC4-8E92-14D3CB82FC42}";
constexpr wchar_t kPageKey[] = L"CLSID\\{D4A6EB37-BC04-48C3-886D-6F96220C5A05}";
constexpr wchar_t kPageProgId[] = L"VELMORAUPDATE.VelmoraUpdatePropPage.1";
constexpr wchar_t kTypeLibKey[] = L"TypeLib\\{F78EA0C8-005A-4CC6-84B2-C95A0B9F1632}";

TEST_F(UpdateControl, RegistrationIsSeenByAnotherProcessAndUnregistrationRemovesIt) {
  EXPECT_TRUE(ck_test::InForkedProcess([] {
    CLSID clsid{};
    std::wstring server, model, page, pageServer, pageProgId, lib;
    return CLSIDFromProgID(L"VELMORAUPDATE.VelmoraUpdateCtrl.1", &clsid) == S_OK &&
           IsEqualCLSID(clsid, CLSID_VelmoraUpdate) &&
           w32::reg::GetString(HKEY_CLASSES_ROOT, std::wstring(kClassKey) + L"\\InprocServer32", L"",
                               &server) &&
           server.size() > 18 && server.substr(server.size() - 18) == L"\\VelmoraUpdate.dll" &&
           w32::reg::GetString(HKEY_CLASSES_ROOT, std::wstring(kClassKey) + L"\\InprocServer32",
                               L"ThreadingModel", &model) &&
           model == L"Apartment" && w32::reg::KeyExists(HKEY_CLASSES_ROOT, kTypeLibKey) &&
           w32::reg::GetString(HKEY_CLASSES_ROOT, kPageKey, L"", &page) &&
           page == L"VelmoraUpdate Property Page" &&
           w32::reg::GetString(HKEY_CLASSES_ROOT, std::wstring(kPageKey) + L"\\InprocServer32", L"",
                               &pageServer) &&
           pageServer == server && CLSIDFromProgID(kPageProgId, &clsid) == S_OK &&
           w32::reg::GetString(HKEY_CLASSES_ROOT, std::wstring(kPageKey) + L"\\ProgID", L"", &pageProgId) &&
           pageProgId == kPageProgId;
  }));
  auto unreg = reinterpret_cast<Fn>(GetProcAddress(module_, "DllUnregisterServer"));
  ASSERT_TRUE(unreg);
  ASSERT_EQ(unreg(), S_OK);
  EXPECT_TRUE(ck_test::InForkedProcess([] {
    CLSID clsid{};
    return CLSIDFromProgID(L"VELMORAUPDATE.VelmoraUpdateCtrl.1", &clsid) == CO_E_CLASSSTRING &&
           CLSIDFromProgID(kPageProgId, &clsid) == CO_E_CLASSSTRING &&
           !w32::reg::KeyExists(HKEY_CLASSES_ROOT, kClassKey) &&
           !w32::reg::KeyExists(HKEY_CLASSES_ROOT, kPageKey) &&
           !w32::reg::KeyExists(HKEY_CLASSES_ROOT, kTypeLibKey);
  }));
  EXPECT_EQ(unreg(), S_OK);  // nothing left to remove is no failure
}

TEST_F(UpdateControl, AnUnwritableRegistryFailsWithTheTypeLibraryCode) {
  auto reg = reinterpret_cast<Fn>(GetProcAddress(module_, "DllRegisterServer"));
  std::string hive = w32::W32Root() + "/registry/HKLM.reg";
  unlink(hive.c_str());
  mkdir(hive.c_str(), 0755);  // a folder where the hive file must go
  std::ofstream(hive + "/blocker") << "x";
  EXPECT_EQ(reg(), static_cast<HRESULT>(0x80040200u));
  unlink((hive + "/blocker").c_str());
  rmdir(hive.c_str());
  EXPECT_EQ(reg(), S_OK);
}

TEST_F(UpdateControl, PropertiesVerbOpensTheGeneralPage) {
  w32::ComPtr<IDispatch> ctrl = ck_test::Create<IDispatch>(CLSID_VelmoraUpdate);
  ASSERT_TRUE(ctrl);
  w32::ComPtr<IOleObject> ole;
  ASSERT_EQ(ctrl->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(ole.GetAddressOf())), S_OK);
  DWORD misc = 0;
  ole->GetMiscStatus(DVASPECT_CONTENT, &misc);
  EXPECT_EQ(misc, 0x20191u);
  w32::testing::ClearPromptJournal();
  EXPECT_EQ(ole->DoVerb(OLEIVERB_PROPERTIES, nullptr, nullptr, 0, nullptr, nullptr), S_OK);
  auto journal = w32::testing::PromptJournal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].request.kind, L"PropertyPage");
  EXPECT_EQ(journal[0].request.caption, L"General");
  EXPECT_EQ(journal[0].request.text, kPageProgId);
  EXPECT_EQ(journal[0].reply.answer, IDOK);
  EXPECT_FALSE(IsWindow(journal[0].request.owner));
}

}  // namespace
