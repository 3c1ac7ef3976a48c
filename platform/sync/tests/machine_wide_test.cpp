// Named objects in the machine's namespace ("Global\" names): one object
// for every user of the machine, kept in the machine folder with the
// access that folder gives; bare names stay each user's own.
#include <ck_test/child_process.h>
#include <ck_test/second_user.h>
#include "sync_test_util.h"

#include <w32/error.h>
#include <w32/file_mapping.h>
#include <w32/shared_segment.h>
#include <w32/sync.h>
#include <w32/unicode.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using ck_test::ChildProcess;
using ck_test::RunAs;
using ck_test::SecondUser;
using synctest::ScopedHandle;
using synctest::UniqueName;

// A third user, for access that neither of the first two has.
constexpr uid_t kThirdUid = 65533;

class MachineWide : public ::testing::Test {
 protected:
  void TearDown() override { setenv("W32_MACHINE_DIR", machineDir_.c_str(), 1); }
  // A machine folder both users reach, for this test.
  std::string UseSharedMachineFolder() {
    std::string folder = SecondUser::SharedFolder("machine");
    setenv("W32_MACHINE_DIR", folder.c_str(), 1);
    return folder;
  }
  static std::unique_ptr<ChildProcess> Peer(const RunAs& as, std::vector<std::string> args) {
    return std::make_unique<ChildProcess>(args, as);
  }
  const std::string machineDir_ = std::getenv("W32_MACHINE_DIR");
};

TEST_F(MachineWide, GlobalNamesLiveInTheMachineFolderOpenToWhomItIsOpen) {
  const std::string folder = ck_test::MakeTempDir("machine") + "/objects";  // made on demand
  setenv("W32_MACHINE_DIR", folder.c_str(), 1);
  const std::string name = "Global\\" + UniqueName("placed");
  ScopedHandle m(CreateMutexA(nullptr, FALSE, name.c_str()));
  ASSERT_NE(m.get(), nullptr);
  const std::string host = w32::SharedSegment::HostPathFor(w32::Utf8ToWide(name));
  EXPECT_EQ(host.rfind(folder + "/w32-global-", 0), 0u) << host;
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 01777u) << "a folder made for the machine is everyone's, sticky";
  ASSERT_EQ(stat(host.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);
  // The bare name is another object, this user's own.
  const std::string bare = name.substr(7);
  EXPECT_NE(w32::SharedSegment::HostPathFor(w32::Utf8ToWide(bare)).rfind(folder, 0), 0u);
  ScopedHandle other(CreateMutexA(nullptr, FALSE, bare.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST_F(MachineWide, AGlobalMutexHeldByAnotherUserExcludesUsAndABareOneDoesNot) {
  if (std::string why = SecondUser::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  UseSharedMachineFolder();
  const std::string name = UniqueName("users");
  for (const std::string& n : {"Global\\" + name, name}) {
    const bool global = n != name;
    auto holder = Peer(SecondUser::As(), {MUTEX_HOLDER, n, "hold"});
    ASSERT_EQ(holder->ReadLine(), "held") << n;
    ScopedHandle m(CreateMutexA(nullptr, FALSE, n.c_str()));
    ASSERT_NE(m.get(), nullptr) << n;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(global ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS)) << n;
    EXPECT_EQ(WaitForSingleObject(m, 0), static_cast<DWORD>(global ? WAIT_TIMEOUT : WAIT_OBJECT_0)) << n;
    if (!global) ReleaseMutex(m);
    EXPECT_EQ(holder->Finish(), 0);
    if (global) {
      EXPECT_EQ(WaitForSingleObject(m, 5000), WAIT_OBJECT_0) << "released by its holder";
      ReleaseMutex(m);
    }
  }
}

// A folder given a group keeps the objects to that group.
TEST_F(MachineWide, AGroupFolderKeepsTheObjectsToItsGroup) {
  if (std::string why = SecondUser::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  const std::string folder = SecondUser::SharedFolder("group");
  ASSERT_EQ(chown(folder.c_str(), 0, SecondUser::kGid), 0);
  ASSERT_EQ(chmod(folder.c_str(), 02770), 0);
  setenv("W32_MACHINE_DIR", folder.c_str(), 1);
  const std::string name = "Global\\" + UniqueName("group");
  ScopedHandle m(CreateMutexA(nullptr, FALSE, name.c_str()));
  ASSERT_NE(m.get(), nullptr);
  struct stat st;
  ASSERT_EQ(stat(w32::SharedSegment::HostPathFor(w32::Utf8ToWide(name)).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  EXPECT_EQ(st.st_gid, SecondUser::kGid);
  auto member = Peer(SecondUser::As(), {MUTEX_HOLDER, name, "open"});
  EXPECT_EQ(member->ReadLine(), "held") << "a member of the group opens it";
  EXPECT_EQ(member->Finish(), 0);
  RunAs stranger = SecondUser::As();
  stranger.uid = kThirdUid;
  stranger.gid = kThirdUid;
  auto outsider = Peer(stranger, {MUTEX_HOLDER, name, "open"});
  EXPECT_EQ(outsider->ReadLine(), "error " + std::to_string(ERROR_ACCESS_DENIED));
  EXPECT_EQ(outsider->Finish(), 3);
}

// A user whose holders all died leaves its host file behind in the sticky
// folder, where another user cannot remove it: the next open by anyone
// starts the object again, with nothing of the dead one's content.
TEST_F(MachineWide, AnObjectWhoseHoldersDiedStartsAgainForTheNextUser) {
  if (std::string why = SecondUser::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  UseSharedMachineFolder();
  const std::string name = "Global\\" + UniqueName("stale");
  auto maker = Peer(SecondUser::As(), {SHARED_OBJECT_PEER, "make", name, "7"});
  ASSERT_EQ(maker->ReadLine(), "done");
  auto same = Peer(SecondUser::As(), {SHARED_OBJECT_PEER, "peek", name});
  EXPECT_EQ(same->ReadLine(), "byte 7") << "while its maker lives, the object stands";
  same->Finish();
  maker->Kill();
  RunAs stranger = SecondUser::As();
  stranger.uid = kThirdUid;
  stranger.gid = kThirdUid;
  auto next = Peer(stranger, {SHARED_OBJECT_PEER, "peek", name});
  EXPECT_EQ(next->ReadLine(), "byte 0");
  EXPECT_EQ(next->Finish(), 0);
  struct stat st;
  ASSERT_EQ(stat(w32::SharedSegment::HostPathFor(w32::Utf8ToWide(name)).c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, SecondUser::kUid) << "started again in place, in the first user's file";
}

}  // namespace
