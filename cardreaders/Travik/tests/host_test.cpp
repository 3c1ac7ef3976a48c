// libTravik.so as a host uses it: the shipped header, the three exports,
// every method through the interface, several processes on one port.
#include "Travik.h"
#include "com_ports.h"
#include "listener_events.h"

#include <ck_test/child_process.h>
#include <ck_test/dynamic_exports.h>
#include <ck_test/forked_check.h>
#include <ck_test/second_user.h>
#include <ck_test/script_journal.h>
#include <ck_test/test_env.h>

#include <w32/file_mapping.h>
#include <w32/handle.h>
#include <w32/module.h>
#include <w32/sync.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <memory>
#include <string>

namespace {

using ck_test::ChildProcess;

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override { Script(""); }
  void Script(const std::string& text) {
    swiper_.WriteScript(text + "\nterminal_ports = 3\njournal = " + swiper_.dir() + "/journal.txt\n");
    pin_.WriteScript(text + "\npinpad_ports = 4\njournal = " + pin_.dir() + "/journal.txt\n");
  }
  std::unique_ptr<ChildProcess> Host() {
    auto host = std::make_unique<ChildProcess>(std::vector<std::string>{TRAVIK_HOST, ck_test::BinDir()});
    EXPECT_EQ(host->ReadLine(), "ready");
    return host;
  }
  // A host run by the second user, once OpenToSecondUser() let it reach
  // the test's files and ports.
  std::unique_ptr<ChildProcess> SecondUserHost() {
    auto host = std::make_unique<ChildProcess>(std::vector<std::string>{TRAVIK_HOST, ck_test::BinDir()},
                                               ck_test::SecondUser::As(), true);
    EXPECT_EQ(host->ReadLine(), "ready");
    return host;
  }
  // The machine-wide objects in a folder both users reach, and the stand-ins'
  // scripts, journals, the port list and the ports open to the second user.
  void OpenToSecondUser() {
    setenv("W32_MACHINE_DIR", ck_test::SecondUser::SharedFolder("machine").c_str(), 1);
    for (const ck_test::ScriptAndJournal* s : {&swiper_, &pin_}) {
      chmod(s->dir().c_str(), 0777);
      const std::string journal = s->dir() + "/journal.txt";
      std::ofstream{journal, std::ios::app};
      chmod(journal.c_str(), 0666);
    }
    const std::string list = std::getenv("W32_COM_PORTS");
    chmod(list.substr(0, list.rfind('/')).c_str(), 0755);
    for (size_t i = 0; i < 2; ++i) chmod(ports_.pty(i).path().c_str(), 0666);
  }
  void TearDown() override { setenv("W32_MACHINE_DIR", machineDir_.c_str(), 1); }
  static std::string Ask(ChildProcess& host, const std::string& command) {
    host.Send(command + "\n");
    return host.ReadLine();
  }
  size_t SwiperCalls(const std::string& prefix) const { return swiper_.JournalLinesStartingWith(prefix).size(); }
  // Waits (up to 10 s) until the swiper journal holds more than `count`
  // lines starting with `prefix`: a host is then inside its method.
  bool WaitForCalls(const std::string& prefix, size_t count) const {
    for (int i = 0; i < 2000; ++i) {
      if (SwiperCalls(prefix) > count) return true;
      Sleep(5);
    }
    return false;
  }
  // Byte 0 of the shared block, seen from this process.
  static int StateByte() {
    HANDLE m = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "Global\\MyMemorytest914");
    if (!m) return -1;
    auto* view = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 256));
    int value = view ? view[0] : -1;
    if (view) UnmapViewOfFile(view);
    CloseHandle(m);
    return value;
  }

  const std::string machineDir_ = std::getenv("W32_MACHINE_DIR");
  travik_test::ComPorts ports_{{{3, "USB Serial"}, {4, "PIN pad"}}};
  ck_test::ScriptAndJournal swiper_{"VELMORACARD_SCRIPT", "VELMORACARD_JOURNAL", "swiper"};
  ck_test::ScriptAndJournal pin_{"VM31K7DLL_SCRIPT", "VM31K7DLL_JOURNAL", "pinpad"};
};

