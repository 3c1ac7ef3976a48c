// The service side: a program started through the manager runs its
// ServiceMain, reports its status and takes controls.
#include <w32/error.h>
#include <w32/svc.h>
#include <w32/unicode.h>

#include "service_test_util.h"

#include <ck_test/child_process.h>
#include <ck_test/test_env.h>
#include <ck_test/wait_for.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace svc_test;

// Runs real service processes through the public service functions and checks both what the
// manager answers and what the program writes to its output.log. A service's command line carries
// a mode, which selects how the test program behaves, and the service's own name. Starts, crashes
// and deletions take effect in another process, so the tests poll for a state, a line of output or
// a vanished folder before they check details. A control's effect is checked at once in the status
// it returns. Query records a failed call without ending the test and then returns a zeroed
// status, so it can be used inside a poll.
SERVICE_STATUS Query(SC_HANDLE svc) {
  SERVICE_STATUS st{};
  EXPECT_TRUE(QueryServiceStatus(svc, &st));
  return st;
}

// A service of the test program in `mode`, created and started; stopped
// and deleted at the end of the test.
class TestService {
 public:
  // The command line is the quoted program, the mode, the name and then `extra`. Nothing separates
  // the last two, so a non-empty `extra` must begin with a blank.
  explicit TestService(const char* mode, const std::wstring& extra = L"")
      : scm_(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)),
        name_(UniqueName("disp")),
        svc_(Create(scm_.h, name_,
                    L"\"" + w32::Utf8ToWide(TEST_SERVICE) + L"\" " + w32::Utf8ToWide(mode) + L" " +
                        name_ + extra)) {}
  ~TestService() {
    // Stop goes first because deleting a running service only marks it. Both results are ignored,
    // since a test may already have stopped or deleted the service.
    if (svc_.h) {
      ControlService(svc_.h, SERVICE_CONTROL_STOP, nullptr);
      DeleteService(svc_.h);
    }
  }
  SC_HANDLE scm() const { return scm_.h; }
  SC_HANDLE svc() const { return svc_.h; }
  const std::wstring& name() const { return name_; }
  // Reads the log anew on each call, so that WaitOutput sees lines added since the last poll.
  std::string Output() const { return ReadAll(RecordOf(name_) / "output.log"); }
  bool WaitState(DWORD state) const {
    return ck_test::WaitFor([&] { return Query(svc_.h).dwCurrentState == state; });
  }
  bool WaitOutput(const std::string& text) const {
    return ck_test::WaitFor([&] { return Output().find(text) != std::string::npos; });
  }

 private:
  // The order of these members matters: they are initialised as declared, and creating svc_ uses
  // both scm_ and name_.
  Handle scm_;
  std::wstring name_;
  Handle svc_;
};

