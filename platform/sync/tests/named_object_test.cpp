/*
 * Checks how events, mutexes and semaphores behave when they are created and opened by name. A
 * table gives the same create and open calls for each kind, and the first tests run over it; the
 * later ones cover shared state, the rules for names and their text encoding. Two handles are
 * compared through LookupHandle, since handles to one object differ in value. An object lasts only
 * as long as some handle to it, so the scope of each ScopedHandle decides when a name is free
 * again.
 */
#include "sync_test_util.h"

#include <w32/error.h>
#include <w32/sync.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using synctest::ScopedHandle;

// The three kinds of named object, created and opened by name.
struct Kind {
  // Used both in failure messages and to build a separate name for each kind.
  const char* what;
  std::function<HANDLE(const wchar_t*)> create;
  std::function<HANDLE(const wchar_t*)> open;
};

// All kinds start unsignalled or unowned as far as their arguments go: a manual-reset event not
// set, a mutex without initial owner, a semaphore at 0 of 5. A kind added here is picked up by the
// tests that loop over the table.
const Kind kKinds[] = {
    {"event", [](const wchar_t* n) { return CreateEventW(nullptr, TRUE, FALSE, n); },
     [](const wchar_t* n) { return OpenEventW(EVENT_ALL_ACCESS, FALSE, n); }},
    {"mutex", [](const wchar_t* n) { return CreateMutexW(nullptr, FALSE, n); },
     [](const wchar_t* n) { return OpenMutexW(MUTEX_ALL_ACCESS, FALSE, n); }},
    {"semaphore", [](const wchar_t* n) { return CreateSemaphoreW(nullptr, 0, 5, n); },
     [](const wchar_t* n) { return OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, n); }},
};

TEST(NamedObjects, ASecondCreateGivesTheSameObjectWithAlreadyExists) {
  for (const Kind& k : kKinds) {
    // The kind is part of the name because all kinds share one set of names. Widening char by char
    // is enough for these ASCII words.
    std::wstring name = L"named-" + std::wstring(k.what, k.what + strlen(k.what));
    // A successful create must itself set the last error to ERROR_SUCCESS. Presetting a nonzero
    // value shows that it does; a preset of 0 would pass even if the call left it alone.
    SetLastError(0xdeadbeef);
    ScopedHandle first(k.create(name.c_str()));
    ASSERT_NE(first.get(), nullptr) << k.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << k.what;
    SetLastError(0xdeadbeef);
    ScopedHandle second(k.create(name.c_str()));
    ASSERT_NE(second.get(), nullptr) << k.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << k.what;
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(w32::LookupHandle(first), w32::LookupHandle(second)) << k.what;
    ScopedHandle opened(k.open(name.c_str()));
    EXPECT_EQ(w32::LookupHandle(first), w32::LookupHandle(opened)) << k.what;
  }
}

