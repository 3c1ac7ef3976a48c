// Where a test finds the built deliverables, the source tree and its own
// scratch folder, and a small RAII wrapper for loading a library as a real
// caller does.
#pragma once

#include <dlfcn.h>

#include <string>

namespace ck_test {

// build/bin, where deliverables are written.
std::string BinDir();
// The source tree (for testdata/ and scripts/).
std::string SourceDir();
// The fresh W32_ROOT of this test run; removed at exit.
std::string RootDir();
// A new empty folder under RootDir() for one test.
std::string MakeTempDir(const std::string& tag = "t");

// A library opened with dlopen for the scope of a test.
class Library {
 public:
  explicit Library(const std::string& path, int flags = RTLD_NOW | RTLD_LOCAL);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool ok() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  void* Symbol(const char* name) const;
  template <class Fn>
  Fn Get(const char* name) const {
    return reinterpret_cast<Fn>(Symbol(name));
  }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace ck_test
