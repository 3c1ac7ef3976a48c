/*
 * Maps the many spellings of the standard PDF fonts to 14 Windows names. A binary search over a
 * table of spellings gives an index into the name table, and that index is also what the caller
 * gets back. Both tables are constant and nothing is kept between calls; the caller's string
 * changes only on a match.
 */
#include "base/font/ca_standard_font_name.h"

#include <algorithm>
#include <iterator>

#include "base/ca_unicode_case.h"

namespace {

// Three families of four come first, each as regular, bold, bold italic, italic, so below 12 the
// family is index / 4 and the style index % 4: 6 is family 1 (Arial), style 2 (bold italic). The
// indices in kSpellings rely on this order.
const char* const kWindowsNames[14] = {
    "Courier New",     "Courier New Bold",     "Courier New Bold Italic",     "Courier New Italic",
    "Arial",           "Arial Bold",           "Arial Bold Italic",           "Arial Italic",
    "Times New Roman", "Times New Roman Bold", "Times New Roman Bold Italic", "Times New Roman Italic",
    "Symbol",          "ZapfDingbats",
};

// ASCII case-insensitive order (the process locale plays no part).
int CompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // Unsigned bytes make values from 0x80 up sort after ASCII, whether or not plain char is
    // signed.
    const unsigned char ca = static_cast<unsigned char>(CA_AsciiToLower(*a));
    const unsigned char cb = static_cast<unsigned char>(CA_AsciiToLower(*b));
    // The ending 0 is lower than any other byte, so "Arial" sorts before "Arial,Bold".
    if (ca != cb || ca == 0) return ca - cb;
  }
}

// An entry out of order can make the search miss it or others. ',' sorts before '-', and both
// before letters: "Arial,Bold", "Arial-Bold", "ArialBold".
struct Spelling {
  const char* name;
  int index;
};

// Sorted ignoring case, for the binary search.
const Spelling kSpellings[] = {
    {"Arial", 4},
    {"Arial,Bold", 5},
    {"Arial,BoldItalic", 6},
    {"Arial,Italic", 7},
    {"Arial-Bold", 5},
    {"Arial-BoldItalic", 6},
    {"Arial-BoldItalicMT", 6},
    {"Arial-BoldMT", 5},
    {"Arial-Italic", 7},
    {"Arial-ItalicMT", 7},
    {"ArialBold", 5},
    {"ArialBoldItalic", 6},
    {"ArialItalic", 7},
    {"ArialMT", 4},
    {"ArialMT,Bold", 5},
    {"ArialMT,BoldItalic", 6},
    {"ArialMT,Italic", 7},
    {"ArialRoundedMTBold", 5},
    {"Courier", 0},
    {"Courier,Bold", 1},
    {"Courier,BoldItalic", 2},
    {"Courier,Italic", 3},
    {"Courier-Bold", 1},
    {"Courier-BoldOblique", 2},
    {"Courier-Oblique", 3},
    {"CourierBold", 1},
    {"CourierBoldItalic", 2},
    {"CourierItalic", 3},
    {"CourierNew", 0},
    {"CourierNew,Bold", 1},
    {"CourierNew,BoldItalic", 2},
    {"CourierNew,Italic", 3},
    {"CourierNew-Bold", 1},
    {"CourierNew-BoldItalic", 2},
    {"CourierNew-Italic", 3},
    {"CourierNewBold", 1},
    {"CourierNewBoldItalic", 2},
    {"CourierNewItalic", 3},
    {"CourierNewPS-BoldItalicMT", 2},
    {"CourierNewPS-BoldMT", 1},
    {"CourierNewPS-ItalicMT", 3},
    {"CourierNewPSMT", 0},
    {"CourierStd", 0},
    {"CourierStd-Bold", 1},
    {"CourierStd-BoldOblique", 2},
    {"CourierStd-Oblique", 3},
    {"Helvetica", 4},
    {"Helvetica,Bold", 5},
    {"Helvetica,BoldItalic", 6},
    {"Helvetica,Italic", 7},
    {"Helvetica-Bold", 5},
    {"Helvetica-BoldItalic", 6},
    {"Helvetica-BoldOblique", 6},
    {"Helvetica-Italic", 7},
    {"Helvetica-Oblique", 7},
    {"HelveticaBold", 5},
    {"HelveticaBoldItalic", 6},
    {"HelveticaItalic", 7},
    {"Minion-Bold", 9},
    {"Minion-BoldItalic", 10},
    {"Minion-Italic", 11},
    {"Minion-Regular", 8},
    {"Minion-SemiBoldItalic", 10},
    {"Symbol", 12},
    {"SymbolMT", 12},
    {"Times-Bold", 9},
    {"Times-BoldItalic", 10},
    {"Times-Italic", 11},
    {"Times-Roman", 8},
    {"TimesBold", 9},
    {"TimesBoldItalic", 10},
    {"TimesItalic", 11},
    {"TimesNewRoman", 8},
    {"TimesNewRoman,Bold", 9},
    {"TimesNewRoman,BoldItalic", 10},
    {"TimesNewRoman,Italic", 11},
    {"TimesNewRoman-Bold", 9},
    {"TimesNewRoman-BoldItalic", 10},
    {"TimesNewRoman-Italic", 11},
    {"TimesNewRomanBold", 9},
    {"TimesNewRomanBoldItalic", 10},
    {"TimesNewRomanItalic", 11},
    {"TimesNewRomanPS", 8},
    {"TimesNewRomanPS-Bold", 9},
    {"TimesNewRomanPS-BoldItalic", 10},
    {"TimesNewRomanPS-BoldItalicMT", 10},
    {"TimesNewRomanPS-BoldMT", 9},
    {"TimesNewRomanPS-Italic", 11},
    {"TimesNewRomanPS-ItalicMT", 11},
    {"TimesNewRomanPSMT", 8},
    {"TimesNewRomanPSMT,Bold", 9},
    {"TimesNewRomanPSMT,BoldItalic", 10},
    {"TimesNewRomanPSMT,Italic", 11},
    {"ZapfDingbats", 13},
};

}  // namespace

int CA_GetStandardFontName(CCA_String& name) {
  const char* text = name.GetCStr();
  auto it = std::lower_bound(std::begin(kSpellings), std::end(kSpellings), text,
                             [](const Spelling& s, const char* key) { return CompareNoCase(s.name, key) < 0; });
  // The search stops at the first spelling not below the text, which may be just a neighbour,
  // hence the equality test. "helvetica-boldoblique" matches with index 6 and becomes "Arial Bold
  // Italic".
  if (it == std::end(kSpellings) || CompareNoCase(it->name, text) != 0) return -1;
  // text came from name's own buffer, so it must not be read after this assignment.
  name = kWindowsNames[it->index];
  return it->index;
}
