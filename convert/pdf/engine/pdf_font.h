// What the converter asks of a PDF font: its kind, flags, encoding, the
// Unicode and glyph index of a code, its embedded program, and the system
// font a viewer would put in its place when it has no usable program.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pdf/engine/pdf_engine.h"
#include "pdf/engine/pdf_page.h"

namespace pdf_engine {

enum FontKind : int {
  kFontType1 = 1,  // Type 1, its compact form and MMType1
  kFontTrueType = 2,
  kFontType3 = 3,
  kFontCID = 4,
};

// Character collections of CID fonts (/CIDSystemInfo /Ordering).
enum CidCollection : int {
  kCollectionNone = 0,
  kCollectionGB1 = 1,
  kCollectionCNS1 = 2,
  kCollectionJapan1 = 3,
  kCollectionKorea1 = 4,
};

// What an embedded program holds, which decides its file's extension.
enum FontProgramKind : int {
  kProgramNone = 0,
  kProgramType1 = 1,     // ".t1"
  kProgramBareCff = 2,   // ".cff": Type1C or CIDFontType0C
  kProgramOpenType = 3,  // ".otf": CFF inside an OpenType wrapper
  kProgramTrueType = 4,  // ".ttf"
};

// Windows character sets a substitute reports.
enum WindowsCharset : int {
  kCharsetAnsi = 0,
  kCharsetDefault = 1,
  kCharsetSymbol = 2,
  kCharsetShiftJis = 128,
  kCharsetHangul = 129,
  kCharsetGb2312 = 134,
  kCharsetBig5 = 136,
};

struct FontSubstitute {
  bool present = false;  // false for a font that carries a usable program
  std::string family;    // the installed family fontconfig chose
  int charset = kCharsetDefault;
};

int FontKindOf(const Font& font);
bool FontItalic(const Font& font);
bool FontBold(const Font& font);
bool FontFixedWidth(const Font& font);
bool FontSymbolic(const Font& font);
// True when the font dictionary's /Encoding is a dictionary with
// /Differences. doc is the font's document.
bool FontHasDifferences(const Document& doc, const Font& font);
int FontCidCollection(const Font& font);
// The text of a character code (a CID for CID fonts shown through an
// identity CMap); empty when the font does not say.
std::wstring FontUnicode(const Font& font, int code);

// The embedded font program, decoded; empty when there is none or it
// cannot be read.
std::vector<unsigned char> FontProgram(const Document& doc, const Font& font);
int FontProgramKindOf(const Font& font);
// ".ttf", ".otf", ".cff", ".t1"; empty for kProgramNone.
const char* FontProgramExtension(int kind);

// The substitute for a font without a usable program.
FontSubstitute FontSubstituteOf(const Document& doc, const Font& font);

// Glyph indices of codes in the font's own program (the substitute's for a
// font without one); 0 where a code has none. Loads the program once.
class FontGlyphMap {
 public:
  FontGlyphMap(const Document& doc, const Font& font);
  ~FontGlyphMap();
  FontGlyphMap(const FontGlyphMap&) = delete;
  FontGlyphMap& operator=(const FontGlyphMap&) = delete;
  unsigned GlyphIndex(int code) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The matrix that maps text-space distances to the device: the
// transformation in force when the text was shown, linear part only.
Matrix TextDeviceMatrix(const TextInfo& text);

}  // namespace pdf_engine