TEST(ServiceDispatcher, RunsPausesContinuesAndStops) {
  TestService s("block");
  ASSERT_NE(s.svc(), nullptr);
  LPCWSTR args[] = {L"alpha", L"beta"};
  ASSERT_TRUE(StartServiceW(s.svc(), 2, args));
  ASSERT_TRUE(s.WaitState(SERVICE_RUNNING)) << s.Output();
  SERVICE_STATUS st = Query(s.svc());
  EXPECT_EQ(st.dwControlsAccepted, (DWORD)(SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE));
  EXPECT_EQ(st.dwServiceType, (DWORD)SERVICE_WIN32_OWN_PROCESS);
  // ServiceMain gets the service's name and the start's arguments.
  std::string name = w32::WideToUtf8(s.name());
  // The count includes the name: one name and two arguments make 3.
  EXPECT_NE(s.Output().find("main 3 " + name + " alpha beta"), std::string::npos) << s.Output();

  // "Running" as a caller judges it: a pause, then a continue, is accepted.
  ASSERT_TRUE(ControlService(s.svc(), SERVICE_CONTROL_PAUSE, &st));
  EXPECT_EQ(st.dwCurrentState, (DWORD)SERVICE_PAUSED);
  // The first check reads the status the control returned, this one asks the manager again. The
  // two must agree.
  EXPECT_EQ(Query(s.svc()).dwCurrentState, (DWORD)SERVICE_PAUSED);
  ASSERT_TRUE(ControlService(s.svc(), SERVICE_CONTROL_CONTINUE, &st));
  EXPECT_EQ(st.dwCurrentState, (DWORD)SERVICE_RUNNING);
  ASSERT_TRUE(ControlService(s.svc(), SERVICE_CONTROL_INTERROGATE, &st));
  EXPECT_EQ(st.dwCurrentState, (DWORD)SERVICE_RUNNING);

  ASSERT_TRUE(ControlService(s.svc(), SERVICE_CONTROL_STOP, &st));
  EXPECT_EQ(st.dwCurrentState, (DWORD)SERVICE_STOPPED);
  EXPECT_EQ(st.dwControlsAccepted, 0u);
  st = Query(s.svc());
  EXPECT_EQ(st.dwCurrentState, (DWORD)SERVICE_STOPPED);
  // Observe hands on both exit codes because the last report of this process was STOPPED.
  EXPECT_EQ(st.dwWin32ExitCode, 1066u);
  EXPECT_EQ(st.dwServiceSpecificExitCode, 42u);
  // The stopped state can be visible before the program has written its last line. Waiting for
  // that line makes the copy of the log below complete, which the checks for absent text depend
  // on.
  ASSERT_TRUE(s.WaitOutput("dispatcher 1 0")) << s.Output();

  std::string out = s.Output();
  // The numbers are the controls sent above: pause 2, continue 3, interrogate 4 and stop 1. Each
  // line is searched from the start of the log, so their order is not checked.
  for (const char* line : {"control 2 on dispatcher thread", "control 3 on dispatcher thread",
                           "control 4 on dispatcher thread", "control 1 on dispatcher thread"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_EQ(out.find("other thread"), std::string::npos) << out;
  EXPECT_EQ(out.find("report failed"), std::string::npos) << out;

  // The call fails, yet it still fills `st` with the current status.
  EXPECT_FALSE(ControlService(s.svc(), SERVICE_CONTROL_STOP, &st));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SERVICE_NOT_ACTIVE);
  EXPECT_EQ(st.dwCurrentState, (DWORD)SERVICE_STOPPED);
  // A stopped service starts again.
  ASSERT_TRUE(StartServiceW(s.svc(), 0, nullptr));
  ASSERT_TRUE(s.WaitState(SERVICE_RUNNING));
  ASSERT_TRUE(ControlService(s.svc(), SERVICE_CONTROL_STOP, &st));
  EXPECT_EQ(st.dwCurrentState, (DWORD)SERVICE_STOPPED);
}

TEST(ServiceDispatcher, RegisteringUnderAnotherNameFails) {
  TestService s("block");
  ASSERT_TRUE(StartServiceW(s.svc(), 0, nullptr));
  ASSERT_TRUE(s.WaitState(SERVICE_RUNNING));
  // The log is read without a further wait, so the program has to write this line before it
  // reports RUNNING.
  EXPECT_NE(s.Output().find("wrong name 1060"), std::string::npos) << s.Output();
}

TEST(ServiceDispatcher, NarrowTableAndExtendedHandler) {
  TestService s("narrow");
  LPCSTR args[] = {"gamma"};
  ASSERT_TRUE(StartServiceA(s.svc(), 1, args));
  ASSERT_TRUE(s.WaitState(SERVICE_RUNNING)) << s.Output();
  // One argument after the name gives a count of 2. The name arrives as narrow text, hence the
  // conversion for the comparison.
  EXPECT_NE(s.Output().find("main 2 " + w32::WideToUtf8(s.name()) + " gamma"), std::string::npos)
      << s.Output();
  SERVICE_STATUS st{};
  EXPECT_TRUE(ControlService(s.svc(), SERVICE_CONTROL_PAUSE, &st));
  EXPECT_EQ(st.dwCurrentState, (DWORD)SERVICE_PAUSED);
  // The handler's own answer is the caller's error.
  EXPECT_FALSE(ControlService(s.svc(), 201, &st));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CALL_NOT_IMPLEMENTED);
  // A control the handler turns down leaves the state as it was, and the caller still receives
  // that state.
  EXPECT_EQ(st.dwCurrentState, (DWORD)SERVICE_PAUSED);
  EXPECT_TRUE(ControlService(s.svc(), SERVICE_CONTROL_STOP, &st));
  EXPECT_EQ(st.dwCurrentState, (DWORD)SERVICE_STOPPED);
  ASSERT_TRUE(s.WaitOutput("dispatcher 1 0"));
  // Absence proves something only once the program is done, so this check follows the wait for the
  // dispatcher's line.
  EXPECT_EQ(s.Output().find("wrong context"), std::string::npos) << s.Output();
}