TEST_F(HostTest, ExactlyThreeExports) {
  EXPECT_EQ(ck_test::DynamicExports(ck_test::BinDir() + "/libTravik.so"),
            (std::set<std::string>{"CreateDevComponent", "ReleaseDevComponent", "EnumCom"}));
}

// The tests that load the component into the test process run in a forked
// copy of it: the component stays mapped once loaded (its listener thread
// and named objects with it), and would answer the close requests and keep
// the shared block of the tests after it when the program runs whole.
bool InOwnProcess(const std::function<void()>& body) {
  return ck_test::InForkedProcess([&] {
    body();
    return !::testing::Test::HasFailure();
  });
}

TEST_F(HostTest, EveryMethodThroughTheInterface) {
  Script("presence = 6\nmifare_result = 0\ntrack1 = T1\ntrack2 = T2\ntrack3 = T3");
  EXPECT_TRUE(InOwnProcess([&] {
    HMODULE library = LoadLibraryA((ck_test::BinDir() + "/libTravik.so").c_str());
    ASSERT_NE(library, nullptr);
    auto create = reinterpret_cast<int (*)(TravikClass**)>(GetProcAddress(library, "CreateDevComponent"));
    auto release = reinterpret_cast<int (*)(TravikClass**)>(GetProcAddress(library, "ReleaseDevComponent"));
    TravikClass* card = nullptr;
    ASSERT_EQ(create(&card), 0);
    ASSERT_NE(card, nullptr);
    DeviceInfoRecord info{};
    EXPECT_EQ(card->GetDeviceInfo(&info), 0);
    EXPECT_STREQ(info.model, "Travik");
    EXPECT_EQ(card->ReservedCall(), 0);
    EXPECT_EQ(card->DevOpen(0, 0), 0);
    int status = -1;
    EXPECT_EQ(card->GetDevStatus(&status), 0);
    EXPECT_EQ(status, 4);
    int iStatus = 0;
    MagTracks tracks{};
    tracks.mask = 1;
    EXPECT_EQ(card->QueryCardStatus(1, &iStatus, &tracks), 0);
    EXPECT_EQ(iStatus, 2);
    EXPECT_EQ(card->MagRead(&tracks), 0);
    EXPECT_EQ(card->AbortRead(), 0);
    EXPECT_EQ(card->ActiveICCard(), 0);
    char out = 0;
    EXPECT_EQ(card->ActiveContactlessICCard('0', 0, 0, &out), 0);
    EXPECT_EQ(out, '0');
    EXPECT_EQ(card->ContactIC(), 0);
    EXPECT_EQ(card->ReleaseIC(), 0);
    EXPECT_EQ(card->DeactivateICCard(), 0);
    EXPECT_EQ(card->DeactContactlessICCard(), 0);
    EXPECT_EQ(card->WarmReset(), 0);
    ApduBuffer command{}, response{};
    command.length = 4;
    EXPECT_EQ(card->ICCommand(command, &response), 0);
    EXPECT_EQ(response.length, 2);
    EXPECT_EQ(card->RFTypeABCommand(command, &response), 0);
    EXPECT_EQ(card->MifareCommand(0, command, &response), 0);
    char privBuffer[130] = {}, pub[130] = {};
    char* priv = privBuffer;
    int privLength = 0, pubLength = 0;
    EXPECT_EQ(card->GetkeyPair(&priv, &privLength, pub, &pubLength), 0);
    EXPECT_EQ(card->LoadPrivateKey(priv, privLength), 0);
    char* data = nullptr;
    EXPECT_EQ(card->SendRandomNum("00", "11", &data), 2053);
    EXPECT_EQ(card->SendWorkingKey("22"), 0);
    DeviceErrorRecord error{};
    EXPECT_EQ(card->GetLastDeviceError(&error), 0);
    EXPECT_EQ(error.length, static_cast<int>(std::strlen(error.text)));
    EXPECT_EQ(card->DevClose(), 0);
    EXPECT_EQ(StateByte(), 0);
    EXPECT_EQ(release(&card), 0);
    EXPECT_EQ(card, nullptr);
    EXPECT_EQ(release(&card), 101);
    // Unloading stops the listener that waits for a close request.
    EXPECT_TRUE(FreeLibrary(library));
  }));
}

