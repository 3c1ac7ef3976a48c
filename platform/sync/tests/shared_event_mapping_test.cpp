// Named events and page-file mappings shared between processes.
#include <ck_test/child_process.h>
#include "sync_test_util.h"

#include <w32/error.h>
#include <w32/file_mapping.h>
#include <w32/sync.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

using ck_test::ChildProcess;
using synctest::ScopedHandle;

using synctest::UniqueName;

// Runs the peer program with the given arguments and hands back what Finish returns, which the
// tests compare with 0.
int RunPeer(const std::vector<std::string>& args) {
  std::vector<std::string> argv{SHARED_OBJECT_PEER};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess child(argv);
  return child.Finish();
}

// The peer has finished before this process waits, so the set must be kept in the event and not in
// the process that made it. The handle held here keeps the object alive meanwhile. An auto-reset
// event gives the set to one wait; a manual-reset one stays set until ResetEvent.
TEST(SharedEvent, ASetWithNoWaiterStaysUntilAWaitTakesIt) {
  std::string name = UniqueName("stay");
  ScopedHandle e(CreateEventA(nullptr, FALSE, FALSE, name.c_str()));
  ASSERT_NE(e.get(), nullptr);
  EXPECT_EQ(RunPeer({"set", name}), 0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT) << "auto-reset";
  ScopedHandle manual(CreateEventA(nullptr, TRUE, FALSE, (name + "m").c_str()));
  EXPECT_EQ(RunPeer({"set", name + "m"}), 0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  ResetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
}

TEST(SharedEvent, OneSetReleasesOneWaiterOfAnotherProcess) {
  std::string name = UniqueName("one");
  ScopedHandle e(CreateEventA(nullptr, FALSE, FALSE, name.c_str()));
  ChildProcess a({SHARED_OBJECT_PEER, "wait", name}), b({SHARED_OBJECT_PEER, "wait", name});
  ASSERT_EQ(a.ReadLine(), "ready");
  ASSERT_EQ(b.ReadLine(), "ready");
  // Leaves both peers time to get from saying "ready" into their waits.
  Sleep(50);
  SetEvent(e);
  // An auto-reset event can hold only one set. If the second came before the first was taken, the
  // two would merge and one peer would sleep on, so the pause separates them.
  Sleep(300);
  // Exactly one woke; the second set releases the other.
  SetEvent(e);
  // Either peer may wake first; each has its own output, so reading a before b is fine.
  EXPECT_EQ(a.ReadLine(), "woke");
  EXPECT_EQ(b.ReadLine(), "woke");
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT) << "both sets were taken, none left over";
}

// Waits on an unnamed event and a named one in a single call, so a set made by another process
// must end a wait that also covers an object of this process alone.
TEST(SharedEvent, MixedWaitsSeeSetsFromAnotherProcess) {
  std::string name = UniqueName("mixed");
  ScopedHandle shared(CreateEventA(nullptr, FALSE, FALSE, name.c_str()));
  ScopedHandle local(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE both[2] = {local, shared};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 20), WAIT_TIMEOUT);
  // RunPeer blocks until the peer is done, so it runs on its own thread while this one waits. A
  // set that arrives before the wait is kept and still counts.
  std::thread setter([&] { RunPeer({"set", name}); });
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 5000), WAIT_OBJECT_0 + 1);
  setter.join();
  SetEvent(local);
  // The wait before took the shared event's only set, so index 0 can come only from the local
  // event.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);
}

TEST(FileMapping, NamedMappingsAreSharedAndZeroedAtCreation) {
  std::string name = UniqueName("map");
  ScopedHandle m(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 256, name.c_str()));
  ASSERT_NE(m.get(), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  auto* view = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 256));
  ASSERT_NE(view, nullptr);
  // A new mapping must read as zero in all of its 256 bytes.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(view[i], 0);
  ScopedHandle again(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 256, name.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

  ChildProcess peer({SHARED_OBJECT_PEER, "poke", name, "2"});
  // The peer's "done" must arrive before the view is read, or the byte might not be written yet.
  ASSERT_EQ(peer.ReadLine(), "done");
  // The view was mapped before the peer wrote, so seeing 2 shows that both processes use the same
  // memory.
  EXPECT_EQ(view[0], 2);
  EXPECT_EQ(peer.Finish(), 0);
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_FALSE(UnmapViewOfFile(view));
  // Offset 256 is the very end of the mapping, so there is nothing left to map.
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 256, 0), nullptr);
}

TEST(FileMapping, RefusedRequests) {
  SetLastError(0);
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, UniqueName("none").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // With no file behind the mapping there is nothing to take a size from, so a size of 0 is
  // refused.
  EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, "zero"), nullptr);
  std::string name = UniqueName("kind");
  ScopedHandle mutex(CreateMutexA(nullptr, FALSE, name.c_str()));
  // Mappings share their names with the sync objects, so a name held by a mutex is refused.
  EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, name.c_str()), nullptr);
  ScopedHandle local(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, nullptr));
  ASSERT_NE(local.get(), nullptr);
  // A length of 0 asks for everything from the offset to the end of the mapping.
  void* view = MapViewOfFile(local, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(UnmapViewOfFile(view));
}

}  // namespace
