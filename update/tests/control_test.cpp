// The built update control as a page's container meets it: loaded from a
// client folder of its own, registered, created by class id and scripted.
#include "config_store.h"
#include "run_update.h"
#include "sc_handle.h"
#include "signing.h"
#include "update_check.h"
#include "zip_maker.h"

#include <w32/com.h>
#include <w32/com/control.h>
#include <w32/error.h>
#include <w32/module.h>
#include <w32/path.h>
#include <w32/reg.h>
#include <w32/testing/ui.h>
#include <w32/unicode.h>
#include <w32/user.h>

#include <ck_sim/http_sim_server.h>
#include <ck_test/client_folder.h>
#include <ck_test/com.h>
#include <ck_test/event_sink.h>
#include <ck_test/forked_check.h>
#include <ck_test/properties_verb.h>
#include <ck_test/wait_for.h>
#include "script_array_fake.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include <fstream>

namespace {

W32_DEFINE_GUID(CLSID_VelmoraUpdate, 0x2CB0184A, 0xE407, 0x4AC4, 0x8E, 0x92, 0x14, 0xD3, 0xCB,
                0x82, 0xFC, 0x42);
W32_DEFINE_GUID(DIID_Events, 0x37001ABE, 0x24FF, 0x44FE, 0xA3, 0x06, 0x65, 0xA2, 0x05, 0x35, 0xE4,
                0x15);

using Fn = HRESULT (*)();
using update_test::ReadFile;
using update_test::WriteFile;

// Whether the updater service's entry is gone (the program removes it).
bool UpdaterGone() {
  update::ScHandle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  update::ScHandle svc(OpenServiceW(scm.get(), L"VM_OCX_Update", SERVICE_ALL_ACCESS));
  return !svc.get() && GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST;
}

class UpdateControl : public ::testing::Test {
 protected:
  void SetUp() override {
    // The control finds its folder from its own path, which the system
    // resolves through links: the library is copied in, not linked.
    host_ = ck_test::LayOutClientFolder("C:\\updclient", {"libw32.so"});
    // Tests of this program share the folder: no update of an earlier one
    // may carry over (its installed version would refuse a later one).
    std::error_code ec;
    for (const char* left : {"/UpdateFile", "/UpdateBackFile", "/UpdateService", "/lib", "/a.so", "/added"})
      std::filesystem::remove_all(host_ + left, ec);
    // Copied once: rewriting the file under the loaded library would pull
    // its pages away.
    if (!update_test::Exists(host_ + "/libVelmoraUpdate.so"))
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
  void Config(const std::string& endFlag, const std::string& key = "",
              const std::string& updateFileFlag = "0") {
    WriteFile(host_ + "/config/VMconfig.xml",
              "<VM_bussiness><url1/><url2/><updateFileFlag>" + updateFileFlag +
                  "</updateFileFlag><endFlag>" + endFlag + "</endFlag><updateKey>" + key +
                  "</updateKey></VM_bussiness>");
  }
  std::string Flag(const char* key) {
    update::SetBusinessConfigPath("C:\\updclient\\config\\VMconfig.xml");
    std::string value;
    update::ReadBusinessConfig(key, &value);
    return value;
  }
  // Hands the control addresses as a page's script array does, with `count`.
  LONG SetUrls(IDispatch* d, const std::vector<std::wstring>& urls, LONG count) {
    auto array = w32::MakeComObject<velmora::ScriptArray>();
    for (size_t i = 0; i < urls.size(); ++i) array->Put(static_cast<LONG>(i), urls[i].c_str());
    VARIANT a, n;
    VariantInit(&a);
    a.vt = VT_DISPATCH;
    a.pdispVal = array.Get();
    VariantInit(&n);
    n.vt = VT_I4;
    n.lVal = count;
    return CallLong(d, L"VM_SetDownloadUrl", {a, n});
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
  // VM_DetectUpdate answers 0 after firing EndUpdate(`type`) once.
  void ExpectDetectFires(IDispatch* d, LONG type) {
    auto sink = w32::MakeComObject<ck_test::RecordingSink>();
    w32::ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(d->QueryInterface(IID_IConnectionPointContainer,
                                reinterpret_cast<void**>(container.GetAddressOf())), S_OK);
    w32::ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID_Events, point.GetAddressOf()), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
    EXPECT_EQ(CallLong(d, L"VM_DetectUpdate"), 0);
    ASSERT_EQ(sink->events.size(), 1u);
    EXPECT_EQ(sink->events[0].id, 1);
    EXPECT_EQ(sink->events[0].value, type);
    point->Unadvise(cookie);
  }
  // The built updater in the client folder, and a key pinned for it.
  update_test::KeyPair InstallUpdater() {
    mkdir((host_ + "/UpdateService").c_str(), 0755);
    std::string updater = host_ + "/UpdateService/VM_Update";
    WriteFile(updater, ReadFile(ck_test::BinDir() + "/UpdateService/VM_Update"));
    chmod(updater.c_str(), 0755);
    update_test::KeyPair key = update_test::MakeKeyPair();
    Config("0", key.publicBase64);
    return key;
  }
  // A downloaded update in UpdateFile: `entries` packed, listed in order
  // at `paths`, signed with `key`.
  void Stage(const update_test::KeyPair& key, const std::string& version,
             const std::vector<std::pair<std::string, std::string>>& entries,
             const std::vector<std::string>& paths) {
    mkdir((host_ + "/UpdateFile").c_str(), 0755);
    std::string zip = host_ + "/UpdateFile/Update.zip";
    ASSERT_TRUE(update_test::MakeZip(zip, entries));
    update_test::Entries description = {{"version", version},
                                        {"md5", update::Md5OfFile(zip)},
                                        {"sha256", update::Sha256OfFile(zip)},
                                        {"fileTotal", std::to_string(paths.size())}};
    for (size_t i = 0; i < paths.size(); ++i) {
      description.emplace_back("fileName_" + std::to_string(i + 1), entries[i].first);
      description.emplace_back("filePath_" + std::to_string(i + 1), paths[i]);
    }
    WriteFile(host_ + "/UpdateFile/UpdateInfo.xml", update_test::SignedDescription(description, key));
  }
  // Waits for the updater to report and remove its service entry.
  bool WaitForResult() {
    return ck_test::WaitFor([&] { return UpdaterGone() && Flag("endFlag") != "0"; }, 20000);
  }
  std::string host_;
  HMODULE module_ = nullptr;
};

ck_sim::HttpResponseScript Ok(std::string body) {
  ck_sim::HttpResponseScript script;
  script.body = std::move(body);
  return script;
}

TEST_F(UpdateControl, MethodsThroughDispatch) {
  w32::ComPtr<IDispatch> ctrl = ck_test::Create<IDispatch>(CLSID_VelmoraUpdate);
  ASSERT_TRUE(ctrl);
  EXPECT_EQ(FirstText(ctrl.Get(), L"VM_GetVersion"), L"3.2.1");
  EXPECT_EQ(FirstText(ctrl.Get(), L"VM_GetAreaCode"), L"5101");
  EXPECT_EQ(CallLong(ctrl.Get(), L"VM_DoFileBack"), 2);

  EXPECT_EQ(SetUrls(ctrl.Get(), {L"https://h/UpdateInfo.xml", L"https://h/Update.zip"}, 2), 0);
  EXPECT_NE(ReadFile(host_ + "/config/VMconfig.xml").find("https://h/Update.zip"), std::string::npos);
  EXPECT_EQ(SetUrls(ctrl.Get(), {L"https://h/UpdateInfo.xml", L"https://h/Update.zip", L"third"}, 3), -1);

  // endFlag "1": EndUpdate(0) at once, and the flag is taken.
  ExpectDetectFires(ctrl.Get(), 0);
  EXPECT_NE(ReadFile(host_ + "/config/VMconfig.xml").find("<endFlag>0</endFlag>"), std::string::npos);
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
  ck_test::ExpectPropertiesVerbOpensGeneralPage(ole.Get(), kPageProgId);
}

// The whole update through the control and the real updater under the
// service manager: download over HTTPS, install with backups, the result
// event, and the way back.
TEST_F(UpdateControl, WholeCycleDownloadsInstallsReportsAndRestores) {
  update_test::KeyPair key = InstallUpdater();
  mkdir((host_ + "/lib").c_str(), 0755);
  WriteFile(host_ + "/a.so", "old a");
  WriteFile(host_ + "/lib/b.so", "old b");

  std::string zip = ck_test::MakeTempDir("package") + "/Update.zip";
  ASSERT_TRUE(update_test::MakeZip(zip, {{"a.so", "new a"}, {"b.so", "new b"}, {"c.so", "new c"}}));
  std::string description = update_test::SignedDescription(
      {{"version", "3.3"}, {"md5", update::Md5OfFile(zip)}, {"sha256", update::Sha256OfFile(zip)},
       {"fileTotal", "3"}, {"fileName_1", "a.so"}, {"filePath_1", "a.so"},
       {"fileName_2", "b.so"}, {"filePath_2", "lib\\b.so"},
       {"fileName_3", "c.so"}, {"filePath_3", "added\\c.so"}},
      key);
  ck_sim::HttpSimServer::Options options;
  options.tls = true;
  options.caFile = ck_test::MakeTempDir("ca") + "/ca.pem";
  ck_sim::HttpSimServer server(options);
  setenv("W32_CA_FILE", options.caFile.c_str(), 1);  // the updater inherits it
  server.SetPathResponse("/UpdateInfo.xml", Ok(description));
  server.SetPathResponse("/Update.zip", Ok(ReadFile(zip)));

  w32::ComPtr<IDispatch> ctrl = ck_test::Create<IDispatch>(CLSID_VelmoraUpdate);
  ASSERT_TRUE(ctrl);
  EXPECT_EQ(SetUrls(ctrl.Get(), {w32::Utf8ToWide(server.Url("/UpdateInfo.xml")),
                                 w32::Utf8ToWide(server.Url("/Update.zip"))}, 2), 0);

  // Nothing staged yet: the updater downloads, asks for the install and
  // removes its service entry.
  EXPECT_EQ(CallLong(ctrl.Get(), L"VM_StartUpdate"), 2);
  ASSERT_TRUE(ck_test::WaitFor([&] { return UpdaterGone() && Flag("updateFileFlag") == "1"; }, 20000));
  EXPECT_EQ(ReadFile(host_ + "/UpdateFile/UpdateInfo.xml"), description);
  EXPECT_EQ(ReadFile(host_ + "/UpdateFile/Update.zip"), ReadFile(zip));
  EXPECT_EQ(Flag("endFlag"), "0");

  // Staged and checked: the old backup tree goes, the updater installs.
  mkdir((host_ + "/UpdateBackFile").c_str(), 0755);
  WriteFile(host_ + "/UpdateBackFile/stale.so", "from an earlier update");
  EXPECT_EQ(CallLong(ctrl.Get(), L"VM_StartUpdate"), 1);
  ASSERT_TRUE(ck_test::WaitFor([&] { return UpdaterGone() && Flag("endFlag") == "1"; }, 20000));
  EXPECT_EQ(ReadFile(host_ + "/a.so"), "new a");
  EXPECT_EQ(ReadFile(host_ + "/lib/b.so"), "new b");
  EXPECT_EQ(ReadFile(host_ + "/added/c.so"), "new c");
  EXPECT_EQ(ReadFile(host_ + "/UpdateBackFile/a.so"), "old a");
  EXPECT_EQ(ReadFile(host_ + "/UpdateBackFile/lib/b.so"), "old b");
  EXPECT_FALSE(update_test::Exists(host_ + "/UpdateBackFile/stale.so"));
  EXPECT_FALSE(update_test::Exists(host_ + "/UpdateFile"));

  // The result reaches the page once, and the flag is taken.
  ExpectDetectFires(ctrl.Get(), 0);
  EXPECT_EQ(Flag("endFlag"), "0");

  // The way back: the replaced files return, the tree goes.
  EXPECT_EQ(CallLong(ctrl.Get(), L"VM_DoFileBack"), 0);
  EXPECT_EQ(ReadFile(host_ + "/a.so"), "old a");
  EXPECT_EQ(ReadFile(host_ + "/lib/b.so"), "old b");
  EXPECT_FALSE(update_test::Exists(host_ + "/UpdateBackFile"));
  unsetenv("W32_CA_FILE");
}

// The same signed package again, or an older one, is refused once it was
// installed, though version.vm (not in the package) still names the
// version before: nothing is overwritten, the backups stay, and the
// refused download is removed.
TEST_F(UpdateControl, NoReplayOrDowngradeAfterAnUpdate) {
  update_test::KeyPair key = InstallUpdater();
  WriteFile(host_ + "/a.so", "old a");
  w32::ComPtr<IDispatch> ctrl = ck_test::Create<IDispatch>(CLSID_VelmoraUpdate);
  ASSERT_TRUE(ctrl);
  Stage(key, "3.3", {{"a.so", "new a"}}, {"a.so"});
  EXPECT_EQ(CallLong(ctrl.Get(), L"VM_StartUpdate"), 1);
  ASSERT_TRUE(WaitForResult());
  ExpectDetectFires(ctrl.Get(), 0);
  EXPECT_EQ(ReadFile(host_ + "/a.so"), "new a");
  EXPECT_EQ(FirstText(ctrl.Get(), L"VM_GetVersion"), L"3.2.1");

  WriteFile(host_ + "/a.so", "changed here");
  for (const char* version : {"3.3", "3.2.9"}) {
    Stage(key, version, {{"a.so", "replayed a"}}, {"a.so"});
    EXPECT_EQ(CallLong(ctrl.Get(), L"VM_StartUpdate"), 0) << version;
    EXPECT_EQ(ReadFile(host_ + "/a.so"), "changed here") << version;
    EXPECT_EQ(ReadFile(host_ + "/UpdateBackFile/a.so"), "old a") << version;
    EXPECT_FALSE(update_test::Exists(host_ + "/UpdateFile/UpdateInfo.xml")) << version;
    EXPECT_FALSE(update_test::Exists(host_ + "/UpdateFile/Update.zip")) << version;
  }
  EXPECT_EQ(Flag("endFlag"), "0");
}

// A download cut after the description: the call that finds the package
// missing answers 0 and removes the description, the next one downloads
// again, and the update then goes through.
TEST_F(UpdateControl, AMissingPackageIsDownloadedAgain) {
  update_test::KeyPair key = InstallUpdater();
  std::string zip = ck_test::MakeTempDir("package") + "/Update.zip";
  ASSERT_TRUE(update_test::MakeZip(zip, {{"a.so", "new a"}}));
  std::string description = update_test::SignedDescription(
      {{"version", "3.3"}, {"md5", update::Md5OfFile(zip)}, {"sha256", update::Sha256OfFile(zip)},
       {"fileTotal", "1"}, {"fileName_1", "a.so"}, {"filePath_1", "a.so"}},
      key);
  ck_sim::HttpSimServer::Options options;
  options.tls = true;
  options.caFile = ck_test::MakeTempDir("ca") + "/ca.pem";
  ck_sim::HttpSimServer server(options);
  setenv("W32_CA_FILE", options.caFile.c_str(), 1);  // the updater inherits it
  server.SetPathResponse("/UpdateInfo.xml", Ok(description));
  ck_sim::HttpResponseScript missing;
  missing.status = 404;
  missing.reason = "Not Found";
  server.SetPathResponse("/Update.zip", missing);

  w32::ComPtr<IDispatch> ctrl = ck_test::Create<IDispatch>(CLSID_VelmoraUpdate);
  ASSERT_TRUE(ctrl);
  EXPECT_EQ(SetUrls(ctrl.Get(), {w32::Utf8ToWide(server.Url("/UpdateInfo.xml")),
                                 w32::Utf8ToWide(server.Url("/Update.zip"))}, 2), 0);
  EXPECT_EQ(CallLong(ctrl.Get(), L"VM_StartUpdate"), 2);
  ASSERT_TRUE(ck_test::WaitFor(UpdaterGone, 20000));
  EXPECT_TRUE(update_test::Exists(host_ + "/UpdateFile/UpdateInfo.xml"));
  EXPECT_FALSE(update_test::Exists(host_ + "/UpdateFile/Update.zip"));

  EXPECT_EQ(CallLong(ctrl.Get(), L"VM_StartUpdate"), 0);
  EXPECT_FALSE(update_test::Exists(host_ + "/UpdateFile/UpdateInfo.xml"));

  server.SetPathResponse("/Update.zip", Ok(ReadFile(zip)));
  EXPECT_EQ(CallLong(ctrl.Get(), L"VM_StartUpdate"), 2);
  ASSERT_TRUE(ck_test::WaitFor([&] { return UpdaterGone() && Flag("updateFileFlag") == "1"; }, 20000));
  EXPECT_EQ(CallLong(ctrl.Get(), L"VM_StartUpdate"), 1);
  ASSERT_TRUE(WaitForResult());
  EXPECT_EQ(Flag("endFlag"), "1");
  EXPECT_EQ(ReadFile(host_ + "/a.so"), "new a");
  unsetenv("W32_CA_FILE");
}

// A folder of the client folder that is a link to elsewhere is not written
// through: that file fails (EndUpdate 1), the one before stays installed.
TEST_F(UpdateControl, ALinkedFolderIsNotWrittenThrough) {
  update_test::KeyPair key = InstallUpdater();
  std::string outside = ck_test::MakeTempDir("outside");
  WriteFile(outside + "/b.so", "outside b");
  ASSERT_EQ(symlink(outside.c_str(), (host_ + "/lib").c_str()), 0);
  WriteFile(host_ + "/a.so", "old a");
  Stage(key, "3.3", {{"a.so", "new a"}, {"b.so", "new b"}}, {"a.so", "lib\\b.so"});
  w32::ComPtr<IDispatch> ctrl = ck_test::Create<IDispatch>(CLSID_VelmoraUpdate);
  ASSERT_TRUE(ctrl);
  EXPECT_EQ(CallLong(ctrl.Get(), L"VM_StartUpdate"), 1);
  ASSERT_TRUE(WaitForResult());
  ExpectDetectFires(ctrl.Get(), 1);
  EXPECT_EQ(ReadFile(host_ + "/a.so"), "new a");
  EXPECT_EQ(ReadFile(outside + "/b.so"), "outside b");
  EXPECT_EQ(ReadFile(host_ + "/UpdateBackFile/a.so"), "old a");
}

// The updater killed (as by a crash) once the first of three files is
// replaced, in a process of its own.
void KillUpdaterAfterTheFirstFile(const std::string& host) {
  pid_t pid = fork();
  if (pid == 0) {
    vm_update::RunHooks hooks;
    hooks.sleepMs = [](unsigned) {};
    hooks.stopOwnService = [] {};
    hooks.reached = [](vm_update::InstallStep step, int file) {
      if (step == vm_update::InstallStep::kReplaced && file == 1) raise(SIGKILL);
    };
    vm_update::RunUpdate(w32::ToWindowsPathUtf8(host) + "\\UpdateService\\VM_Update", hooks);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
}

class CutShortUpdate : public UpdateControl {
 protected:
  void SetUp() override {
    UpdateControl::SetUp();
    update_test::KeyPair key = InstallUpdater();
    mkdir((host_ + "/lib").c_str(), 0755);
    WriteFile(host_ + "/a.so", "old a");
    WriteFile(host_ + "/lib/b.so", "old b");
    Stage(key, "3.3", {{"a.so", "new a"}, {"b.so", "new b"}, {"c.so", "new c"}},
          {"a.so", "lib\\b.so", "added\\c.so"});
    Config("0", key.publicBase64, "1");  // an install was asked for
    KillUpdaterAfterTheFirstFile(host_);
    ASSERT_EQ(ReadFile(host_ + "/a.so"), "new a");
    ASSERT_EQ(ReadFile(host_ + "/lib/b.so"), "old b");
    ctrl_ = ck_test::Create<IDispatch>(CLSID_VelmoraUpdate);
    ASSERT_TRUE(ctrl_);
  }
  w32::ComPtr<IDispatch> ctrl_;
};

// VM_StartUpdate hands the cut-short install to the updater, which
// finishes it; the backup of the file replaced before the cut is kept.
TEST_F(CutShortUpdate, StartUpdateFinishesItWithItsBackups) {
  EXPECT_EQ(CallLong(ctrl_.Get(), L"VM_StartUpdate"), 1);
  ASSERT_TRUE(WaitForResult());
  ExpectDetectFires(ctrl_.Get(), 0);
  EXPECT_EQ(ReadFile(host_ + "/a.so"), "new a");
  EXPECT_EQ(ReadFile(host_ + "/lib/b.so"), "new b");
  EXPECT_EQ(ReadFile(host_ + "/added/c.so"), "new c");
  EXPECT_EQ(ReadFile(host_ + "/UpdateBackFile/a.so"), "old a");
  EXPECT_EQ(ReadFile(host_ + "/UpdateBackFile/lib/b.so"), "old b");
  EXPECT_FALSE(update_test::Exists(host_ + "/UpdateFile"));
  EXPECT_FALSE(update_test::Exists(host_ + "/UpdateService/install.journal"));
  // The backup of the file replaced before the cut still serves the way back.
  EXPECT_EQ(CallLong(ctrl_.Get(), L"VM_DoFileBack"), 0);
  EXPECT_EQ(ReadFile(host_ + "/a.so"), "old a");
}

// VM_DoFileBack puts back what the cut-short install replaced and closes
// its journal.
TEST_F(CutShortUpdate, FileBackRestoresWhatItReplaced) {
  EXPECT_EQ(CallLong(ctrl_.Get(), L"VM_DoFileBack"), 0);
  EXPECT_EQ(ReadFile(host_ + "/a.so"), "old a");
  EXPECT_EQ(ReadFile(host_ + "/lib/b.so"), "old b");
  EXPECT_FALSE(update_test::Exists(host_ + "/UpdateBackFile"));
  EXPECT_FALSE(update_test::Exists(host_ + "/UpdateService/install.journal"));
}

// In a process where VM_SetDownloadUrl was never called, VM_StartUpdate
// stores its flag and the detect worker reads endFlag: the configuration
// path is set at start-up.
TEST_F(UpdateControl, StartUpdateAndDetectWorkWithoutSetDownloadUrl) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        w32::ComPtr<IDispatch> ctrl = ck_test::Create<IDispatch>(CLSID_VelmoraUpdate);
        VARIANT r;
        VariantInit(&r);
        bool started = ctrl && ck_test::CallByName(ctrl.Get(), L"VM_StartUpdate", {}, &r) == S_OK &&
                       r.vt == VT_I4 && r.lVal == 2 && Flag("updateFileFlag") == "2";
        // endFlag "1" from the fixture: taken at once.
        VariantInit(&r);
        bool detected = started &&
                        ck_test::CallByName(ctrl.Get(), L"VM_DetectUpdate", {}, &r) == S_OK &&
                        Flag("endFlag") == "0";
        std::_Exit(started && detected ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

