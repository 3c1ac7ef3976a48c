/*
 * Runs the Windows module calls against real shared libraries and compares the results with what
 * dlopen reports. A typical test loads w32modtest.dll by its full Windows path, looks up exports
 * through the handle, and frees the handle as often as it was loaded. That balance matters because
 * the load counts belong to the process: a reference left over would upset the test that checks
 * when the library is unmapped. Checks of an error code first plant a junk last error.
 */
#include <w32/error.h>
#include <w32/fs.h>
#include <w32/handle.h>
#include <w32/module.h>
#include <w32/path.h>
#include <w32/unicode.h>

#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Planted before a call that must fail, so that a following GetLastError check passes only if the
// call itself set the code.
constexpr DWORD kJunk = 0xdeadbeef;
const std::string kHostDir = W32_TEST_MODULE_DIR;

std::string WinDir() { return w32::ToWindowsPathUtf8(kHostDir); }
// The file on disk is libw32modtest.so, so a load by this path goes through the mapping of names
// too.
std::string TestLib() { return WinDir() + "\\w32modtest.dll"; }

bool IsLoaded(const std::string& hostFile) {
  // With RTLD_NOLOAD, dlopen loads nothing, but on a resident library it still adds a reference.
  // Without the dlclose the probe itself would keep the library mapped.
  void* h = dlopen(hostFile.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

template <class Fn>
Fn Proc(HMODULE m, const char* name) {
  return reinterpret_cast<Fn>(GetProcAddress(m, name));
}

class Loader : public ::testing::Test {
 protected:
  // One test sets this variable, and the environment may bring it along; bare names would then
  // resolve where a test expects them to fail.
  void SetUp() override { unsetenv("W32_DLL_PATH"); }
};

TEST_F(Loader, FullWindowsPathMapsToTheHostLibrary) {
  HMODULE m = LoadLibraryA(TestLib().c_str());
  ASSERT_NE(m, nullptr) << w32::LastLoaderMessage();
  // The handle must lie below 16777216, which a raw library address normally would not.
  EXPECT_LT(reinterpret_cast<uintptr_t>(m), 1u << 24);  // a small number
  auto value = Proc<int (*)()>(m, "ModTestValue");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value(), 42);
  auto* data = reinterpret_cast<int*>(GetProcAddress(m, "ModTestData"));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(*data, 5);
  // Loading again gives the same handle.
  std::wstring wide = w32::Utf8ToWide(TestLib());
  // The wide call adds a second reference to the same module, hence the two FreeLibrary calls
  // below.
  EXPECT_EQ(LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH), m);
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_TRUE(FreeLibrary(m));
}

