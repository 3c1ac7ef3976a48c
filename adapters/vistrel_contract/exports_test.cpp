// Each adapter library exports exactly its interface's functions.
#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

// The names `nm -D --defined-only` lists for a library.
std::set<std::string> DefinedExports(const std::string& path) {
  std::set<std::string> names;
  std::string command = "nm -D --defined-only '" + path + "' 2>/dev/null";
  // A null pipe never reaches pclose, since unique_ptr skips its deleter for null; an opened one
  // is closed on return. A failed popen gives an empty set, which cannot equal the non-empty lists
  // it is compared with.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get())) {
    char address[64], kind[8], name[400];
    // Each width is one less than its array, leaving room for the terminator. Lines without all
    // three fields are passed over.
    if (std::sscanf(line, "%63s %7s %399s", address, kind, name) == 3) names.insert(name);
  }
  return names;
}

TEST(AdapterExports, EachLibraryExportsExactlyItsInterface) {
  const std::set<std::string> camera = {
      "ListDevices",     "GetDeviceName", "GetSupportedFormats", "OpenCamera",        "CloseCamera",
      "GetSize",         "GetWidth",      "GetHeight",           "GetPreviewImage",   "SetColorMode",
      "SetRotate",       "SetPicDeskew",  "SetManualCropRect",   "SaveImage",         "SaveToPDF"};
  const std::set<std::string> idCard = {"OpenDevice", "CloseDevice", "DetectIDCard", "GetIDCardInfo",
                                        "PowerOn",    "PowerOff",    "SendApdu"};
  const struct {
    const char* file;
    const std::set<std::string>* exports;
  } cases[] = {{"camera3/libvistrel.so", &camera}, {"camera4/libvistrel.so", &camera}, {"libNomira.so", &idCard}};
  // Comparing whole sets fails both ways, on a listed name the library lacks and on an extra one
  // it exports, so adding an export means adding its name above.
  for (const auto& c : cases) EXPECT_EQ(DefinedExports(ck_test::BinDir() + "/" + c.file), *c.exports) << c.file;
}

}  // namespace
