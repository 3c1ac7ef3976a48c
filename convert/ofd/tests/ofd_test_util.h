// Helpers of the OFD model tests: a context per test, a comma locale for the
// number texts, XML from and to text.
#pragma once

#include <ck_test/test_env.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/ca_stream.h"
#include "base/cca_context.h"
#include "base/cca_xml_module.h"

namespace ofdtest {

// Switches LC_NUMERIC to a comma locale (built into a scratch folder when
// the system has none); false when none can be had.
inline bool SetCommaLocale() {
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name)) return true;
  static std::string dir;
  if (dir.empty()) {
    dir = ck_test::MakeTempDir("locale");
    std::string cmd = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return false;
  }
  setenv("LOCPATH", dir.c_str(), 1);
  const bool ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  unsetenv("LOCPATH");
  return ok;
}

// A context for the test; with the parameter true, also a comma locale.
class OfdTest : public ::testing::Test {
 protected:
  void SetUp() override { CCA_Context::Create(); }
  void TearDown() override {
    CCA_Context::Destroy();
    std::setlocale(LC_NUMERIC, "C");
  }
  void UseCommaLocale() {
    if (!SetCommaLocale()) GTEST_SKIP() << "no comma locale can be had";
  }
};

class OfdLocaleTest : public OfdTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    OfdTest::SetUp();
    if (GetParam()) UseCommaLocale();
  }
};

// Runs the parameterised suite once in the C locale and once in a comma
// locale.
#define OFD_LOCALE_SUITE(Suite)                                              \
  class Suite : public ofdtest::OfdLocaleTest {};                            \
  INSTANTIATE_TEST_SUITE_P(Locale, Suite, ::testing::Values(false, true),    \
                           [](const auto& info) { return info.param ? "Comma" : "C"; })

inline std::unique_ptr<ICA_XMLDoc> ParseXml(const std::string& text) {
  std::unique_ptr<ICA_StreamReader> r(CA_CreateMemoryStreamReader(
      reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), false));
  return std::unique_ptr<ICA_XMLDoc>(CCA_Context::Get()->GetXmlModule()->ParseDoc(r.get()));
}

inline std::string XmlText(ICA_XMLDoc* doc) {
  std::unique_ptr<ICA_StreamReader> r(CA_XmlDocToMemoryStream(doc));
  if (!r) return "<failed>";
  return std::string(reinterpret_cast<const char*>(r->GetBuffer()), static_cast<size_t>(r->GetSize()));
}

inline std::string Str(const CCA_String& s) { return std::string(s.GetCStr(), static_cast<size_t>(s.GetLength())); }

constexpr const char* kNs = "http://www.ofdspec.org/2016";

}  // namespace ofdtest