TEST_F(Loader, BareNamesUseTheSearchFoldersNeverTheCurrentFolder) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The library now lies in the current folder, so the failure that follows shows that this folder
  // is not searched.
  ASSERT_EQ(chdir(kHostDir.c_str()), 0);
  SetLastError(kJunk);
  EXPECT_EQ(LoadLibraryA("w32modtest.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  ASSERT_EQ(chdir(cwd), 0);

  // The first folder does not exist, so the search has to go on to the second.
  setenv("W32_DLL_PATH", ("/nonexistent:" + kHostDir).c_str(), 1);
  for (const char* name : {"w32modtest.dll", "W32MODTEST.DLL", "w32modtest", "libw32modtest.so"}) {
    HMODULE m = LoadLibraryA(name);
    EXPECT_NE(m, nullptr) << name;
    if (m) FreeLibrary(m);
  }
}

TEST_F(Loader, LibraryFindsItsSiblingInItsOwnFolder) {
  HMODULE m = LoadLibraryA(TestLib().c_str());
  ASSERT_NE(m, nullptr);
  auto loadSibling = Proc<HMODULE (*)(const char*)>(m, "ModTestLoadSibling");
  ASSERT_NE(loadSibling, nullptr);
  HMODULE sib = loadSibling("w32modsib.dll");
  ASSERT_NE(sib, nullptr) << w32::LastLoaderMessage();
  EXPECT_EQ(Proc<int (*)()>(sib, "SibValue")(), 9);
  auto byPointer = Proc<HMODULE (*)(const char*)>(m, "ModTestLoadSiblingByPointer");
  ASSERT_NE(byPointer, nullptr);
  // A second reference to the sibling, given back separately below.
  EXPECT_EQ(byPointer("w32modsib.dll"), sib);
  // The other reference keeps the sibling loaded, so the next check shows that even a resident
  // module is not found by its bare name from here.
  FreeLibrary(sib);
  // The test program itself does not see that folder.
  EXPECT_EQ(::LoadLibraryA("w32modsib.dll"), nullptr);
  FreeLibrary(sib);
  FreeLibrary(m);
}

TEST_F(Loader, DecoratedNamesAndOrdinals) {
  HMODULE m = LoadLibraryA(TestLib().c_str());
  ASSERT_NE(m, nullptr);
  FARPROC plain = GetProcAddress(m, "ModTestValue");
  // A suffix of @ and digits is dropped whatever the number; "@x" is no such suffix, so that
  // lookup fails.
  EXPECT_EQ(GetProcAddress(m, "ModTestValue@0"), plain);
  EXPECT_EQ(GetProcAddress(m, "ModTestValue@12"), plain);
  SetLastError(kJunk);
  EXPECT_EQ(GetProcAddress(m, "ModTestValue@x"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  // The library's ordinal table lists 1 as ModTestValue and 7 as ModTestOther. It has no 2, so
  // that lookup fails below.
  EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCEA(1)), plain);
  EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCEA(7)), GetProcAddress(m, "ModTestOther"));
  SetLastError(kJunk);
  EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCEA(2)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  // Symbols of its dependencies are not its own.
  EXPECT_EQ(GetProcAddress(m, "CloseHandle"), nullptr);
  EXPECT_EQ(GetProcAddress(m, "malloc"), nullptr);
  FreeLibrary(m);
}

TEST_F(Loader, SystemLibrariesAreTheLayer) {
  HMODULE k32 = LoadLibraryA("kernel32.dll");
  ASSERT_NE(k32, nullptr);
  for (const char* name : {"KERNEL32.DLL", "advapi32.dll", "user32", "C:\\Windows\\System32\\shell32.dll"})
    EXPECT_EQ(LoadLibraryA(name), k32) << name;
  EXPECT_EQ(GetModuleHandleW(L"Kernel32.dll"), k32);
  // The lookup must give the very function this program is linked to, not a second copy.
  EXPECT_EQ(GetProcAddress(k32, "CloseHandle"), reinterpret_cast<FARPROC>(&CloseHandle));
  EXPECT_EQ(GetProcAddress(k32, "malloc"), nullptr);
  EXPECT_TRUE(FreeLibrary(k32));
  EXPECT_EQ(GetProcAddress(k32, "GetLastError"), reinterpret_cast<FARPROC>(&GetLastError));
}