TEST(ServiceDispatcher, AnImpossibleStateIsNotReported) {
  TestService s("block");
  ASSERT_TRUE(StartServiceW(s.svc(), 0, nullptr));
  ASSERT_TRUE(s.WaitState(SERVICE_RUNNING));
  // As with the wrong name above, this line must be in the log by the time RUNNING is seen.
  EXPECT_NE(s.Output().find("bad state 13"), std::string::npos) << s.Output();
}

TEST(ServiceDispatcher, ARecordPathLongerThanASocketAddressStillServes) {
  Handle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  // The 120 added letters exceed a socket address of 108 bytes by themselves, wherever the root
  // folder is. The name stays below the 256 bytes that KeyOf allows.
  std::wstring name = UniqueName("long") + std::wstring(120, L'x');
  // Guards the premise of the test: with a shorter path ControlAddress would use the path
  // directly, and the route through the folder's descriptor would go untested.
  ASSERT_GT((RecordOf(name) / "control.sock").string().size(), 108u);
  Handle svc(Create(scm.h, name,
                    L"\"" + w32::Utf8ToWide(TEST_SERVICE) + L"\" block " + name));
  ASSERT_TRUE(StartServiceW(svc.h, 0, nullptr));
  ASSERT_TRUE(ck_test::WaitFor([&] { return Query(svc.h).dwCurrentState == SERVICE_RUNNING; }));
  SERVICE_STATUS st{};
  // Success needs both ends to reach the same socket file, the program when it listens and the
  // manager when it connects.
  EXPECT_TRUE(ControlService(svc.h, SERVICE_CONTROL_PAUSE, &st));
  EXPECT_EQ(st.dwCurrentState, (DWORD)SERVICE_PAUSED);
  EXPECT_TRUE(ControlService(svc.h, SERVICE_CONTROL_STOP, &st));
  EXPECT_EQ(st.dwCurrentState, (DWORD)SERVICE_STOPPED);
  DeleteService(svc.h);
}

TEST(ServiceDispatcher, ControlsTheServiceDoesNotTakeAreRefused) {
  TestService s("stop-only");
  ASSERT_TRUE(StartServiceW(s.svc(), 0, nullptr));
  ASSERT_TRUE(s.WaitState(SERVICE_RUNNING));
  SERVICE_STATUS st{};
  for (DWORD control : {SERVICE_CONTROL_PAUSE, SERVICE_CONTROL_CONTINUE}) {
    // A refusal must not disturb the service, so the returned status has to read RUNNING after
    // each one.
    EXPECT_FALSE(ControlService(s.svc(), control, &st)) << control;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_SERVICE_CONTROL) << control;
    EXPECT_EQ(st.dwCurrentState, (DWORD)SERVICE_RUNNING);
  }
  // Codes no service can be sent.
  for (DWORD control : {0u, 5u, 11u, 127u, 256u}) {
    // 127 and 256 lie just outside the user-defined controls, which run from 128 to 255. These
    // codes give a different error from the valid controls above that this service does not
    // accept.
    EXPECT_FALSE(ControlService(s.svc(), control, &st)) << control;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER) << control;
  }
  // A user-defined control reaches the handler.
  EXPECT_TRUE(ControlService(s.svc(), 200, &st));
  EXPECT_TRUE(s.WaitOutput("control 200 on dispatcher thread"));
  EXPECT_TRUE(ControlService(s.svc(), SERVICE_CONTROL_STOP, &st));
}

