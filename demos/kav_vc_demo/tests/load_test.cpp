// Binding the camera library: a missing library or function ends the
// program with a message before any dialog.
#include "standard_camera.h"

#include <ck_test/test_env.h>
#include <w32/unicode.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <vector>

namespace {

struct LoadCase {
  const char* name;
  // A function instead of a ready string: the temporary folder is made and the environment read
  // when the case runs, not when the suite is registered.
  std::string (*folder)();
  int result;
  std::vector<std::wstring> messages;
};

// GoogleTest finds this overload by the argument's type and prints the case name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadCameraInterfaceTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadCameraInterfaceTest, BindsOrReports) {
  const LoadCase& c = GetParam();
  setenv("W32_DLL_PATH", c.folder().c_str(), 1);
  std::vector<std::wstring> messages;
  kavvc::StandardCamera camera;
  // Collecting the texts in a vector checks their number and order too; the complete library must
  // give an empty list.
  int result = kavvc::LoadCameraInterface(&camera, [&](const std::wstring& text) { messages.push_back(text); });
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(messages, c.messages);
  // The pointers are checked just after a successful binding.
  if (result == 0) {
    EXPECT_NE(camera.SaveToPDF, nullptr);
    EXPECT_NE(camera.GetHeight, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, LoadCameraInterfaceTest,
    ::testing::Values(LoadCase{"NoLibrary", [] { return ck_test::MakeTempDir("empty"); }, -1, {L"加载动态库失败"}},
                      LoadCase{"LacksSaveToPDF", [] { return std::string(std::getenv("KAV_VC_LACKING_DIR")); }, -1,
                               {L"加载失败"}},
                      LoadCase{"Complete", [] { return ck_test::BinDir(); }, 0, {}}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

}  // namespace
