// Font resources: the name helpers, the character set a viewer would pick,
// and the reader's font cache with the embedded programs stored from memory.
#include "pdf/pdf_fonts.h"

#include <atomic>
#include <string>
#include <vector>

#include "base/ca_charset.h"
#include "base/cca_memory_stream_reader.h"
#include "base/font/cca_font.h"
#include "base/font/ica_font_engine.h"
#include "base/cca_context.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_resource_file.h"
#include "pdf/font_name_table.h"
#include "pdf/pdf_reader.h"

void SetFontNameAndStyle(const CCA_WString& name, COFD_Font* font) {
  if (!font) return;
  const int comma = name.Find(u",");
  // A comma in first place would leave an empty font name, so such a name is kept whole.
  // "Arial,BoldItalic" gives the name "Arial" with bold and italic both set.
  if (comma > 0) {
    font->SetFontName(name.Left(comma).GetCStr());
    const CCA_WString style = name.Mid(comma + 1);
    // Both styles are set outright, so a part after the comma that names neither clears them.
    // Without a comma they are not touched.
    font->SetItalic(style.Find(u"Italic") >= 0 || style.Find(u"Oblique") >= 0);
    font->SetBold(style.Find(u"Bold") >= 0);
  } else {
    font->SetFontName(name.GetCStr());
  }
}

