// Helpers of the package tests: zips built in memory or by Python, files in
// a scratch folder.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/ca_charset.h"
#include "base/ca_stream.h"
#include "base/cca_context.h"
#include "base/cca_zip_module.h"
#include "ofd/cofd_package.h"
#include "ofd_test_util.h"
#include "../../base/tests/zip_test_util.h"

namespace ofdtest {

using Files = std::vector<std::pair<std::string, std::string>>;

using ziptest::ReadFile;
using ziptest::WriteFile;

// A zip archive holding the files, deflated, in memory.
inline std::string MakeZip(const Files& files) {
  // Needs the live CCA_Context that OfdTest::SetUp creates, so call it from inside a running test.
  CCA_ZipModule* zips = CCA_Context::Get()->GetZipModule();
  std::unique_ptr<ICA_Zip> zip(zips->CreateZip());
  for (const auto& f : files) {
    ICA_ZipEntry* entry = zips->CreateZipEntry();
    entry->SetName(f.first.c_str());
    entry->SetCompressMethod(1);
    // The last argument is false because the bytes stay in the caller's files; MemoryReader passes
    // true for a buffer it hands over.
    std::unique_ptr<ICA_StreamReader> r(CA_CreateMemoryStreamReader(
        reinterpret_cast<const uint8_t*>(f.second.data()), static_cast<int>(f.second.size()), false));
    entry->SetData(r.get());
    zip->AddEntry(f.first.c_str(), entry);
  }
  std::unique_ptr<ICA_StreamWriter> w(CA_CreateMemoryStreamWriter());
  std::unique_ptr<ICA_ZipCreator> creator(zips->CreateZipCreator(w.get()));
  creator->WriteZip(zip.get());
  creator->Finish();
  // Read after Finish, and copied with the explicit size, since zip data holds zero bytes that
  // would cut a C string short.
  return std::string(reinterpret_cast<const char*>(w->GetBuffer()), static_cast<size_t>(w->GetSize()));
}

// A reader owning a copy of the bytes.
inline ICA_StreamReader* MemoryReader(const std::string& bytes) {
  // Empty input still asks for one byte, so the allocation is never of size zero, while the reader
  // is told the true length, 0.
  auto* copy = static_cast<uint8_t*>(CA_Alloc(bytes.size() ? bytes.size() : 1));
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  return CA_CreateMemoryStreamReader(copy, static_cast<int>(bytes.size()), true);
}

// Stops at the first zero byte of the input, because the conversion is given only the C string.
inline std::u16string U16(const std::string& utf8) {
  CCA_WString w = CA_UTF8ToWide(utf8.c_str());
  return std::u16string(w.GetCStr(), static_cast<size_t>(w.GetLength()));
}

// The text of a package file, or "<missing>".
inline std::string FileText(COFD_Package& package, const char* path) {
  std::unique_ptr<ICA_StreamReader> r(package.OpenFile(path));
  if (!r) return "<missing>";
  std::string out(static_cast<size_t>(r->GetSize()), '\0');
  // An empty file skips the read and gives "", which keeps it apart from a missing one and from
  // one whose read fails.
  if (!out.empty() && !r->ReadBlock(&out[0], r->GetSize())) return "<unreadable>";
  return out;
}

// docBodies goes in unescaped, so it must be well-formed XML, normally one or more DocBody
// results.
inline std::string OfdXml(const std::string& docBodies) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ofd:OFD xmlns:ofd=\"") + kNs +
         "\" DocType=\"OFD\" Version=\"1.0\">" + docBodies + "</ofd:OFD>";
}

// extra is placed before DocRoot, also as raw XML.
inline std::string DocBody(const std::string& docRoot, const std::string& extra = "") {
  return "<ofd:DocBody>" + extra + "<ofd:DocRoot>" + docRoot + "</ofd:DocRoot></ofd:DocBody>";
}

inline std::string DocumentXml(const std::string& content) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ofd:Document xmlns:ofd=\"") + kNs + "\">" +
         content + "</ofd:Document>";
}

// Runs a Python script in dir; true on success.
inline bool Python(const std::string& dir, const std::string& script) {
  // Each call overwrites script.py in dir. The script runs with dir as its working folder, so it
  // can use bare file names.
  WriteFile(dir + "/script.py", script);
  // The quotes let dir hold spaces but not a single quote. A failing cd also counts as failure.
  return std::system(("cd '" + dir + "' && /usr/bin/python3 script.py >/dev/null 2>&1").c_str()) == 0;
}

// Gives each test its own context and scratch folder; files are named relative to that folder
// through Path, WPath and Put.
class PackageTest : public OfdTest {
 protected:
  void SetUp() override {
    OfdTest::SetUp();
    dir_ = ck_test::MakeTempDir("ofd");
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::u16string WPath(const std::string& name) const { return U16(Path(name)); }
  // Writes the zip of files to name and returns its path.
  std::string Put(const std::string& name, const Files& files) {
    WriteFile(Path(name), MakeZip(files));
    return Path(name);
  }
  std::string dir_;
};

}  // namespace ofdtest