// Tries the six ordered pairs of different kinds. Both create and open must report
// ERROR_INVALID_HANDLE, which tells a name of the wrong kind from a missing one. The holder's
// handle closes at the end of each outer round, so "taken" is free for the next kind.
TEST(NamedObjects, ANameHeldByAnotherKindIsRefused) {
  for (const Kind& holder : kKinds) {
    ScopedHandle held(holder.create(L"taken"));
    for (const Kind& k : kKinds) {
      if (&k == &holder) continue;
      SetLastError(0);
      EXPECT_EQ(k.create(L"taken"), nullptr) << holder.what << " then " << k.what;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
      SetLastError(0);
      EXPECT_EQ(k.open(L"taken"), nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
  }
}

TEST(NamedObjects, OpenFailsForAMissingNameAndOnceTheLastHandleIsClosed) {
  for (const Kind& k : kKinds) {
    SetLastError(0);
    EXPECT_EQ(k.open(L"never-made"), nullptr) << k.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    SetLastError(0);
    // Create takes a null name as an unnamed object, but open has nothing to look for and refuses
    // it.
    EXPECT_EQ(k.open(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // A bare handle, so that it can be closed in the middle of the test as the only one.
    HANDLE h = k.create(L"short-lived");
    ASSERT_NE(h, nullptr);
    CloseHandle(h);
    SetLastError(0);
    EXPECT_EQ(k.open(L"short-lived"), nullptr) << k.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    SetLastError(0xdeadbeef);
    // ERROR_SUCCESS rather than ERROR_ALREADY_EXISTS shows that the name starts a new object after
    // the last close.
    ScopedHandle again(k.create(L"short-lived"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  }
}

// The event is created through the ANSI call and opened through the wide one, so the set through b
// also shows that both spellings reach one object.
TEST(NamedObjects, StateIsSharedThroughTheName) {
  ScopedHandle a(CreateEventA(nullptr, TRUE, FALSE, "shared-state"));
  ScopedHandle b(OpenEventW(EVENT_ALL_ACCESS, FALSE, L"shared-state"));
  SetEvent(b);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
  // The creation arguments of a second create are ignored.
  ScopedHandle c(CreateEventW(nullptr, FALSE, FALSE, L"shared-state"));
  // The create for c asked for auto-reset. Had that been honoured, this first wait would have
  // cleared the event and the second would time out.
  EXPECT_EQ(WaitForSingleObject(c, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(c, 0), WAIT_OBJECT_0);  // still manual-reset
}

// Each create is judged by its last error: ERROR_SUCCESS means a new object, ERROR_ALREADY_EXISTS
// means the name led to the first one.
TEST(NamedObjects, NamesFollowWindowsRules) {
  ScopedHandle plain(CreateMutexW(nullptr, FALSE, L"Rules"));
  // Case matters.
  SetLastError(0xdeadbeef);
  ScopedHandle other(CreateMutexW(nullptr, FALSE, L"rules"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  // "Local\" is the bare name; "Global\" is a name of its own.
  SetLastError(0);
  ScopedHandle local(CreateMutexW(nullptr, FALSE, L"Local\\Rules"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  SetLastError(0xdeadbeef);
  ScopedHandle global(CreateMutexW(nullptr, FALSE, L"Global\\Rules"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  // An empty name is no name: two creates give two objects.
  ScopedHandle e1(CreateEventW(nullptr, TRUE, FALSE, L"")), e2(CreateEventW(nullptr, TRUE, FALSE, L""));
  EXPECT_NE(w32::LookupHandle(e1), w32::LookupHandle(e2));
  // Too long a name is refused.
  std::wstring longName(MAX_PATH + 1, L'x');
  SetLastError(0);
  // The name is one character longer than MAX_PATH.
  EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, longName.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

TEST(NamedObjects, AnsiNamesAreGbkText) {
  // "中文" in GBK.
  ScopedHandle a(CreateSemaphoreA(nullptr, 1, 1, "\xD6\xD0\xCE\xC4"));
  // The wide name is U+4E2D U+6587, the same two characters as the four GBK bytes above, so this
  // create must find the existing semaphore.
  SetLastError(0);
  ScopedHandle w(CreateSemaphoreW(nullptr, 1, 1, L"\u4E2D\u6587"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  ScopedHandle opened(OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "\xD6\xD0\xCE\xC4"));
  EXPECT_EQ(w32::LookupHandle(a), w32::LookupHandle(opened));
  // Bytes that are not GBK still name one object each.
  ScopedHandle odd1(CreateMutexA(nullptr, FALSE, "x\xFF")), odd2(CreateMutexA(nullptr, FALSE, "x\x80"));
  // If bytes that cannot be converted all became one replacement character, the two names would
  // merge into one object.
  EXPECT_NE(w32::LookupHandle(odd1), w32::LookupHandle(odd2));
}

// The second create asks for ownership, but the mutex exists already and the request is ignored. A
// caller that sees ERROR_ALREADY_EXISTS must wait for the mutex before it may release it.
TEST(NamedObjects, CreateWithInitialOwnerOwnsOnlyANewMutex) {
  ScopedHandle first(CreateMutexW(nullptr, FALSE, L"owner-test"));
  ScopedHandle second(CreateMutexW(nullptr, TRUE, L"owner-test"));
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(second));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
}

}  // namespace