// Works byte by byte and lowers only ASCII letters, so multi-byte UTF-8 characters pass unchanged.
// "AB?c" gives "abc". A name made only of '?' comes out empty, which GetFontResource then
// replaces.
CCA_String RepairFontName(const CCA_String& name) {
  std::string out;
  for (int i = 0; i < name.GetLength(); ++i) {
    const char c = name.GetCStr()[i];
    if (c == '?') continue;
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return CCA_String(out.c_str(), static_cast<int>(out.size()));
}

CCA_String CutSubsetPrefix(const CCA_String& name) {
  // "ABCDEF+Arial" becomes "Arial". A bare "ABCDEF+" has exactly 7 bytes and is kept, so the cut
  // cannot leave an empty name. The six bytes before the '+' are not checked.
  if (name.GetLength() > 7 && name.GetCStr()[6] == '+') return name.Mid(7);
  return name;
}

int PdfFontCharSet(int windowsCharset, bool hasSubstitute, bool listed, int cidCollection) {
  int charSet = -1;
  // Without a substitute the windowsCharset argument is ignored and the default set is used, which
  // gives 0.
  switch (hasSubstitute ? windowsCharset : pdf_engine::kCharsetDefault) {
    case pdf_engine::kCharsetAnsi:
    case pdf_engine::kCharsetDefault: charSet = 0; break;
    case pdf_engine::kCharsetSymbol: charSet = listed ? 0 : 1; break;
    case pdf_engine::kCharsetShiftJis: charSet = 4; break;
    case pdf_engine::kCharsetGb2312: charSet = 2; break;
    case pdf_engine::kCharsetBig5: charSet = 3; break;
    default: break;
  }
  // The CID collection is tested after the switch because it overrides the substitute: a Shift-JIS
  // substitute with a GB1 collection ends as 2, not 4. Other collections leave the switch's
  // result.
  if (cidCollection == pdf_engine::kCollectionGB1) charSet = 2;
  if (cidCollection == pdf_engine::kCollectionJapan1) charSet = 4;
  return charSet;
}

namespace {
// Atomic because it is shared by the whole process and may be set while another thread converts.
std::atomic<bool> g_keepRedundantGlyphMaps{false};
}  // namespace

void SetKeepRedundantGlyphMaps(bool keep) { g_keepRedundantGlyphMaps = keep; }
bool KeepRedundantGlyphMaps() { return g_keepRedundantGlyphMaps; }

// Compares two routes to a glyph: from the text through the program's Unicode map, and from the
// code through the PDF's own glyph map. Any doubt, such as a missing face or engine, answers
// false.
bool OwnMapDrawsGlyph(PdfFontEntry* entry, int code, const CCA_WString& text) {
  if (!entry || !entry->ownMapMayServe || !entry->resource || !entry->glyphs) return false;
  if (text.GetLength() != 1) return false;
  const unsigned unit = static_cast<uint16_t>(text.GetCStr()[0]);
  if (unit >= 0xD800 && unit < 0xE000) return false;  // half a pair maps to nothing
  const auto key = std::make_pair(code, unit);
  auto known = entry->ownMapAgrees.find(key);
  if (known != entry->ownMapAgrees.end()) return known->second;
  bool agrees = false;
  // The same face a renderer of the package opens.
  CCA_Font* program = entry->resource->LoadFont();
  CA_FontFace face = program ? program->GetFace() : nullptr;
  ICA_FontEngine* engine = CCA_Context::Get() ? CCA_Context::Get()->GetFontEngine() : nullptr;
  // Another kind of character map would take the Unicode value for a code of its own, so its glyph
  // would prove nothing.
  if (face && engine && engine->GetCharmapEncoding(face) == CA_CHARMAP_UNICODE) {
    const uint32_t own = program->CharToGlyph(unit);
    // Glyph 0 is the missing glyph, so two routes that both end there do not count as agreeing.
    agrees = own != 0 && own == entry->glyphs->GlyphIndex(code);
  }
  // Failures are kept as well, so a program that could not be opened is not tried again for the
  // same code and text.
  entry->ownMapAgrees[key] = agrees;
  return agrees;
}

// Returns the cached entry or builds a new one. The reader's maps own the entries and callers get
// a plain pointer they must not delete.
PdfFontEntry* COFD_PdfReader::GetFontResource(const std::shared_ptr<const pdf_engine::Font>& handle) {
  if (!handle || !m_pdfDoc || !m_document) return nullptr;
  const pdf_engine::Font& font = *handle;
  // Fonts held by reference are one resource for the reader's life; a
  // direct font dictionary is one per handle (one per page).
  const int number = font.object_number();
  if (number >= 0) {
    auto cached = m_fonts.find(number);
    if (cached != m_fonts.end()) return cached->second.get();
  } else {
    auto cached = m_directFonts.find(&font);
    if (cached != m_directFonts.end()) return cached->second.get();
  }

  const pdf_engine::Document& doc = *m_pdfDoc;
  const pdf_engine::FontSubstitute substitute = pdf_engine::FontSubstituteOf(doc, font);
  const bool embedded = font.is_embedded() && !font.is_type3();
  CCA_String name;
  // With a program or Type 3 glyphs of its own, the font takes the substitute's family name if
  // there is one, else its own name without the subset prefix. Other fonts keep the PDF's name
  // whole, so that a ",Bold" part can still be read from it.
  if (embedded || font.is_type3()) {
    name = !substitute.family.empty() ? CCA_String(substitute.family.c_str())
                                      : CutSubsetPrefix(CCA_String(font.base_name().c_str()));
  } else {
    name = CCA_String(font.base_name().c_str());
  }
  if (name.Find("?") >= 0) name = RepairFontName(name);
  CCA_WString wide = CA_UTF8ToWide(name.GetCStr(), name.GetLength());
  // A name can end up empty after the repair or the conversion from UTF-8; the resource still
  // needs one.
  if (name.IsEmpty() || wide.IsEmpty()) {
    name = "simsun";
    wide = CA_UTF8ToWide("simsun");
  }

  COFD_Font* resource = m_document->AddFont();
  if (!resource) return nullptr;
  auto entry = std::make_unique<PdfFontEntry>();
  entry->resource = resource;
  if (embedded || font.is_type3())
    WriteFontFile(font, resource, wide);
  else
    SetFontNameAndStyle(wide, resource);

  // Looks up the name the resource now has, so it must follow the naming above.
  const bool listed = !CA_IsUnlistedFontName(resource->GetFontName());
  const int charSet =
      PdfFontCharSet(substitute.charset, substitute.present, listed, pdf_engine::FontCidCollection(font));
  if (charSet >= 0) resource->SetCharSet(charSet);
  // These only switch styles on, so bold or italic taken from the name stays when the descriptor
  // checks say nothing.
  if (pdf_engine::FontItalic(font)) resource->SetItalic(true);
  if (pdf_engine::FontBold(font)) resource->SetBold(true);
  if (pdf_engine::FontFixedWidth(font)) resource->SetFixedWidth(true);

  // A substitute in the symbol set shows the codes themselves, unless the
  // font maps its codes to names of its own.
  entry->rawCodes = !font.is_type3() && !font.is_embedded() && substitute.present &&
                    substitute.charset == pdf_engine::kCharsetSymbol;
  if (pdf_engine::FontHasDifferences(doc, font)) {
    entry->rawCodes = false;
    // Replaces the character set chosen above, so it must stay after that call.
    resource->SetCharSet(0);
  }
  entry->recordGlyphs = font.is_type3() || font.is_embedded();
  entry->glyphs = std::make_unique<pdf_engine::FontGlyphMap>(doc, font);
  // An embedded TrueType program keeps its glyph map whatever its Unicode
  // map says: subsets often carry a map that readers cannot trust.
  entry->ownMapMayServe = embedded && !resource->GetFontFile().IsEmpty() &&
                          pdf_engine::FontProgramKindOf(font) != pdf_engine::kProgramTrueType;

  // Taken before the entry is moved into a map, which leaves the unique_ptr empty.
  PdfFontEntry* out = entry.get();
  if (number >= 0)
    m_fonts[number] = std::move(entry);
  else {
    entry->handle = handle;
    m_directFonts[&font] = std::move(entry);
  }
  return out;
}

// Sets the name in every case, then stores the program if there is one. When nothing is stored the
// resource has only its name, and the empty font file keeps ownMapMayServe false.
void COFD_PdfReader::WriteFontFile(const pdf_engine::Font& font, COFD_Font* resource, const CCA_WString& name) {
  if (!resource || !m_pdfDoc || !m_document) return;
  resource->SetFontName(name.GetCStr());
  if (font.is_type3()) return;
  // The program goes from memory into the package: no file in the shared
  // temporary folder under a name the PDF chose.
  std::vector<unsigned char> program = pdf_engine::FontProgram(*m_pdfDoc, font);
  const char* extension = pdf_engine::FontProgramExtension(pdf_engine::FontProgramKindOf(font));
  // A program kind without a file extension is not stored.
  if (program.empty() || !*extension) return;
  COFD_ResourceFile* publicRes = m_document->GetResourceFile(0);
  if (!publicRes) return;
  CCA_String fileName;
  // The resource's ID keeps the file names of different fonts apart: ID 12 gives "font_12".
  fileName.Format("font_%d", resource->GetID());
  CCA_MemoryStreamReader reader(program.data(), static_cast<int>(program.size()), false);
  // Adding 1 skips the dot at the front of the extension. The name AddFile returns is the one
  // recorded, not the one asked for.
  const CCA_String stored = publicRes->AddFile(fileName.GetCStr(), extension + 1, &reader);
  if (!stored.IsEmpty()) resource->SetFontFile(stored.GetCStr());
}
