/*
 * Drives the service manager API against real programs such as sleep, echo and ls, from creation
 * to deletion. A test opens the manager, creates a service under a name unique to it, starts it,
 * and then judges the outcome by the reported state, the last error or the files in the service's
 * record folder. Handle closes its handle at scope end, in reverse order of declaration, so a
 * service handle closes before the manager's. Closing does not remove a service, which is why
 * tests also call DeleteService.
 */
#include <w32/error.h>
#include <w32/path.h>
#include <w32/svc.h>

#include "service_test_util.h"

#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace svc_test;

TEST(ServiceManager, CreateStartStopDelete) {
  Handle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  ASSERT_NE(scm.h, nullptr);
  auto name = UniqueName("cycle");
  // Cleared first so that the code read below must have been set by the failed open.
  SetLastError(0);
  EXPECT_EQ(OpenServiceW(scm.h, name.c_str(), SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SERVICE_DOES_NOT_EXIST);

  Handle svc(Create(scm.h, name, L"/bin/sleep 30"));
  ASSERT_NE(svc.h, nullptr);
  EXPECT_EQ(Create(scm.h, name, L"/bin/sleep 30"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SERVICE_EXISTS);
  EXPECT_EQ(State(svc.h), (DWORD)SERVICE_STOPPED);

  ASSERT_TRUE(StartServiceW(svc.h, 0, nullptr));
  EXPECT_EQ(State(svc.h), (DWORD)SERVICE_RUNNING);
  EXPECT_FALSE(StartServiceW(svc.h, 0, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SERVICE_ALREADY_RUNNING);

  // Another handle opened by name sees the same record.
  Handle again(OpenServiceW(scm.h, name.c_str(), SERVICE_ALL_ACCESS));
  ASSERT_NE(again.h, nullptr);
  EXPECT_EQ(State(again.h), (DWORD)SERVICE_RUNNING);

  SERVICE_STATUS st{};
  ASSERT_TRUE(ControlService(svc.h, SERVICE_CONTROL_STOP, &st));
  EXPECT_EQ(st.dwCurrentState, (DWORD)SERVICE_STOPPED);
  EXPECT_FALSE(ControlService(svc.h, SERVICE_CONTROL_STOP, &st));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SERVICE_NOT_ACTIVE);

  // The service is stopped by now, so deletion takes effect at once, although svc and again are
  // both still open.
  ASSERT_TRUE(DeleteService(svc.h));
  EXPECT_EQ(OpenServiceW(scm.h, name.c_str(), SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SERVICE_DOES_NOT_EXIST);
}

TEST(ServiceManager, DeletingARunningServiceRemovesItWhenItStops) {
  Handle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  auto name = UniqueName("running");
  Handle svc(Create(scm.h, name, L"/bin/sleep 30"));
  ASSERT_TRUE(StartServiceW(svc.h, 0, nullptr));
  // Deleting a running service succeeds but only marks it. Until it stops, the name stays taken,
  // and a second delete or a create reports the mark rather than ERROR_SERVICE_EXISTS.
  ASSERT_TRUE(DeleteService(svc.h));
  EXPECT_FALSE(DeleteService(svc.h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SERVICE_MARKED_FOR_DELETE);
  EXPECT_EQ(Create(scm.h, name, L"/bin/true"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SERVICE_MARKED_FOR_DELETE);
  // Stopping completes the pending deletion while svc is still open, which frees the name for
  // fresh. The status pointer may be null.
  ASSERT_TRUE(ControlService(svc.h, SERVICE_CONTROL_STOP, nullptr));
  EXPECT_EQ(OpenServiceW(scm.h, name.c_str(), SERVICE_ALL_ACCESS), nullptr);
  Handle fresh(Create(scm.h, name, L"/bin/true"));
  EXPECT_NE(fresh.h, nullptr);
  DeleteService(fresh.h);
}

TEST(ServiceManager, ArgumentsReachTheProgramWithoutAShellAndExeFallsBack) {
  Handle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  std::string dir = ck_test::MakeTempDir("svc");
  // The link has no extension while the command names echoer.exe, so the start works only if the
  // lookup falls back to the name without .exe.
  fs::create_symlink("/bin/echo", fs::path(dir) / "echoer");
  auto name = UniqueName("args");
  // The quoted argument holds two spaces, which survive only if it is passed on as one argument. A
  // shell would split at the semicolon and run $(id); here both must arrive as plain text.
  std::wstring cmd = L"\"" + w32::ToWindowsPath(dir + "/echoer.exe") + L"\" \"a  b\" ;$(id) c";
  Handle svc(Create(scm.h, name, cmd));
  ASSERT_NE(svc.h, nullptr);
  // Start arguments follow those of the command line, so echo prints d last.
  LPCWSTR extra[] = {L"d"};
  ASSERT_TRUE(StartServiceW(svc.h, 1, extra));
  // Waits at most about 2 seconds (200 x 10 ms) for echo to end, so that the log is complete when
  // read.
  for (int i = 0; i < 200 && State(svc.h) != SERVICE_STOPPED; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  fs::path log = RecordOf(name) / "output.log";
  EXPECT_EQ(ReadAll(log), "a  b ;$(id) c d\n");
  DeleteService(svc.h);
}

TEST(ServiceManager, TheProgramInheritsNoDescriptorOfItsStarter) {
  Handle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  std::string dir = ck_test::MakeTempDir("svcfd");
  int fd = open((dir + "/held").c_str(), O_WRONLY | O_CREAT, 0600);  // inheritable
  ASSERT_GE(fd, 3);
  // A high number is easy to recognise in the listing, and dup2 leaves the copy inheritable too.
  int high = dup2(fd, 57);
  ASSERT_EQ(high, 57);
  auto name = UniqueName("fds");
  Handle svc(Create(scm.h, name, L"/bin/ls /proc/self/fd"));
  ASSERT_TRUE(StartServiceW(svc.h, 0, nullptr));
  for (int i = 0; i < 200 && State(svc.h) != SERVICE_STOPPED; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::string out = ReadAll(RecordOf(name) / "output.log");
  close(fd);
  close(high);
  // ls writes one entry per line when not on a terminal. The listing is searched, not compared
  // whole, because ls also holds a descriptor of its own for the directory it reads.
  EXPECT_NE(out.find("0\n1\n2\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("57"), std::string::npos) << out;
  DeleteService(svc.h);
}

TEST(ServiceManager, AnEndedProgramLeavesNoZombie) {
  Handle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  auto name = UniqueName("zombie");
  Handle svc(Create(scm.h, name, L"/bin/true"));
  ASSERT_TRUE(StartServiceW(svc.h, 0, nullptr));
  std::istringstream rec(ReadAll(RecordOf(name) / "pid"));
  long pid = 0;
  ASSERT_TRUE(rec >> pid);
  // Collected without the starter asking about the service again.
  fs::path proc = "/proc/" + std::to_string(pid);
  // An ended process keeps its /proc entry until its parent collects it, so the entry vanishing
  // within about 5 seconds proves the collection.
  for (int i = 0; i < 500 && fs::exists(proc); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(fs::exists(proc));
  DeleteService(svc.h);
}

TEST(ServiceManager, BadNamesAndHandlesAreRefused) {
  Handle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  // RecordOf shows the name serving as a folder name, where an empty name, a parent reference or a
  // separator would not give a folder of its own.
  for (const wchar_t* bad : {L"", L"..", L"a/b", L"a\\b", L"a\nb", L"a\rb"}) {
    EXPECT_EQ(Create(scm.h, bad, L"/bin/true"), nullptr) << bad;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);
  }
  EXPECT_EQ(OpenSCManagerW(L"\\\\other", nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
  EXPECT_EQ(OpenServiceW(nullptr, L"x", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  // A manager handle is no service handle.
  EXPECT_FALSE(StartServiceW(scm.h, 0, nullptr));
  EXPECT_FALSE(CloseServiceHandle(reinterpret_cast<SC_HANDLE>(0x7777)));

  auto name = UniqueName("missing");
  // Creation does not check that the program exists; the missing file is reported only by the
  // start.
  Handle svc(Create(scm.h, name, L"/no/such/program"));
  ASSERT_NE(svc.h, nullptr);
  EXPECT_FALSE(StartServiceW(svc.h, 0, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  DeleteService(svc.h);
}

}  // namespace
