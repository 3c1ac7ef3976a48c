// Font resources of converted PDF text: one OFD font per PDF font, its name
// repaired, character set and style taken over, and its embedded program
// stored in the package.
#pragma once

#include <map>
#include <memory>
#include <utility>

#include "base/cca_string.h"
#include "base/cca_wstring.h"
#include "pdf/engine/pdf_font.h"

class COFD_Font;

// What the text conversion needs of a converted font besides its resource.
struct PdfFontEntry {
  COFD_Font* resource = nullptr;
  bool rawCodes = false;  // codes are written as they are, not as Unicode
  bool recordGlyphs = false;  // every character records its glyph index
  // The stored program may stand in for the recorded glyphs: a reader
  // laying the text out by the program's own Unicode map finds the same ones.
  bool ownMapMayServe = false;
  std::map<std::pair<int, unsigned>, bool> ownMapAgrees;  // by code and Unicode unit
  std::unique_ptr<pdf_engine::FontGlyphMap> glyphs;
  // A direct font dictionary is known by its handle, kept alive here so
  // that no other font takes its address.
  std::shared_ptr<const pdf_engine::Font> handle;
};

// "Name,Style": FontName the part before the comma, Italic from "Italic" or
// "Oblique" after it, Bold from "Bold"; otherwise the whole name.
void SetFontNameAndStyle(const CCA_WString& name, COFD_Font* font);
// Lower-cased, with every '?' left out.
CCA_String RepairFontName(const CCA_String& name);
// The name without a subset prefix: a name longer than 7 bytes whose
// seventh byte is '+' loses its first 7 bytes.
CCA_String CutSubsetPrefix(const CCA_String& name);
// The OFD character set code for a substitute's Windows character set and
// the font's CID collection; listed tells whether the font-name table holds
// the font's name. -1 leaves the resource's default.
int PdfFontCharSet(int windowsCharset, bool hasSubstitute, bool listed, int cidCollection);

// Whether the stored program, through its Unicode character map, picks for
// this character (its code and its text) the glyph the PDF draws. Only one
// UTF-16 unit of text can agree; the answer is kept per code.
bool OwnMapDrawsGlyph(PdfFontEntry* entry, int code, const CCA_WString& text);
// Glyph maps the stored program makes redundant are left out unless this is
// set (readers comparing the two forms set it); process-wide, off at start.
void SetKeepRedundantGlyphMaps(bool keep);
bool KeepRedundantGlyphMaps();
