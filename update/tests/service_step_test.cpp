#include "service_step.h"

#include <ck_test/test_env.h>
#include <w32/path.h>
#include <w32/svc.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace {

// Closes the manager handle when the scope ends, early returns included.
struct Scm {
  SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ~Scm() { CloseServiceHandle(scm); }
};

// The updater's process id as the manager recorded it, or "" when no service.
std::string RecordedPid() {
  std::ifstream in(w32::W32Root() + "/services/vm_ocx_update/pid");
  std::string pid;
  in >> pid;
  return pid;
}

DWORD UpdaterState() {
  Scm m;
  SC_HANDLE svc = OpenServiceW(m.scm, velmora_update::kServiceName, SERVICE_ALL_ACCESS);
  // 0 is not one of the service states, so it can stand for a service that does not exist.
  if (!svc) return 0;
  SERVICE_STATUS st{};
  QueryServiceStatus(svc, &st);
  CloseServiceHandle(svc);
  return st.dwCurrentState;
}

TEST(ServiceStep, InstallsAndStartsANewServiceAndReinstallsAnExistingOne) {
  std::string host = ck_test::MakeTempDir("client");
  mkdir((host + "/UpdateService").c_str(), 0755);
  // The updater stands in as a program that keeps running until stopped.
  std::string program = host + "/UpdateService/VM_Update";
  // exec puts sleep in the shell's place under the same process id, so a stop reaches it directly.
  // The stream is a temporary and closes at the end of this statement, before the program is
  // started.
  std::ofstream(program) << "#!/bin/sh\nexec sleep 30\n";
  chmod(program.c_str(), 0755);
  std::string dir = w32::ToWindowsPathUtf8(host) + "\\";

  velmora_update::InstallAndStartService(dir);
  EXPECT_EQ(UpdaterState(), (DWORD)SERVICE_RUNNING);
  std::string first = RecordedPid();
  ASSERT_FALSE(first.empty());

  velmora_update::InstallAndStartService(dir);  // stopped, deleted, created and started anew
  EXPECT_EQ(UpdaterState(), (DWORD)SERVICE_RUNNING);
  // The state would read as running even if the second call had done nothing; only a new process
  // id shows the restart.
  EXPECT_NE(RecordedPid(), first);

  Scm m;
  SC_HANDLE svc = OpenServiceW(m.scm, velmora_update::kServiceName, SERVICE_ALL_ACCESS);
  ASSERT_NE(svc, nullptr);
  EXPECT_TRUE(ControlService(svc, SERVICE_CONTROL_STOP, nullptr));
  EXPECT_TRUE(DeleteService(svc));
  CloseServiceHandle(svc);
}

}  // namespace