TEST(ServiceDispatcher, AStartingServiceCannotTakeControlsYet) {
  // The service stays in its starting state until this file appears, so the test decides when the
  // start completes and does not depend on timing.
  std::string go = ck_test::MakeTempDir("svcgo") + "/go";
  TestService s("slow-start", L" \"" + w32::Utf8ToWide(go) + L"\"");
  ASSERT_TRUE(StartServiceW(s.svc(), 0, nullptr));
  // Started without arguments, ServiceMain receives only the name, hence a count of 1.
  ASSERT_TRUE(s.WaitOutput("main 1"));
  // The check point is part of the condition so that the program's own report is in place before
  // its wait hint is checked.
  ASSERT_TRUE(ck_test::WaitFor([&] {
    SERVICE_STATUS st = Query(s.svc());
    return st.dwCurrentState == SERVICE_START_PENDING && st.dwCheckPoint == 1;
  }));
  SERVICE_STATUS st = Query(s.svc());
  EXPECT_EQ(st.dwWaitHint, 5000u);
  EXPECT_FALSE(ControlService(s.svc(), SERVICE_CONTROL_STOP, &st));
  // The error differs from the one for a stopped service: the process lives but accepts no control
  // yet.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
  EXPECT_EQ(st.dwCurrentState, (DWORD)SERVICE_START_PENDING);
  // Starting it again while it starts is refused as well.
  EXPECT_FALSE(StartServiceW(s.svc(), 0, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SERVICE_ALREADY_RUNNING);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // wait for RUNNING begins.
  std::ofstream(go).put('1');
  ASSERT_TRUE(s.WaitState(SERVICE_RUNNING));
  EXPECT_TRUE(ControlService(s.svc(), SERVICE_CONTROL_STOP, &st));
}

TEST(ServiceDispatcher, ADeadProcessReadsStopped) {
  TestService s("crash");
  ASSERT_TRUE(StartServiceW(s.svc(), 0, nullptr));
  // Waits for STOPPED directly, because the process may be gone before a poll could catch any
  // earlier state.
  ASSERT_TRUE(s.WaitState(SERVICE_STOPPED)) << s.Output();
  SERVICE_STATUS st = Query(s.svc());
  // Observe gives this code only when the dead process had reported a status other than STOPPED.
  // Without any report the exit code would stay 0.
  EXPECT_EQ(st.dwWin32ExitCode, (DWORD)ERROR_PROCESS_ABORTED);
  EXPECT_EQ(st.dwControlsAccepted, 0u);
  EXPECT_FALSE(ControlService(s.svc(), SERVICE_CONTROL_PAUSE, &st));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SERVICE_NOT_ACTIVE);
}

TEST(ServiceDispatcher, AKilledServiceReadsStopped) {
  TestService s("block");
  ASSERT_TRUE(StartServiceW(s.svc(), 0, nullptr));
  ASSERT_TRUE(s.WaitState(SERVICE_RUNNING));
  // The first word of the pid file is the process id, and the rest is not needed here.
  std::istringstream proc(ReadAll(RecordOf(s.name()) / "pid"));
  long pid = 0;
  ASSERT_TRUE(proc >> pid);
  // SIGKILL cannot be caught, so the program has no chance to report STOPPED. Its status file
  // keeps the last live state, and only the check of the process reveals the end.
  ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGKILL), 0);
  ASSERT_TRUE(s.WaitState(SERVICE_STOPPED));
  EXPECT_EQ(Query(s.svc()).dwWin32ExitCode, (DWORD)ERROR_PROCESS_ABORTED);
  // It starts again afresh.
  ASSERT_TRUE(StartServiceW(s.svc(), 0, nullptr));
  // The killed process's status must not pass for that of the new one. Observe tells them apart by
  // the pid.
  ASSERT_TRUE(s.WaitState(SERVICE_RUNNING));
}

TEST(ServiceDispatcher, ServiceMainMayReturnWhileTheServiceRuns) {
  TestService s("return");
  ASSERT_TRUE(StartServiceW(s.svc(), 0, nullptr));
  ASSERT_TRUE(s.WaitState(SERVICE_RUNNING));
  SERVICE_STATUS st{};
  // These controls show that the dispatcher goes on serving after ServiceMain has returned. Only
  // the stop ends it, as the line awaited last confirms.
  EXPECT_TRUE(ControlService(s.svc(), SERVICE_CONTROL_PAUSE, &st));
  EXPECT_TRUE(ControlService(s.svc(), SERVICE_CONTROL_CONTINUE, &st));
  EXPECT_TRUE(ControlService(s.svc(), SERVICE_CONTROL_STOP, &st));
  EXPECT_EQ(st.dwCurrentState, (DWORD)SERVICE_STOPPED);
  EXPECT_TRUE(s.WaitOutput("dispatcher 1 0"));
}

TEST(ServiceDispatcher, ServiceMainWithoutAHandlerEndsTheService) {
  TestService s("no-handler");
  ASSERT_TRUE(StartServiceW(s.svc(), 0, nullptr));
  // The dispatcher itself returns success here. The failure shows only in the exit code that the
  // manager reports.
  ASSERT_TRUE(s.WaitOutput("dispatcher 1 0")) << s.Output();
  ASSERT_TRUE(s.WaitState(SERVICE_STOPPED));
  EXPECT_EQ(Query(s.svc()).dwWin32ExitCode, (DWORD)ERROR_SERVICE_START_HANG);
}

