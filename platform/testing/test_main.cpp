// Test main shared by every test program: each run gets a fresh W32_ROOT
// (the folder behind C: and the other drives), with the folder of the
// machine-wide named objects inside it, and China Standard Time, so dated
// file names and local times are the same on every machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

extern const char* const ck_test_env_pairs;

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

// Memory that system libraries keep for the whole process (fontconfig's
// caches) is no leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {
// System libraries that come and go with a library a test loads and
// unloads (FreeImage, SANE) keep memory in their own statics. Once they
// are unmapped LeakSanitizer sees that memory as lost and cannot even name
// its owner; keeping them mapped for the run leaves it reachable, as it is
// in a program that loads them once. The list (CK_KEEP_LOADED, names
// separated by ':') is set only by the test programs that need it.
void KeepLoaded(const char* names) {
  if (!names) return;
  const std::string list = names;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string name = list.substr(start, end - start);
    if (!name.empty()) dlopen(name.c_str(), RTLD_LAZY | RTLD_NODELETE);
    start = end + 1;
  }
}
}  // namespace
#endif

#if defined(__SANITIZE_THREAD__)
// GDAL, which OpenCV's picture codecs load, takes two of its own locks in
// either order while it starts; it is not built for ThreadSanitizer and
// not ours to mend. Qt is not built for it either: the memory its pooled
// painting threads hand between them through its own atomics is seen as
// raced. Only what Qt itself allocates, frees and copies is left out; our
// code's accesses stay checked.
// A robust mutex taken after its holder died (EOWNERDEAD) is marked broken
// by ThreadSanitizer, which then forgets the take and calls the holder's
// release an unlock of an unlocked mutex. The named mutex refuses a release
// by any thread that does not hold it before it unlocks, so a report there
// can only be that one.
extern "C" const char* __tsan_default_suppressions() {
  return "deadlock:libgdal.so\n"
         "mutex:w32::sync::SharedMutexObject::Release\n"
         "called_from_lib:libQt6Core.so\n"
         "called_from_lib:libQt6Gui.so\n";
}
#endif

#ifdef CK_SERIAL_OPENCV
namespace ck_test {
void SerialiseOpenCv();
}
#endif

namespace {
void ApplyEnvPairs(const std::string& pairs) {
  size_t start = 0;
  while (start < pairs.size()) {
    size_t end = pairs.find('\x1f', start);
    if (end == std::string::npos) end = pairs.size();
    std::string kv = pairs.substr(start, end - start);
    size_t eq = kv.find('=');
    if (eq != std::string::npos) setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 1);
    start = end + 1;
  }
}
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
#ifdef CK_SERIAL_OPENCV
  ck_test::SerialiseOpenCv();
#endif
  setenv("TZ", "Asia/Shanghai", 1);
  if (!std::getenv("CK_BIN_DIR")) setenv("CK_BIN_DIR", CK_DEFAULT_BIN_DIR, 1);
  if (!std::getenv("CK_SOURCE_DIR")) setenv("CK_SOURCE_DIR", CK_DEFAULT_SOURCE_DIR, 1);
  ApplyEnvPairs(ck_test_env_pairs);
#if defined(__SANITIZE_ADDRESS__)
  KeepLoaded(std::getenv("CK_KEEP_LOADED"));
#endif
  tzset();

  std::string root;
  const char* keep = std::getenv("CK_KEEP_ROOT");
  if (!std::getenv("W32_ROOT") || !keep) {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/w32rootXXXXXX";
    if (!mkdtemp(pattern.data())) return 2;
    root = pattern;
    setenv("W32_ROOT", root.c_str(), 1);
  }
  // Machine-wide objects ("Global\" names) stay within the run too.
  if (!std::getenv("W32_MACHINE_DIR"))
    setenv("W32_MACHINE_DIR", (std::string(std::getenv("W32_ROOT")) + "/machine").c_str(), 1);
  int rc = RUN_ALL_TESTS();
  if (!root.empty() && !keep) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  return rc;
}
