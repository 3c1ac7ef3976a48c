// Helpers of the converter's export tests: the library opened as a caller
// opens it, a fresh home and temporary folder per test, fixture images made
// by Pillow, and the checks of a written package that do not use our code
// (unzip, xmllint against testdata/ofd/ofd.xsd, the Python structure check).
#pragma once

#include <ck_test/path_exists.h>
#include <ck_test/test_env.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace convert_test {

using ImagetoOfdFn = bool (*)(const char*, const char*, float);

// Exit status and standard output of a shell command.
struct Run {
  int status = -1;
  std::string out;
};

inline Run Shell(const std::string& command) {
  Run run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.out.append(buffer, n);
  run.status = pclose(pipe);
  return run;
}

inline std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// An image of width x height written by Pillow; dpi 0 stores no resolution.
inline bool MakeImage(const std::string& path, int width, int height, int dpi) {
  std::string script = "from PIL import Image\nimport sys\n"
                       "w, h, dpi, p = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]\n"
                       "im = Image.linear_gradient('L').resize((w, h)).convert('RGB')\n"
                       "im.save(p, dpi=(dpi, dpi)) if dpi else im.save(p)\n";
  return Shell("/usr/bin/python3 -c " + Quote(script) + " " + std::to_string(width) + " " + std::to_string(height) + " " +
               std::to_string(dpi) + " " + Quote(path))
             .status == 0;
}

// Width, height and horizontal dpi (rounded) of an image file, by Pillow.
inline std::string ImageFacts(const std::string& path) {
  std::string script = "from PIL import Image\nimport sys\nim = Image.open(sys.argv[1])\n"
                       "print(im.size[0], im.size[1], round(im.info.get('dpi', (0, 0))[0]))\n";
  Run run = Shell("/usr/bin/python3 -c " + Quote(script) + " " + Quote(path));
  return run.status == 0 ? run.out.substr(0, run.out.find('\n')) : "error: " + run.out;
}

inline std::vector<std::string> ZipEntries(const std::string& package) {
  std::vector<std::string> names;
  Run run = Shell("unzip -Z1 " + Quote(package));
  size_t start = 0;
  while (start < run.out.size()) {
    size_t end = run.out.find('\n', start);
    if (end == std::string::npos) end = run.out.size();
    if (end > start) names.push_back(run.out.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

inline std::string ZipEntry(const std::string& package, const std::string& entry) {
  return Shell("unzip -p " + Quote(package) + " " + Quote(entry)).out;
}

// unzip -t, then the structure check with every XML file validated by
// xmllint against the schema; an empty result means both passed.
inline std::string ExternalChecks(const std::string& package) {
  Run zip = Shell("unzip -tq " + Quote(package));
  if (zip.status != 0) return "unzip -t: " + zip.out;
  const std::string data = ck_test::SourceDir() + "/testdata/ofd/";
  Run check = Shell("/usr/bin/python3 " + Quote(data + "check_ofd_package.py") + " " + Quote(package) + " --schema " +
                    Quote(data + "ofd.xsd"));
  return check.status == 0 ? std::string() : "structure: " + check.out;
}

// The library, a fresh HOME and TMPDIR, and a work folder.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = ck_test::MakeTempDir("home");
    tmp_ = ck_test::MakeTempDir("tmp");
    work_ = ck_test::MakeTempDir("work");
    setenv("HOME", home_.c_str(), 1);
    setenv("TMPDIR", tmp_.c_str(), 1);
    library_.reset(new ck_test::Library(ck_test::BinDir() + "/libPemdarConvert.so"));
    ASSERT_TRUE(library_->ok()) << library_->error();
    imageToOfd_ = library_->Get<ImagetoOfdFn>("ImagetoOfd");
    ASSERT_NE(imageToOfd_, nullptr);
  }

  std::string LogText() const { return ReadAll(home_ + "/AppData/pemdar/convert/Record.log"); }
  // Whether the temporary folder holds nothing.
  bool TempEmpty() const { return Shell("ls -A " + Quote(tmp_)).out.empty(); }

  std::string home_, tmp_, work_;
  std::unique_ptr<ck_test::Library> library_;
  ImagetoOfdFn imageToOfd_ = nullptr;
};

}  // namespace convert_test
