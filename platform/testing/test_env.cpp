/*
 * Answers path questions from the environment afresh on every call, so a variable set later still
 * counts.
 */
#include <ck_test/test_env.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace ck_test {

namespace {
std::string EnvOr(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  // A variable set to an empty value counts as unset.
  return v && *v ? v : fallback;
}
}  // namespace

std::string BinDir() { return EnvOr("CK_BIN_DIR", "build/bin"); }
std::string SourceDir() { return EnvOr("CK_SOURCE_DIR", "."); }
std::string RootDir() { return EnvOr("W32_ROOT", "/tmp"); }

std::string MakeTempDir(const std::string& tag) {
  std::string pattern = RootDir() + "/" + tag + "XXXXXX";
  std::string buf(pattern);
  // mkdtemp replaces the X's in buf itself; a failure gives an empty string.
  if (!mkdtemp(buf.data())) return {};
  return buf;
}

Library::Library(const std::string& path, int flags) {
  handle_ = dlopen(path.c_str(), flags);
  // dlerror's text is copied at once, since a later dl call may overwrite it.
  if (!handle_) error_ = dlerror();
}

Library::~Library() {
  if (handle_) dlclose(handle_);
}

void* Library::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace ck_test
