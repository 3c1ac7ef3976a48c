// Font questions answered from poppler's font objects, the decoded font
// program (FreeType for glyph names) and fontconfig for substitutes.
#include "pdf/engine/pdf_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <GfxFont.h>
#include <PDFDoc.h>
#include <XRef.h>
#include <fofi/FoFiTrueType.h>
#include <goo/gmem.h>

#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define PDF_WITH_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test sits in an #if of its own because a compiler without __has_feature could not parse the
// call if it shared a line with the defined() check.
#define PDF_WITH_LSAN 1
#endif
#endif
#ifdef PDF_WITH_LSAN
#include <sanitizer/lsan_interface.h>
#endif

#include "pdf/engine/pdf_document_impl.h"
#include "pdf/engine/pdf_page_internal.h"

namespace pdf_engine {

namespace {

// The reference is borrowed from the Font and is good only while that Font lives.
const GfxFont& Gfx(const Font& font) { return *font.impl().font; }

// With a start position of 0, rfind tries the prefix at the front only and does not scan the rest.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The font dictionary: as the resources gave it, else fetched again by
// reference.
Object FontDict(const Document& doc, const Font& font) {
  // The result may be a null object, when there is no dictionary at hand and no usable reference,
  // so callers test isDict first.
  if (font.impl().dict.isDict()) return font.impl().dict.copy();
  const Ref* id = Gfx(font).getID();
  if (!id || id->num < 0) return Object(objNull);
  return doc.impl().doc->getXRef()->fetch(*id);
}

// BaseFont without a subset prefix and without ",Style" or "-Style".
std::string FamilyPart(const std::string& base) {
  std::string name = base;
  // "ABCDEF+Arial-BoldMT" becomes "Arial-BoldMT" here and "Arial" below. The size test makes sure
  // something is left after the prefix.
  if (name.size() > 7 && name[6] == '+') name = name.substr(7);
  size_t cut = name.find_first_of(",-");
  // A separator in first place is not cut at, as that would leave an empty family.
  if (cut != std::string::npos && cut > 0) name = name.substr(0, cut);
  return name;
}

}  // namespace

int FontKindOf(const Font& font) {
  switch (Gfx(font).getType()) {
    case fontType3: return kFontType3;
    case fontTrueType:
    case fontTrueTypeOT: return kFontTrueType;
    case fontCIDType0:
    case fontCIDType0C:
    case fontCIDType0COT:
    case fontCIDType2:
    case fontCIDType2OT: return kFontCID;
    // The Type 1 variants, bare CFF and OpenType ones included, and unknown types all end here.
    default: return kFontType1;
  }
}

bool FontItalic(const Font& font) {
  return Gfx(font).isItalic();
}

bool FontBold(const Font& font) {
  const GfxFont& f = Gfx(font);
  // A weight of 600 or more counts as bold even when poppler does not report the font as bold.
  return f.isBold() || f.getWeight() >= GfxFont::W600;
}

bool FontFixedWidth(const Font& font) { return Gfx(font).isFixedWidth(); }
bool FontSymbolic(const Font& font) { return Gfx(font).isSymbolic(); }

bool FontHasDifferences(const Document& doc, const Font& font) {
  Object dict = FontDict(doc, font);
  if (!dict.isDict()) return false;
  Object enc = dict.dictLookup("Encoding");
  // An /Encoding that is just a name, such as /WinAnsiEncoding, has no differences and gives
  // false.
  return enc.isDict() && enc.dictLookup("Differences").isArray();
}

int FontCidCollection(const Font& font) {
  // This test has to come before the static_cast, which does not check the type itself.
  if (!font.is_cid()) return kCollectionNone;
  const GooString* c = static_cast<const GfxCIDFont&>(Gfx(font)).getCollection();
  if (!c) return kCollectionNone;
  const std::string s = c->toStr();
  if (s == "Adobe-GB1") return kCollectionGB1;
  if (s == "Adobe-CNS1") return kCollectionCNS1;
  if (s == "Adobe-Japan1") return kCollectionJapan1;
  if (s == "Adobe-Korea1") return kCollectionKorea1;
  return kCollectionNone;
}

std::wstring FontUnicode(const Font& font, int code) {
  std::wstring out;
  if (code < 0) return out;
  // The code written as a content string would hold it: one byte for a
  // simple font, two for a CID font.
  char bytes[2];
  int length = 1;
  // Code 0x4E2D goes in as the bytes 4E 2D, high byte first.
  if (font.is_cid()) {
    bytes[0] = static_cast<char>((code >> 8) & 0xff);
    bytes[1] = static_cast<char>(code & 0xff);
    length = 2;
  } else {
    // A simple font has one-byte codes, so a larger one gives empty text instead of being cut down
    // to another character.
    if (code > 0xff) return out;
    bytes[0] = static_cast<char>(code);
  }
  CharCode got = 0;
  const Unicode* u = nullptr;
  int n = 0;
  double dx = 0, dy = 0, ox = 0, oy = 0;
  if (Gfx(font).getNextChar(bytes, length, &got, &u, &n, &dx, &dy, &ox, &oy) <= 0) return out;
  // One code may stand for several characters, as a ligature does, and all of them are kept in
  // order.
  for (int i = 0; i < n && u; ++i)
    if (u[i] != 0) out.push_back(static_cast<wchar_t>(u[i]));
  return out;
}

std::vector<unsigned char> FontProgram(const Document& doc, const Font& font) {
  if (!font.is_embedded() || font.is_type3()) return {};
  auto& gfx = const_cast<GfxFont&>(Gfx(font));
  std::optional<std::vector<unsigned char>> bytes = gfx.readEmbFontFile(doc.impl().doc->getXRef());
  // An unreadable program looks the same as none: FontSubstituteOf then reports a substitute
  // although the font is marked embedded.
  if (!bytes) return {};
  return std::move(*bytes);
}

// Unlike FontKindOf, which groups fonts by how their codes work, this goes by the container of the
// program: a CID font may give bare CFF, OpenType, TrueType or Type 1. The answer comes from
// poppler's type alone, without reading the program.
int FontProgramKindOf(const Font& font) {
  if (!font.is_embedded()) return kProgramNone;
  switch (Gfx(font).getType()) {
    case fontType1: return kProgramType1;
    case fontType1C:
    case fontCIDType0C: return kProgramBareCff;
    case fontType1COT:
    case fontCIDType0COT: return kProgramOpenType;
    case fontTrueType:
    case fontTrueTypeOT:
    case fontCIDType2:
    case fontCIDType2OT: return kProgramTrueType;
    case fontCIDType0: return kProgramType1;
    default: return kProgramNone;
  }
}

const char* FontProgramExtension(int kind) {
  switch (kind) {
    case kProgramType1: return ".t1";
    case kProgramBareCff: return ".cff";
    case kProgramOpenType: return ".otf";
    case kProgramTrueType: return ".ttf";
    default: return "";
  }
}

namespace {

// fontconfig's configuration, loaded once per process; it keeps part of it
// where leak checkers cannot see it.
bool FontconfigReady() {
  // The initialiser runs once, even with several threads arriving together, and a failure is
  // remembered too: it is not tried again.
  static const bool ready = [] {
#ifdef PDF_WITH_LSAN
    __lsan_disable();
#endif
    const bool ok = FcInit() == FcTrue;
#ifdef PDF_WITH_LSAN
    // Must pair with the disable above, or later leaks on this thread would go unreported.
    __lsan_enable();
#endif
    return ok;
  }();
  return ready;
}

// The file and family fontconfig matches for a name; false when none.
bool MatchFont(const std::string& family, bool bold, bool italic, std::string* file, std::string* matched) {
  if (!FontconfigReady()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  // With an empty family, weight and slant are the only wishes in the pattern.
  if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // fontconfig expects both substitution steps before FcFontMatch: the configuration's rules
  // first, then defaults for what is still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* value = nullptr;
  // The string belongs to the match pattern, so it is copied before that pattern is destroyed.
  if (file && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch) *file = reinterpret_cast<char*>(value);
  if (matched && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
    *matched = reinterpret_cast<char*>(value);
  FcPatternDestroy(match);
  // True means that fontconfig gave its nearest font, which may be of quite another family. A
  // string the match lacks is left as it was, so callers check for empty.
  return true;
}

// Names a viewer treats as symbol fonts whatever their flags say.
bool SymbolName(const std::string& family) {
  // The family arrives already shortened by FamilyPart, so "Wingdings-Regular" matches. The first
  // two names must be exact, while the prefixes also take in names like "Wingdings2".
  return family == "Symbol" || family == "ZapfDingbats" || StartsWith(family, "Wingdings") ||
         StartsWith(family, "Webdings");
}

}  // namespace

FontSubstitute FontSubstituteOf(const Document& doc, const Font& font) {
  FontSubstitute out;
  if (font.is_type3()) return out;
  if (font.is_embedded() && !FontProgram(doc, font).empty()) return out;
  out.present = true;
  const std::string family = FamilyPart(font.base_name());
  // The result is not needed: without a match the family simply stays empty and the substitute is
  // still reported as present.
  MatchFont(family, FontBold(font), FontItalic(font), nullptr, &out.family);
  switch (FontCidCollection(font)) {
    case kCollectionGB1: out.charset = kCharsetGb2312; return out;
    case kCollectionCNS1: out.charset = kCharsetBig5; return out;
    case kCollectionJapan1: out.charset = kCharsetShiftJis; return out;
    case kCollectionKorea1: out.charset = kCharsetHangul; return out;
    default: break;
  }
  // CID fonts of other collections stop here, which also keeps them from the cast to Gfx8BitFont
  // below.
  if (font.is_cid()) {
    out.charset = kCharsetDefault;
    return out;
  }
  // A symbolic simple font with no encoding of its own keeps its built-in
  // one: a viewer picks a symbol face and shows raw codes.
  const auto& simple = static_cast<const Gfx8BitFont&>(Gfx(font));
  const bool ownEncoding = const_cast<Gfx8BitFont&>(simple).getHasEncoding();
  if (SymbolName(family) || (FontSymbolic(font) && !ownEncoding))
    out.charset = kCharsetSymbol;
  else
    out.charset = kCharsetAnsi;
  return out;
}

struct FontGlyphMap::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::vector<unsigned char> program;  // the face reads from it
  std::vector<int> codeToGid;          // simple TrueType fonts
  std::vector<int> cidToGid;           // CID TrueType fonts
  std::vector<std::string> names;      // simple fonts: glyph names by code
  int kind = 0;
  bool identity = false;  // the code is the glyph index

  // The face goes before its library, because FT_Done_FreeType would destroy it as well. Members
  // are destroyed after this body, so the program bytes outlive the face that reads them.
  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

// Prepares one way from code to glyph, by kind: identity for Type 3, a CID table or identity for
// CID fonts, a 256-entry table for embedded TrueType, and glyph names with a FreeType face for the
// rest, including TrueType without a program. GlyphIndex relies on the parts not prepared staying
// empty.
FontGlyphMap::FontGlyphMap(const Document& doc, const Font& font) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.kind = FontKindOf(font);
  if (m.kind == kFontType3) {
    m.identity = true;
    return;
  }
  m.program = FontProgram(doc, font);
  const GfxFont& gfx = Gfx(font);
  if (m.kind == kFontCID) {
    const auto& cid = static_cast<const GfxCIDFont&>(gfx);
    if (cid.getCIDToGID()) m.cidToGid.assign(cid.getCIDToGID(), cid.getCIDToGID() + cid.getCIDToGIDLen());
    // Without a table the CID is taken as the glyph index itself.
    m.identity = m.cidToGid.empty();
    return;
  }
  auto& simple = const_cast<Gfx8BitFont&>(static_cast<const Gfx8BitFont&>(gfx));
  if (m.kind == kFontTrueType && !m.program.empty()) {
    std::unique_ptr<FoFiTrueType> ff =
        FoFiTrueType::make(m.program.data(), static_cast<int>(m.program.size()));
    if (ff) {
      int* map = simple.getCodeToGIDMap(ff.get());
      if (map) {
        // The table has one entry for each one-byte code; it is copied because the array has to be
        // freed here.
        m.codeToGid.assign(map, map + 256);
        gfree(map);
      }
    }
    // No face is opened on this path, so if the table could not be built, GlyphIndex gives 0 for
    // every code.
    return;
  }
  char** enc = simple.getEncoding();
  // Codes without a name get an empty string, so that the position in the list stays equal to the
  // code.
  for (int c = 0; c < 256; ++c) m.names.push_back(enc && enc[c] ? enc[c] : "");
  if (FT_Init_FreeType(&m.library) != 0) {
    m.library = nullptr;
    return;
  }
  if (!m.program.empty()) {
    if (FT_New_Memory_Face(m.library, m.program.data(), static_cast<FT_Long>(m.program.size()), 0, &m.face) != 0)
      m.face = nullptr;
    // An embedded program that FreeType cannot open leaves the map without a face; no system font
    // takes its place.
    return;
  }
  std::string file;
  // The same family, weight and slant as in FontSubstituteOf, so the glyph numbers belong to the
  // font that is reported there.
  if (MatchFont(FamilyPart(font.base_name()), FontBold(font), FontItalic(font), &file, nullptr) && !file.empty() &&
      FT_New_Face(m.library, file.c_str(), 0, &m.face) != 0)
    m.face = nullptr;
}

FontGlyphMap::~FontGlyphMap() = default;

unsigned FontGlyphMap::GlyphIndex(int code) const {
  const Impl& m = *impl_;
  if (code < 0) return 0;
  if (m.kind == kFontCID) {
    if (m.identity) return static_cast<unsigned>(code);
    return static_cast<size_t>(code) < m.cidToGid.size() ? static_cast<unsigned>(m.cidToGid[code]) : 0;
  }
  if (m.identity) return static_cast<unsigned>(code);
  if (!m.codeToGid.empty()) return code < 256 ? static_cast<unsigned>(m.codeToGid[code]) : 0;
  if (!m.face || code >= static_cast<int>(m.names.size())) return 0;
  const std::string& name = m.names[code];
  // The name comes first because the font's encoding may put any glyph at a code: if code 65 is
  // named "alpha", the glyph called alpha is wanted, not the one for "A". Index 0 means the name
  // is not in the face, and the lookup goes on by code.
  if (!name.empty() && FT_HAS_GLYPH_NAMES(m.face)) {
    FT_UInt index = FT_Get_Name_Index(m.face, const_cast<char*>(name.c_str()));
    if (index) return index;
  }
  // The last resort reads the code through the face's current character map; 0 means no glyph.
  return FT_Get_Char_Index(m.face, static_cast<FT_ULong>(code));
}

Matrix TextDeviceMatrix(const TextInfo& text) { return text.state_matrix; }

}  // namespace pdf_engine
