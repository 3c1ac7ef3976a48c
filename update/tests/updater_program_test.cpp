// The built updater program under the service manager: started through the
// control's service step, answering controls, removing its own entry.
#include "install_journal.h"
#include "installed_version.h"
#include "sc_handle.h"
#include "service_main.h"
#include "service_log.h"
#include "service_step.h"
#include "updater_client.h"

#include <ck_test/child_process.h>
#include <ck_test/test_env.h>
#include <ck_test/wait_for.h>
#include <w32/error.h>
#include <w32/path.h>
#include <w32/sync.h>
#include <w32/text.h>
#include <w32/unicode.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using update_test::ReadFile;
using update_test::WriteFile;

// The client folder with the built updater copied in: it finds its folder
// from its own path, which the system resolves through links.
class UpdaterProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = client_.Host("UpdateService/VM_Update");
    WriteFile(program_, ReadFile(ck_test::BinDir() + "/UpdateService/VM_Update"));
    // WriteFile creates a plain file without execute permission, so the copy could not be started
    // otherwise.
    chmod(program_.c_str(), 0755);
    mkdir(w32::ToHostPath(std::string("C:\\datelog")).c_str(), 0755);
  }
  static DWORD State() {
    update::ScHandle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    update::ScHandle svc(OpenServiceW(scm.get(), vm_update::kServiceName, SERVICE_ALL_ACCESS));
    // No service state has the value 0, so it can stand for a service that cannot be opened.
    if (!svc.get()) return 0;
    SERVICE_STATUS st{};
    QueryServiceStatus(svc.get(), &st);
    return st.dwCurrentState;
  }
  static BOOL Control(DWORD control, SERVICE_STATUS* st) {
    update::ScHandle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    update::ScHandle svc(OpenServiceW(scm.get(), vm_update::kServiceName, SERVICE_ALL_ACCESS));
    // ControlService fills `st` with the state after the control, so callers can check it without
    // another query.
    return svc.get() && ControlService(svc.get(), control, st);
  }
  static bool Gone() {
    update::ScHandle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    update::ScHandle svc(OpenServiceW(scm.get(), vm_update::kServiceName, SERVICE_ALL_ACCESS));
    // Only the error for a missing service counts. Any other failure to open it, such as a failed
    // connection to the manager, must not pass for a removed entry.
    return !svc.get() && GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST;
  }
  static std::string TodaysLog() {
    SYSTEMTIME today;
    GetLocalTime(&today);
    return ReadFile(vm_update::ServiceLog().FilePathFor(today));
  }
  // The log is written in the multibyte code page, so the UTF-8 literals are converted the same
  // way before searching for them.
  static std::string Gbk(const char* utf8) { return w32::WideToMultiByte(w32::Utf8ToWide(utf8)); }

  update_test::UpdaterClient client_;
  std::string program_;
};

TEST_F(UpdaterProgram, IdleServiceAnswersControlsAndRemovesItselfWhenStopped) {
  // With both flags at "0" there is nothing to download or install, so the service stays up and
  // can be sent controls.
  client_.Config("0", "0");
  velmora_update::InstallAndStartService(client_.dir());
  ASSERT_TRUE(ck_test::WaitFor([] { return State() == SERVICE_RUNNING; }, 10000));
  SERVICE_STATUS st{};
  ASSERT_TRUE(Control(SERVICE_CONTROL_PAUSE, &st));
  EXPECT_EQ(st.dwCurrentState, (DWORD)SERVICE_PAUSED);
  EXPECT_EQ(st.dwServiceType, (DWORD)(SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS));
  EXPECT_EQ(st.dwControlsAccepted, (DWORD)(SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE));
  ASSERT_TRUE(Control(SERVICE_CONTROL_INTERROGATE, &st));  // any other control: the state again
  EXPECT_EQ(st.dwCurrentState, (DWORD)SERVICE_PAUSED);
  ASSERT_TRUE(Control(SERVICE_CONTROL_CONTINUE, &st));
  EXPECT_EQ(st.dwCurrentState, (DWORD)SERVICE_RUNNING);
  // A running updater is found running by the service step, which
  // reinstalls and restarts it.
  velmora_update::InstallAndStartService(client_.dir());
  ASSERT_TRUE(ck_test::WaitFor([] { return State() == SERVICE_RUNNING; }, 10000));
  ASSERT_TRUE(Control(SERVICE_CONTROL_STOP, &st));
  // Waits for the entry to disappear, not for a stopped state, because the service removes its own
  // entry after stopping.
  EXPECT_TRUE(ck_test::WaitFor(Gone, 10000));
  EXPECT_EQ(client_.Flag("updateFileFlag"), "0");
  std::string log = TodaysLog();
  // The two texts mean "client folder is:" and "uninstall service".
  EXPECT_NE(log.find(Gbk("客户端目录为：") + client_.dir()), std::string::npos);
  EXPECT_NE(log.find(Gbk("卸载服务")), std::string::npos);
}