TEST(ServiceDispatcher, AServiceStopsAndDeletesItself) {
  TestService s("self-stop");
  std::wstring name = s.name();
  ASSERT_TRUE(StartServiceW(s.svc(), 0, nullptr));
  // The vanished record folder is the sign that the service has deleted itself. The test's own
  // handle is still open at that point.
  ASSERT_TRUE(ck_test::WaitFor([&] { return !fs::exists(RecordOf(name)); }));
  // Cleared so that the error checked below can only come from OpenServiceW.
  SetLastError(0);
  EXPECT_EQ(OpenServiceW(s.scm(), name.c_str(), SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SERVICE_DOES_NOT_EXIST);
}

TEST(ServiceDispatcher, DeletingARunningServiceRemovesItWhenItStops) {
  TestService s("block");
  ASSERT_TRUE(StartServiceW(s.svc(), 0, nullptr));
  ASSERT_TRUE(s.WaitState(SERVICE_RUNNING));
  ASSERT_TRUE(DeleteService(s.svc()));
  // The deletion is accepted but deferred: the service keeps running, while opening it, creating
  // it anew and starting it are all refused.
  EXPECT_EQ(Query(s.svc()).dwCurrentState, (DWORD)SERVICE_RUNNING);
  SetLastError(0);
  EXPECT_EQ(OpenServiceW(s.scm(), s.name().c_str(), SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SERVICE_MARKED_FOR_DELETE);
  EXPECT_EQ(Create(s.scm(), s.name(), L"/bin/true"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SERVICE_MARKED_FOR_DELETE);
  EXPECT_FALSE(StartServiceW(s.svc(), 0, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SERVICE_MARKED_FOR_DELETE);

  SERVICE_STATUS st{};
  // The handle opened before the deletion still takes controls. Without it the marked service
  // could not be stopped, as a new one is refused.
  ASSERT_TRUE(ControlService(s.svc(), SERVICE_CONTROL_STOP, &st));
  EXPECT_EQ(st.dwCurrentState, (DWORD)SERVICE_STOPPED);
  // The stop can return before the folder is gone, so its removal is polled for.
  ASSERT_TRUE(ck_test::WaitFor([&] { return !fs::exists(RecordOf(s.name())); }));
  EXPECT_EQ(OpenServiceW(s.scm(), s.name().c_str(), SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SERVICE_DOES_NOT_EXIST);
  // With the record gone the name is free again, and the same call that failed above now succeeds.
  Handle fresh(Create(s.scm(), s.name(), L"/bin/true"));
  EXPECT_NE(fresh.h, nullptr);
  DeleteService(fresh.h);
}

TEST(ServiceDispatcher, AStoppedServiceIsReinstalledWhileItsProcessLingers) {
  // As an installer does: stop, delete, create anew and start at once.
  Handle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  std::wstring name = UniqueName("linger");
  std::wstring cmd = L"\"" + w32::Utf8ToWide(TEST_SERVICE) + L"\" linger " + name;
  SERVICE_STATUS st{};
  {
    // The inner block ends this handle's life before the service is created again under the same
    // name.
    Handle old(Create(scm.h, name, cmd));
    ASSERT_TRUE(StartServiceW(old.h, 0, nullptr));
    ASSERT_TRUE(ck_test::WaitFor([&] { return Query(old.h).dwCurrentState == SERVICE_RUNNING; }));
    ASSERT_TRUE(ControlService(old.h, SERVICE_CONTROL_STOP, &st));
    // The old process may still be running here, but it has reported STOPPED. IsActive therefore
    // counts it as inactive, and the deletion need not wait for its end.
    ASSERT_TRUE(DeleteService(old.h));
  }
  // Created without any polling: the name has to be free as soon as the deletion returns.
  Handle fresh(Create(scm.h, name, cmd));
  ASSERT_NE(fresh.h, nullptr) << GetLastError();
  ASSERT_TRUE(StartServiceW(fresh.h, 0, nullptr));
  ASSERT_TRUE(ck_test::WaitFor([&] { return Query(fresh.h).dwCurrentState == SERVICE_RUNNING; }));
  // The old process's end leaves the new service's socket alone.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  // Pausing goes through control.sock. Had the old process removed that file on its way out, the
  // manager could not connect and this call would fail. The sleep gives the old process time to
  // end first.
  EXPECT_TRUE(ControlService(fresh.h, SERVICE_CONTROL_PAUSE, &st)) << GetLastError();
  EXPECT_TRUE(ControlService(fresh.h, SERVICE_CONTROL_STOP, &st));
  DeleteService(fresh.h);
}

TEST(ServiceDispatcher, AProgramTheManagerDidNotStartCannotConnect) {
  // Run by hand.
  std::string name = "ck_by_hand_" + std::to_string(getpid());
  ck_test::ChildProcess child({TEST_SERVICE, "block", name});
  ASSERT_TRUE(child.started());
  // The line shows the dispatcher's result and error: 0 for failure and 1063, the value of the
  // error checked by name below. A successful run prints "dispatcher 1 0".
  EXPECT_EQ(child.ReadLine(), "dispatcher 0 1063");
  EXPECT_EQ(child.Finish(), 3);

  // In this process, which nobody started as a service.
  SERVICE_TABLE_ENTRYW table[] = {{const_cast<LPWSTR>(L"x"), [](DWORD, LPWSTR*) {}},
                                  {nullptr, nullptr}};
  EXPECT_FALSE(StartServiceCtrlDispatcherW(table));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
  // Without a dispatcher connected in this process, registering a handler fails with the same
  // error, whatever name is given.
  EXPECT_EQ(RegisterServiceCtrlHandlerW(L"x", [](DWORD) {}), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
  SERVICE_STATUS st{};
  EXPECT_FALSE(SetServiceStatus(nullptr, &st));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST(ServiceDispatcher, AnInheritedStartDoesNotMakeAService) {
  // A child of a service inherits its environment: it still is not the
  // process the manager started, so its dispatcher fails at once.
  TestService s("block");
  ASSERT_TRUE(StartServiceW(s.svc(), 0, nullptr));
  ASSERT_TRUE(s.WaitState(SERVICE_RUNNING));
  std::istringstream proc(ReadAll(RecordOf(s.name()) / "pid"));
  long pid = 0;
  unsigned long long start = 0;
  std::string startId;
  ASSERT_TRUE(proc >> pid >> start >> startId);
  // The folder's name is the key, lower-cased by KeyOf, so it can differ from the service's name
  // as created.
  std::string key = RecordOf(s.name()).filename().string();
  // Rebuilds the variable with the start id and key of the live service. Since both are right, the
  // refusal below can only come from this being a different process.
  ASSERT_EQ(setenv("W32_SERVICE_START", (startId + ":" + key).c_str(), 1), 0);
  SERVICE_TABLE_ENTRYW table[] = {{const_cast<LPWSTR>(s.name().c_str()), [](DWORD, LPWSTR*) {}},
                                  {nullptr, nullptr}};
  EXPECT_FALSE(StartServiceCtrlDispatcherW(table));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
  // The variable belongs to the whole test process, so it must not remain set for tests that run
  // later.
  unsetenv("W32_SERVICE_START");
  // The failed attempt must leave the real service's record alone.
  EXPECT_EQ(Query(s.svc()).dwCurrentState, (DWORD)SERVICE_RUNNING);
}

TEST(ServiceDispatcher, AProgramWithoutADispatcherTakesOnlyStop) {
  Handle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  auto name = UniqueName("plain");
  // sleep never reports a status, so Observe answers RUNNING with only stop accepted for as long
  // as the process lives. Its 30 seconds have to outlast the checks below.
  Handle svc(Create(scm.h, name, L"/bin/sleep 30"));
  ASSERT_TRUE(StartServiceW(svc.h, 0, nullptr));
  SERVICE_STATUS st{};
  // No wait for RUNNING is needed, because without a report the state follows from the process
  // being alive.
  EXPECT_FALSE(ControlService(svc.h, SERVICE_CONTROL_PAUSE, &st));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_SERVICE_CONTROL);
  EXPECT_EQ(st.dwCurrentState, (DWORD)SERVICE_RUNNING);
  // Interrogate succeeds although no dispatcher is there to answer, and so does stop, which leaves
  // the service STOPPED by the time the call returns.
  EXPECT_TRUE(ControlService(svc.h, SERVICE_CONTROL_INTERROGATE, &st));
  EXPECT_TRUE(ControlService(svc.h, SERVICE_CONTROL_STOP, &st));
  EXPECT_EQ(st.dwCurrentState, (DWORD)SERVICE_STOPPED);
  DeleteService(svc.h);
}

}  // namespace