TEST_F(Loader, FreeLibraryCountsLoadsAndUnloads) {
  std::string host = kHostDir + "/libw32modtest.so";
  ASSERT_FALSE(IsLoaded(host));
  HMODULE a = LoadLibraryA(TestLib().c_str());
  HMODULE b = LoadLibraryA(TestLib().c_str());
  ASSERT_EQ(a, b);
  // GetModuleHandleA adds no reference. If it did, the library would still be mapped after the
  // second FreeLibrary.
  EXPECT_EQ(GetModuleHandleA("w32modtest.dll"), a);
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_TRUE(IsLoaded(host));
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_FALSE(IsLoaded(host));
  SetLastError(kJunk);
  EXPECT_EQ(GetModuleHandleA("w32modtest.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // The last reference is gone, so the old handle is refused.
  EXPECT_FALSE(FreeLibrary(a));
}

TEST_F(Loader, ModuleFileNamesAreWindowsForm) {
  HMODULE m = LoadLibraryA(TestLib().c_str());
  ASSERT_NE(m, nullptr);
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(m, path, MAX_PATH);
  EXPECT_EQ(std::string(path, n), TestLib());
  wchar_t wide[MAX_PATH];
  auto ownPath = Proc<DWORD (*)(wchar_t*, DWORD)>(m, "ModTestOwnPath");
  ASSERT_GT(ownPath(wide, MAX_PATH), 0u);
  EXPECT_EQ(w32::WideToUtf8(wide), TestLib());
  HMODULE byAddress = nullptr;
  // With the address flag the second argument is a code address, not a name. The other flag leaves
  // the count alone, so the one FreeLibrary at the end is enough.
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(ownPath), &byAddress));
  EXPECT_EQ(byAddress, m);
  // A buffer too small holds the cut, terminated name.
  char small[6];
  SetLastError(kJunk);
  // The result is the full buffer size, 6, while the buffer holds five characters and the
  // terminator.
  EXPECT_EQ(GetModuleFileNameA(m, small, 6), 6u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::string(small), TestLib().substr(0, 5));
  // The main program.
  n = GetModuleFileNameW(nullptr, wide, MAX_PATH);
  std::wstring exe(wide, n);
  EXPECT_EQ(exe.substr(0, 3), L"Z:\\");
  EXPECT_EQ(exe.substr(exe.rfind(L'\\') + 1), L"w32_module_tests");
  // IsLoaded is code of this program, so its address must lead to the main program's handle.
  EXPECT_EQ(GetModuleHandleW(nullptr), w32::ModuleFromAddress(reinterpret_cast<const void*>(&IsLoaded)));
  // The layer itself reads as w32.dll beside the deliverables.
  n = GetModuleFileNameA(GetModuleHandleA("kernel32.dll"), path, MAX_PATH);
  // CK_BIN_DIR must be set, since a std::string cannot be built from the null that getenv gives
  // otherwise.
  EXPECT_EQ(std::string(path, n), w32::ToWindowsPathUtf8(std::string(std::getenv("CK_BIN_DIR"))) + "\\w32.dll");
  FreeLibrary(m);
}

// A library loaded and unloaded with plain dlopen and dlclose leaves the
// loader's record behind; a copy loaded from another folder afterwards often
// gets the freed link_map's address, and must still read its own path.
TEST_F(Loader, ACopyLoadedAfterAnUnloadedLibraryReadsItsOwnPath) {
  const std::string root = ck_test::MakeTempDir("copies");
  for (int round = 0; round < 4; ++round) {
    // Folders of one name length, so that the link maps are alike in size.
    const std::string folder = root + "/copy" + std::to_string(round);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string file = folder + "/libw32modtest.so";
    {
      std::ifstream in(kHostDir + "/libw32modtest.so", std::ios::binary);
      // The output stream is a temporary that closes at the end of this statement, so the copy is
      // written out before dlopen maps it.
      std::ofstream(file, std::ios::binary) << in.rdbuf();
    }
    void* dl = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(dl, nullptr) << dlerror();
    auto ownPath = reinterpret_cast<DWORD (*)(wchar_t*, DWORD)>(dlsym(dl, "ModTestOwnPath"));
    wchar_t wide[MAX_PATH];
    ASSERT_GT(ownPath(wide, MAX_PATH), 0u);
    // A stale record would show here as the folder of an earlier round, such as copy0 in round 1.
    EXPECT_EQ(w32::WideToUtf8(wide), w32::ToWindowsPathUtf8(folder) + "\\w32modtest.dll") << "round " << round;
    dlclose(dl);
  }
}

TEST_F(Loader, MissingAndBrokenModules) {
  SetLastError(kJunk);
  EXPECT_EQ(LoadLibraryA("C:\\nowhere\\none.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  CreateDirectoryA("C:\\broken", nullptr);
  // The file exists under the host name that junk.dll maps to, so the load gets past the search
  // and fails on the content, with a different error than a missing file.
  std::ofstream(w32::ToHostPath(std::string_view("C:\\broken\\libjunk.so"))) << "not a library";
  SetLastError(kJunk);
  EXPECT_EQ(LoadLibraryA("C:\\broken\\junk.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
  EXPECT_FALSE(w32::LastLoaderMessage().empty());
}

}  // namespace
