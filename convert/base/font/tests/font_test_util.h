// Shared set-up of the font tests: the fonts of particular shapes that
// make_fonts.py builds with fontTools (once per test program), file
// reading, and a context whose font mapper sees a fixed table of them.
#pragma once

#include <ck_test/test_env.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "base/cca_context.h"
#include "base/font/cca_font.h"
#include "base/font/cca_font_mgr.h"
#include "base/font/cca_table_font_catalog.h"
#include "base/font/ica_font_engine.h"

namespace font_test {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder holding plain.ttf (Test Plain, 1000 units, A and B 500 wide),
// bold.ttf (its bold), other.ttf (Test Other, 600 wide), em2048.ttf (2048
// units, 1024 wide), gb2312.ttf (a GB2312 map only: A and 0xD6D0),
// pair.ttc (Pair One, Pair Two) and cubic.otf (CFF outlines).
inline const std::string& FontDir() {
  static const std::string dir = [] {
    std::string d = ck_test::MakeTempDir("fonts");
    std::string command = "/usr/bin/python3 '" + ck_test::SourceDir() + "/convert/base/font/tests/make_fonts.py' '" +
                          d + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) d.clear();
    return d;
  }();
  return dir;
}

inline std::string Font(const std::string& name) { return ReadFile(FontDir() + "/" + name); }

inline const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// A test with a context whose mapper sees the catalogue Catalog() builds.
class FontTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(FontDir().empty()) << "make_fonts.py failed (python3-fonttools missing?)";
    auto* catalog = new CCA_TableFontCatalog();
    FillCatalog(catalog);
    catalog_ = catalog;
    CCA_Context::Create(catalog);
  }
  void TearDown() override { CCA_Context::Destroy(); }

  virtual void FillCatalog(CCA_TableFontCatalog*) {}

  static ICA_FontEngine* Engine() { return CCA_Context::Get()->GetFontEngine(); }
  static CCA_FontMgr* Manager() { return CCA_Context::Get()->GetFontMgr(); }

  std::unique_ptr<CCA_Font> LoadFont(const std::string& bytes) {
    std::unique_ptr<CCA_Font> font(new CCA_Font());
    EXPECT_TRUE(font->LoadFromMemory(Bytes(bytes), static_cast<int>(bytes.size())));
    return font;
  }

  CCA_TableFontCatalog* catalog_ = nullptr;  // owned by the context
};

}  // namespace font_test
