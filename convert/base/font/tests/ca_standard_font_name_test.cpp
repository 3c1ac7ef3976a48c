/*
 * Checks that CA_GetStandardFontName rewrites known spellings in place to Windows names and
 * returns their index, or returns -1 and leaves the name alone.
 */
#include "base/font/ca_standard_font_name.h"

#include <gtest/gtest.h>


namespace {

TEST(CA_GetStandardFontName, SpellingsBecomeWindowsNames) {
  struct Case {
    const char* in;
    const char* out;
    int index;
  };
  // Within a family the index runs regular, bold, bold italic, italic: Arial is 4, 5, 6, 7. A
  // known family is not enough for a match: "Helvetica-Black" gives -1.
  const Case cases[] = {
      {"helvetica-boldoblique", "Arial Bold Italic", 6},
      {"HELVETICA-BOLDOBLIQUE", "Arial Bold Italic", 6},
      {"Helvetica", "Arial", 4},
      {"Arial,Bold", "Arial Bold", 5},
      {"ArialMT,Italic", "Arial Italic", 7},
      {"ArialRoundedMTBold", "Arial Bold", 5},
      {"Courier", "Courier New", 0},
      {"Courier-Oblique", "Courier New Italic", 3},
      {"CourierNewPS-BoldItalicMT", "Courier New Bold Italic", 2},
      {"CourierStd-Bold", "Courier New Bold", 1},
      {"Times-Roman", "Times New Roman", 8},
      {"TimesNewRomanPSMT", "Times New Roman", 8},
      {"Times-Bold", "Times New Roman Bold", 9},
      {"Minion-Regular", "Times New Roman", 8},
      {"Minion-SemiBoldItalic", "Times New Roman Bold Italic", 10},
      {"TimesNewRoman,Italic", "Times New Roman Italic", 11},
      {"Symbol", "Symbol", 12},
      {"symbolmt", "Symbol", 12},
      {"ZapfDingbats", "ZapfDingbats", 13},
      {"Verdana", "Verdana", -1},
      {"Helvetica-Black", "Helvetica-Black", -1},
      {"", "", -1},
  };
  for (const Case& c : cases) {
    CCA_String name(c.in);
    // The call must come before the text check, because it is what rewrites name; c.in tells which
    // row failed.
    EXPECT_EQ(c.index, CA_GetStandardFontName(name)) << c.in;
    EXPECT_STREQ(c.out, name.GetCStr()) << c.in;
  }
}

}  // namespace