TEST_F(HostTest, MissingLibraryEntriesFailWithoutACrash) {
  Script("missing = VmcOpenPort, VmcPowerOn, gOpenCom");
  auto host = Host();
  EXPECT_EQ(Ask(*host, "devopen"), "0");
  EXPECT_EQ(Ask(*host, "status"), "2052");
}

TEST_F(HostTest, WithoutTheLibrariesEveryCallFails) {
  EXPECT_TRUE(InOwnProcess([&] {
    // A copy of the component in a folder of its own, with no search path:
    // neither outside library is found.
    const std::string dir = ck_test::MakeTempDir("alone");
    {
      std::ifstream in(ck_test::BinDir() + "/libTravik.so", std::ios::binary);
      std::ofstream out(dir + "/libTravik.so", std::ios::binary);
      out << in.rdbuf();
    }
    unsetenv("W32_DLL_PATH");
    HMODULE library = LoadLibraryA((dir + "/libTravik.so").c_str());
    ASSERT_NE(library, nullptr);
    // A close request before any component exists is answered all the same.
    const travik_test::ListenerEvents events = travik_test::ListenerEvents::Open();
    HANDLE request = events.request, answer = events.answer;
    ASSERT_NE(request, nullptr);
    ASSERT_NE(answer, nullptr);
    SetEvent(request);
    EXPECT_EQ(WaitForSingleObject(answer, 5000), WAIT_OBJECT_0);
    auto create = reinterpret_cast<int (*)(TravikClass**)>(GetProcAddress(library, "CreateDevComponent"));
    auto release = reinterpret_cast<int (*)(TravikClass**)>(GetProcAddress(library, "ReleaseDevComponent"));
    TravikClass* card = nullptr;
    ASSERT_EQ(create(&card), 0);
    EXPECT_EQ(card->DevOpen(0, 0), 0) << "no port answers";
    int status = 0;
    EXPECT_EQ(card->GetDevStatus(&status), 2052);
    char privBuffer[130] = {}, pub[130] = {};
    char* priv = privBuffer;
    int privLength = 0, pubLength = 0;
    EXPECT_EQ(card->GetkeyPair(&priv, &privLength, pub, &pubLength), 2053);
    DeviceErrorRecord error{};
    card->GetLastDeviceError(&error);
    EXPECT_STREQ(error.text, "-1 GetkeyPair Failed");
    EXPECT_EQ(release(&card), 0);
    CloseHandle(request);
    CloseHandle(answer);
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_TRUE(swiper_.JournalLines().empty()) << "the stand-ins were never loaded";
  }));
}

TEST_F(HostTest, TwoDevOpensAtOnce) {
  auto a = Host();
  auto b = Host();
  a->Send("devopen\n");
  b->Send("devopen\n");
  EXPECT_EQ(a->ReadLine(), "0");
  EXPECT_EQ(b->ReadLine(), "0");
  EXPECT_EQ(SwiperCalls("26 port=3 -> 0"), 1u) << "one opens, the other finds the port open";
  EXPECT_EQ(StateByte(), 1);
  EXPECT_EQ(Ask(*a, "enumcom").find(" 3"), std::string::npos) << "a held port is not listed";
}

TEST_F(HostTest, StateTwoFromOutside) {
  auto host = Host();
  ASSERT_EQ(Ask(*host, "devopen"), "0");
  HANDLE m = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "Global\\MyMemorytest914");
  ASSERT_NE(m, nullptr);
  auto* view = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 256));
  view[0] = 2;
  EXPECT_EQ(Ask(*host, "devopen"), "2052");
  EXPECT_EQ(Ask(*host, "status"), "0") << "port methods carry on";
  EXPECT_EQ(view[0], 2);
  UnmapViewOfFile(view);
  CloseHandle(m);
}