TEST_F(UpdaterProgram, DownloadRunUnderTheManagerStopsAndRemovesItself) {
  client_.Config("2", "0", "", "");  // no addresses: nothing fetched, install asked for
  velmora_update::InstallAndStartService(client_.dir());
  EXPECT_TRUE(ck_test::WaitFor(Gone, 10000));
  // The flag moves from "2" to "1": the download run is over and the next start is to install.
  EXPECT_EQ(client_.Flag("updateFileFlag"), "1");
  // The text says that the service was stopped successfully.
  EXPECT_NE(TodaysLog().find(Gbk("VM_OCX_Update服务停止成功")), std::string::npos);
}

TEST_F(UpdaterProgram, StartedWithoutTheManagerItDoesNothing) {
  // A run would turn this "2" into "1", as in the test above, so an unchanged flag proves that
  // none took place.
  client_.Config("2", "0", "", "");
  ck_test::ChildProcess run({program_});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(client_.Flag("updateFileFlag"), "2");  // no run
  std::string log = TodaysLog();
  EXPECT_NE(log.find(Gbk("卸载服务")), std::string::npos);
  // No service entry was created here, so the attempt to uninstall it is logged together with its
  // failure. The program still exits with 0.
  EXPECT_NE(log.find(Gbk("VM_OCX_Update服务卸载失败")), std::string::npos);
}

// An install killed halfway is finished by the next start of the service,
// with the backups of the files it had replaced.
TEST_F(UpdaterProgram, TheNextStartFinishesAKilledInstall) {
  // Both clients are prepared alike so that their steps come in the same order and a step number
  // from one fits the other. c.so has no old file, so it has no backup to check later.
  auto prepare = [](update_test::UpdaterClient& client) {
    mkdir(client.Host("lib").c_str(), 0755);
    WriteFile(client.Host("a.so"), "old a");
    WriteFile(client.Host("lib/b.so"), "old b");
    client.Stage({{"a.so", "new a"}, {"b.so", "new b"}, {"c.so", "new c"}},
                 {{"a.so", "a.so"}, {"b.so", "lib\\b.so"}, {"c.so", "c.so"}});
  };
  prepare(client_);
  size_t halfway = 0;
  {
    // The step at which the first file is replaced, from a clean run.
    update_test::UpdaterClient probe;
    prepare(probe);
    size_t n = 0;
    probe.Run([&](vm_update::InstallStep step, int file) {
      // `n` counts from 0 just as RunKilledAt does. If the replacement of file 1 is reported at
      // the seventh call, halfway is 6 and the kill lands on that same call.
      if (step == vm_update::InstallStep::kReplaced && file == 1) halfway = n;
      ++n;
    });
  }
  // Zero would mean that the step was not seen in the clean run.
  ASSERT_GT(halfway, 0u);
  ASSERT_TRUE(client_.RunKilledAt(halfway));
  // The kill fell between the two files: the first is already new, the second still old.
  EXPECT_EQ(ReadFile(client_.Host("a.so")), "new a");
  EXPECT_EQ(ReadFile(client_.Host("lib/b.so")), "old b");

  velmora_update::InstallAndStartService(client_.dir());
  // Both conditions are needed: the service entry must be gone and the end flag must report
  // success, which is "1".
  ASSERT_TRUE(ck_test::WaitFor([&] { return Gone() && client_.Flag("endFlag") == "1"; }, 20000));
  EXPECT_EQ(ReadFile(client_.Host("a.so")), "new a");
  EXPECT_EQ(ReadFile(client_.Host("lib/b.so")), "new b");
  EXPECT_EQ(ReadFile(client_.Host("c.so")), "new c");
  // The backup must still hold the old text. If the resumed install backed up a.so again, it would
  // save the new file over the old one.
  EXPECT_EQ(ReadFile(client_.Host("UpdateBackFile/a.so")), "old a");
  EXPECT_EQ(ReadFile(client_.Host("UpdateBackFile/lib/b.so")), "old b");
  // A finished install leaves no journal, so a later start has nothing to resume.
  EXPECT_FALSE(update::JournalExists(client_.dir()));
  EXPECT_EQ(update::ReadInstalledRecord(client_.dir()), "2.1");
  EXPECT_TRUE(client_.LeftoverTemporaries().empty());
}

}  // namespace

