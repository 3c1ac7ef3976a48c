// Helpers of the zip tests: files, outside tools, and a context per test.
#pragma once

#include <ck_test/test_env.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/ca_stream.h"
#include "base/cca_context.h"
#include "base/cca_zip_module.h"

namespace ziptest {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs a Python script (zipfile is the reference writer); true on success.
inline bool Python(const std::string& dir, const std::string& script) {
  WriteFile(dir + "/make.py", script);
  return std::system(("cd '" + dir + "' && python3 make.py >/dev/null 2>&1").c_str()) == 0;
}

inline int Run(const std::string& command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()); }

// The bytes of an entry's uncompressed data, or "<null>".
inline std::string Contents(ICA_ZipEntry* entry) {
  if (!entry) return "<no entry>";
  std::unique_ptr<ICA_StreamReader> r(entry->GetReadStream());
  if (!r) return "<null>";
  std::string out(static_cast<size_t>(r->GetSize()), '\0');
  if (!out.empty() && !r->ReadBlock(&out[0], r->GetSize())) return "<unreadable>";
  return out;
}

// Entry names in iteration order (null slots skipped).
inline std::vector<std::string> Names(ICA_Zip* zip) {
  std::vector<std::string> names;
  CA_POSITION pos = zip->GetFirstPosition();
  while (pos) {
    CCA_String name;
    ICA_ZipEntry* entry = nullptr;
    zip->GetNextEntry(pos, name, entry);
    if (entry) names.emplace_back(name.GetCStr());
  }
  return names;
}

class ZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CCA_Context::Create();
    module_ = CCA_Context::Get()->GetZipModule();
    dir_ = ck_test::MakeTempDir("zip");
    ASSERT_FALSE(dir_.empty()) << "no scratch folder under W32_ROOT";
  }
  void TearDown() override {
    parsers_.clear();
    readers_.clear();
    CCA_Context::Destroy();
  }

  // Parses a file; the reader and parser live as long as the test.
  ICA_Zip* Open(const std::string& path, int* rc = nullptr) {
    readers_.emplace_back(CA_CreateFileStreamReaderA(path.c_str()));
    parsers_.emplace_back(module_->CreateZipParser());
    int result = readers_.back() ? parsers_.back()->Parse(readers_.back().get()) : -1;
    if (rc) *rc = result;
    return result == 0 ? parsers_.back()->GetZip() : nullptr;
  }

  // Writes the zip to a file through the creator; true on success.
  bool Save(ICA_Zip* zip, const std::string& path) {
    std::unique_ptr<ICA_StreamWriter> w(CA_CreateFileStreamWriterA(path.c_str()));
    if (!w) return false;
    std::unique_ptr<ICA_ZipCreator> creator(module_->CreateZipCreator(w.get()));
    bool wrote = creator->WriteZip(zip);
    return creator->Finish() && wrote;
  }

  ICA_ZipEntry* NewEntry(const char* name, const std::string& data, int method) {
    ICA_ZipEntry* e = module_->CreateZipEntry();
    e->SetCompressMethod(method);
    e->SetName(name);
    std::unique_ptr<ICA_StreamReader> r(CA_CreateMemoryStreamReader(
        reinterpret_cast<const uint8_t*>(data.data()), static_cast<int>(data.size()), false));
    e->SetData(r.get());
    return e;
  }

  CCA_ZipModule* module_ = nullptr;
  std::string dir_;
  // Parsers before readers in destruction order: zips read from readers.
  std::vector<std::unique_ptr<ICA_StreamReader>> readers_;
  std::vector<std::unique_ptr<ICA_ZipParser>> parsers_;
};

}  // namespace ziptest
