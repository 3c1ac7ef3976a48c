// The shared font-name table: its rows, its lookups and its life across
// the readers that hold it.
#include "pdf/font_name_table.h"

#include <gtest/gtest.h>

#include "base/cca_context.h"
#include "ofd/cofd_package.h"
#include "pdf/pdf_reader.h"

namespace {

// Each test gets its own context. Readers held in a test's local variables are destroyed before
// TearDown removes it.
class FontNameTable : public ::testing::Test {
 protected:
  void SetUp() override { CCA_Context::Create(); }
  void TearDown() override { CCA_Context::Destroy(); }
};

TEST_F(FontNameTable, RowsAndNames) {
  // Asked before the table is acquired, so the row count must not depend on a filled table.
  EXPECT_EQ(CA_FontNameTableRowCount(), 267);
  CA_AcquireFontNameTable();
  // 267 first names, 18 common second names and 34 of the foundry's.
  EXPECT_EQ(CA_FontNameTableSize(), 267 + 18 + 34);
  // Names match exactly: a change of case, as in "simsun", or a trailing space, as in "Arial ",
  // makes a name unlisted.
  struct Case {
    const char16_t* name;
    bool unlisted;
  } cases[] = {
      {u"SimSun", false},         {u"宋体", false},          {u"simsun", true},
      {u"Segoe UI Symbol", false}, {u"Arial", false},         {u"arial", true},
      {u"KaiTi_GB2312", false},   {u"仿宋_GB2312", false},   {u"Korvane Song", false},
      {u"KRSong-Regular", false}, {u"Symbol", true},          {u"Wingdings", true},
      {u"", true},                {u"Arial ", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CA_IsUnlistedFontName(CCA_WString(c.name)), c.unlisted) << CA_FontNameTableSize();
  CA_ReleaseFontNameTable();
  EXPECT_EQ(CA_FontNameTableSize(), 0);
  // With the table released, even a name found a moment ago counts as unlisted.
  EXPECT_TRUE(CA_IsUnlistedFontName(CCA_WString(u"Arial")));
}

// Surplus releases must not be remembered: if holds were counted down to -2, the single acquire
// below would only reach -1.
TEST_F(FontNameTable, ReleaseBelowZeroStaysEmpty) {
  CA_ReleaseFontNameTable();
  CA_ReleaseFontNameTable();
  EXPECT_EQ(CA_FontNameTableSize(), 0);
  CA_AcquireFontNameTable();
  EXPECT_GT(CA_FontNameTableSize(), 0);
  CA_ReleaseFontNameTable();
  EXPECT_EQ(CA_FontNameTableSize(), 0);
}

TEST_F(FontNameTable, TwoReadersShareOneTable) {
  std::unique_ptr<IOFD_DocReader> first(COFD_PdfReader::Create());
  // The size under one reader is the baseline; an equal size later shows that a second reader adds
  // no entries.
  const int full = CA_FontNameTableSize();
  EXPECT_GT(full, 0);
  std::unique_ptr<IOFD_DocReader> second(COFD_PdfReader::Create());
  EXPECT_EQ(CA_FontNameTableSize(), full);
  first.reset();
  EXPECT_EQ(CA_FontNameTableSize(), full);
  EXPECT_FALSE(CA_IsUnlistedFontName(CCA_WString(u"SimSun")));
  second.reset();
  EXPECT_EQ(CA_FontNameTableSize(), 0);
  // A reader created after the table was emptied must fill it again to the same size.
  std::unique_ptr<IOFD_DocReader> third(COFD_PdfReader::Create());
  EXPECT_EQ(CA_FontNameTableSize(), full);
}

}  // namespace