TEST_F(HostTest, HolderKilledInsideAMethod) {
  auto a = Host();
  auto b = Host();
  ASSERT_EQ(Ask(*a, "devopen"), "0");
  Script("delay = 28=5000");
  const size_t polls = SwiperCalls("27 mode=1");
  a->Send("status\n");
  ASSERT_TRUE(WaitForCalls("27 mode=1", polls));  // inside GetDevStatus, holding the lock
  a->Kill();
  Script("");
  EXPECT_EQ(Ask(*b, "status"), "2052") << "the abandoned lock";
  EXPECT_EQ(Ask(*b, "status"), "0") << "the lock works again";
}

TEST_F(HostTest, LockHeldElsewhereForOverTwoSeconds) {
  auto a = Host();
  auto b = Host();
  ASSERT_EQ(Ask(*a, "devopen"), "0");
  ASSERT_EQ(Ask(*a, "devclose"), "0");
  Script("delay = 28=3000");
  const size_t opens = SwiperCalls("1 port=3");
  a->Send("status\n");
  ASSERT_TRUE(WaitForCalls("1 port=3", opens)) << swiper_.JournalText();  // inside GetDevStatus, holding the lock
  Script("");
  EXPECT_EQ(Ask(*b, "devopen"), "2052");
  EXPECT_EQ(a->ReadLine(), "0");
  EXPECT_EQ(StateByte(), 1) << "only the holder's own open changed the block";
}

TEST_F(HostTest, CloseRequestFromAThirdProcess) {
  auto a = Host();
  auto b = Host();
  ASSERT_EQ(Ask(*a, "devopen"), "0");
  const travik_test::ListenerEvents events = travik_test::ListenerEvents::Open();
  HANDLE request = events.request, answer = events.answer;
  ASSERT_NE(request, nullptr);
  ASSERT_NE(answer, nullptr);
  Sleep(200);  // both listeners wait
  const size_t closesBefore = SwiperCalls("2 port=");
  SetEvent(request);
  EXPECT_EQ(WaitForSingleObject(answer, 5000), WAIT_OBJECT_0);
  Sleep(300);
  EXPECT_EQ(SwiperCalls("2 port=") - closesBefore, 1u) << "exactly one listener answered";
  EXPECT_EQ(WaitForSingleObject(answer, 0), WAIT_TIMEOUT);
  EXPECT_EQ(StateByte(), 1);
  CloseHandle(request);
  CloseHandle(answer);
}

// A service and a desktop program of two users: one port state and one
// lock for the machine. One opens the port, the other finds it open; a
// method of one user that holds the lock over two seconds makes the
// other's fail with 2052.
TEST_F(HostTest, TwoUsersShareThePortStateAndTheLock) {
  if (std::string why = ck_test::SecondUser::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  OpenToSecondUser();
  auto a = Host();
  auto b = SecondUserHost();
  a->Send("devopen\n");
  b->Send("devopen\n");
  EXPECT_EQ(a->ReadLine(), "0");
  EXPECT_EQ(b->ReadLine(), "0");
  EXPECT_EQ(SwiperCalls("26 port=3 -> 0"), 1u) << "one opens, the other finds the port open";
  EXPECT_EQ(StateByte(), 1);
  EXPECT_EQ(Ask(*a, "state"), "1");
  EXPECT_EQ(Ask(*b, "state"), "1");
  Script("delay = 28=3000");
  const size_t polls = SwiperCalls("27 mode=1");
  a->Send("status\n");
  ASSERT_TRUE(WaitForCalls("27 mode=1", polls));  // inside GetDevStatus, holding the lock
  Script("");
  EXPECT_EQ(Ask(*b, "devopen"), "2052");
  EXPECT_EQ(a->ReadLine(), "0");
  EXPECT_EQ(a->Finish(), 0);
  EXPECT_EQ(b->Finish(), 0) << b->ReadStderr();
}

}  // namespace
