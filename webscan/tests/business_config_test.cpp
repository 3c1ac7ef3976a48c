/*
 * Runs ReadBusinessConfig over small XML files. Each case writes its text, or nothing, into a
 * temporary folder, points the global g_configPath at it and compares both the answer and the
 * output string.
 */
#include "module_state.h"
#include "scanner_library.h"

#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace velmora {
namespace {

struct ConfigCase {
  const char* text;  // nullptr: no file
  const char* key;
  bool found;
  const wchar_t* value;
};

class BusinessConfig : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(BusinessConfig, ReadsTheRootsChildAfreshOnEveryCall) {
  const ConfigCase& c = GetParam();
  std::string path = ck_test::MakeTempDir("config") + "/VMconfig.xml";
  if (c.text) std::ofstream(path) << c.text;
  std::strcpy(g_configPath, path.c_str());
  // This marker proves that a failed read does not touch the output; the empty value in the
  // failing cases is never compared.
  std::wstring value = L"unchanged";
  EXPECT_EQ(ReadBusinessConfig(c.key, &value), c.found);
  EXPECT_EQ(value, c.found ? std::wstring(c.value) : std::wstring(L"unchanged"));
}

// "4x" comes back whole because the reader leaves number parsing to its callers. The text with an
// unclosed scanMode fails as a document, before any key is looked up.
INSTANTIATE_TEST_SUITE_P(
    Scanner, BusinessConfig,
    ::testing::Values(
        ConfigCase{"<VM_bussiness><scanMode>2</scanMode></VM_bussiness>", "scanMode", true, L"2"},
        ConfigCase{"<VM_bussiness><cameraNum>1</cameraNum><scanMode>4x</scanMode></VM_bussiness>",
                   "scanMode", true, L"4x"},
        ConfigCase{"<VM_bussiness><scanMode></scanMode></VM_bussiness>", "scanMode", false, L""},
        ConfigCase{"<VM_bussiness><other>1</other></VM_bussiness>", "scanMode", false, L""},
        ConfigCase{"<other><scanMode>2</scanMode></other>", "scanMode", false, L""},
        ConfigCase{"<VM_bussiness><scanMode>2</VM_bussiness>", "scanMode", false, L""},
        ConfigCase{nullptr, "scanMode", false, L""}));

}  // namespace
}  // namespace velmora
