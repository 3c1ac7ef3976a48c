/*
 * Opens faces through FreeType from memory or a stream reader and answers queries on names,
 * styles, metrics and character maps. Both load paths end in SetUpFace, which sets the size and
 * picks the character map that CharToGlyph and GetCharmapEncoding later read from the face.
 * Metrics are taken in font units and converted to thousandths of an em. The engine owns the
 * FreeType library, while callers close each face through ReleaseFace.
 */
#include "base/font/cca_font_engine.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <new>

#include "base/ca_charset.h"
#include "base/font/ca_font_units.h"
#include "base/ica_stream_reader.h"

namespace {

// Character maps in the order they are tried on a new face.
constexpr FT_Encoding kCharmapPreference[] = {
    FT_ENCODING_UNICODE,        FT_ENCODING_PRC,          FT_ENCODING_BIG5,        FT_ENCODING_SJIS,
    FT_ENCODING_WANSUNG,        FT_ENCODING_JOHAB,        FT_ENCODING_MS_SYMBOL,   FT_ENCODING_ADOBE_LATIN_1,
    FT_ENCODING_ADOBE_STANDARD, FT_ENCODING_ADOBE_EXPERT, FT_ENCODING_ADOBE_CUSTOM, FT_ENCODING_APPLE_ROMAN,
};

// The stream record of a face read through ICA_StreamReader. FreeType
// closes it when the face goes (or fails to open); closing frees it.
unsigned long ReadStream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  auto* reader = static_cast<ICA_StreamReader*>(stream->descriptor.pointer);
  const unsigned long size = stream->size;
  // FreeType calls with count 0 to seek and reads the result as an error code, not as a byte
  // count. Seeking to exactly the end is allowed.
  if (count == 0) return offset > size ? 1 : 0;  // a seek: nonzero is an error
  if (offset >= size) return 0;
  // Shortens a read that runs past the end: with size 1000, offset 990 and count 64 it reads 10
  // bytes.
  unsigned long n = size - offset < count ? size - offset : count;
  if (!reader->SetPosition(static_cast<int>(offset)) || !reader->ReadBlock(buffer, static_cast<int>(n))) return 0;
  return n;
}

// Frees the record but not the reader behind it, which stays the caller's.
void CloseStream(FT_Stream stream) { delete stream; }

// The font character-set code of CA_UnicodeToCharCode for a double-byte
// character map, or -1.
int CharsetOfMap(FT_Encoding encoding) {
  switch (encoding) {
    case FT_ENCODING_JOHAB:
      return 12;
    case FT_ENCODING_BIG5:
      return 9;
    case FT_ENCODING_PRC:
      return 8;
    case FT_ENCODING_SJIS:
      return 10;
    case FT_ENCODING_WANSUNG:
      return 11;
    default:
      return -1;
  }
}

}  // namespace

CCA_FontEngine::CCA_FontEngine() {
  FT_Library library = nullptr;
  // If FreeType fails to start, m_library stays null and both loaders refuse every request.
  if (FT_Init_FreeType(&library) == 0) m_library = library;
}

CCA_FontEngine::~CCA_FontEngine() {
  // This also closes faces still open in the library, so a face must not be used or released after
  // the engine is gone.
  if (m_library) FT_Done_FreeType(m_library);
}

CA_FontFace CCA_FontEngine::SetUpFace(int error, CA_FontFace face) {
  if (error || !face) {
    std::fputs(" There is some error when New Face ", stdout);
    std::fflush(stdout);
    return nullptr;
  }
  FT_Set_Pixel_Sizes(face, 64, 64);  // bitmap-only faces refuse; they keep their size
  // FT_Select_Charmap fails for an encoding the face lacks, so the first one present wins. If none
  // is, the face keeps whatever FreeType chose on opening.
  for (FT_Encoding encoding : kCharmapPreference)
    if (FT_Select_Charmap(face, encoding) == 0) break;
  return face;
}

CA_FontFace CCA_FontEngine::LoadFaceFromMemory(const uint8_t* data, int size, int faceIndex) {
  // Refusals go through SetUpFace with an error, so they are reported like a failed open. A
  // negative index would make FreeType merely probe the data, not open a usable face.
  if (!m_library || !data || size <= 0 || faceIndex < 0) return SetUpFace(1, nullptr);
  FT_Face face = nullptr;
  // FreeType reads from data for as long as the face lives, so the caller must keep it until
  // ReleaseFace.
  int error = FT_New_Memory_Face(m_library, data, size, faceIndex, &face);
  return SetUpFace(error, face);
}

CA_FontFace CCA_FontEngine::LoadFaceFromStream(ICA_StreamReader* reader, int faceIndex) {
  if (!m_library || !reader || reader->GetSize() <= 0 || faceIndex < 0) return SetUpFace(1, nullptr);
  // The parentheses zero the record, so the fields not set below start empty.
  FT_Stream stream = new (std::nothrow) FT_StreamRec();
  if (!stream) return SetUpFace(1, nullptr);
  stream->size = static_cast<unsigned long>(reader->GetSize());
  // The face reads glyphs through the reader later on, so the reader must outlive it.
  stream->descriptor.pointer = reader;
  stream->read = ReadStream;
  stream->close = CloseStream;
  FT_Open_Args args = {};
  args.flags = FT_OPEN_STREAM;
  args.stream = stream;
  FT_Face face = nullptr;
  // From this call on the record belongs to FreeType, even when opening fails; deleting it here
  // would free it twice.
  int error = FT_Open_Face(m_library, &args, faceIndex, &face);
  return SetUpFace(error, face);
}

CCA_String CCA_FontEngine::GetPostScriptName(CA_FontFace face) {
  if (!face) return CCA_String();
  const char* name = FT_Get_Postscript_Name(face);
  return name ? CCA_String(name) : CCA_String();
}

CCA_String CCA_FontEngine::GetFamilyName(CA_FontFace face) {
  return face && face->family_name ? CCA_String(face->family_name) : CCA_String();
}

bool CCA_FontEngine::IsBold(CA_FontFace face) { return face && (face->style_flags & FT_STYLE_FLAG_BOLD); }

bool CCA_FontEngine::IsItalic(CA_FontFace face) { return face && (face->style_flags & FT_STYLE_FLAG_ITALIC); }

CCA_Rect CCA_FontEngine::GetBBox(CA_FontFace face) {
  if (!face) return CCA_Rect();
  const int em = face->units_per_EM;
  const FT_BBox& box = face->bbox;
  // Division cuts towards zero: with 2048 units per em, -434 becomes -211, not -212.
  return CCA_Rect(CA_FontUnitsToThousandths(box.xMin, em), CA_FontUnitsToThousandths(box.yMin, em),
                  CA_FontUnitsToThousandths(box.xMax, em), CA_FontUnitsToThousandths(box.yMax, em));
}

int CCA_FontEngine::GetAscent(CA_FontFace face) {
  return face ? CA_FontUnitsToThousandths(face->ascender, face->units_per_EM) : 0;
}

int CCA_FontEngine::GetDescent(CA_FontFace face) {
  return face ? CA_FontUnitsToThousandths(face->descender, face->units_per_EM) : 0;
}

int CCA_FontEngine::GetCharmapEncoding(CA_FontFace face) {
  // A face without an active map and one whose encoding is not listed below both give
  // CA_CHARMAP_NONE.
  if (!face || !face->charmap) return CA_CHARMAP_NONE;
  switch (face->charmap->encoding) {
    case FT_ENCODING_UNICODE:
      return CA_CHARMAP_UNICODE;
    case FT_ENCODING_ADOBE_STANDARD:
      return CA_CHARMAP_ADOBE_STANDARD;
    case FT_ENCODING_ADOBE_EXPERT:
      return CA_CHARMAP_ADOBE_EXPERT;
    case FT_ENCODING_ADOBE_LATIN_1:
      return CA_CHARMAP_ADOBE_LATIN1;
    case FT_ENCODING_OLD_LATIN_2:
      return CA_CHARMAP_LATIN2;
    case FT_ENCODING_APPLE_ROMAN:
      return CA_CHARMAP_APPLE_ROMAN;
    case FT_ENCODING_ADOBE_CUSTOM:
      return CA_CHARMAP_ADOBE_CUSTOM;
    case FT_ENCODING_MS_SYMBOL:
      return CA_CHARMAP_SYMBOL;
    case FT_ENCODING_PRC:
      return CA_CHARMAP_GB2312;
    case FT_ENCODING_BIG5:
      return CA_CHARMAP_BIG5;
    case FT_ENCODING_SJIS:
      return CA_CHARMAP_SJIS;
    case FT_ENCODING_JOHAB:
      return CA_CHARMAP_JOHAB;
    case FT_ENCODING_WANSUNG:
      return CA_CHARMAP_WANSUNG;
    default:
      return CA_CHARMAP_NONE;
  }
}

uint32_t CCA_FontEngine::CharToGlyph(CA_FontFace face, uint32_t unicode) {
  if (!face) return 0;
  const int charset = face->charmap ? CharsetOfMap(face->charmap->encoding) : -1;
  // Other maps, Unicode among them, are asked with the value unchanged.
  if (charset < 0) return FT_Get_Char_Index(face, unicode);
  // The conversion takes 16 bits, and the cast would turn 0x1F600 into the unrelated 0xF600. Glyph
  // 0 stands for a missing character.
  if (unicode > 0xFFFF) return 0;
  // The set's bytes come packed first byte lowest; the map wants the
  // first byte highest (GBK D6 D0 is looked up as 0xD6D0).
  uint32_t bytes = CA_UnicodeToCharCode(charset, static_cast<char16_t>(unicode));
  if (bytes == 0) return 0;
  // Reverses the bytes: 0xD0D6 starts as 0xD6, the next byte makes it 0xD6D0, and the zero after
  // that ends the loop. A single byte such as 0x41 stays as it is.
  uint32_t code = bytes & 0xFF;
  for (int i = 1; i < 4; ++i) {
    uint32_t byte = (bytes >> (8 * i)) & 0xFF;
    if (byte == 0) break;
    code = (code << 8) | byte;
  }
  return FT_Get_Char_Index(face, code);
}

namespace {

// Loads a glyph in font units for its metrics; null when it cannot be.
FT_GlyphSlot LoadUnscaled(CA_FontFace face, uint32_t glyph) {
  if (!face) return nullptr;
  // Without scaling, the metrics come in font units and do not depend on the 64 pixel size. A face
  // has one glyph slot, so the next load overwrites what is returned here.
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH) != 0) return nullptr;
  return face->glyph;
}

}  // namespace

int CCA_FontEngine::GetGlyphWidth(CA_FontFace face, uint32_t glyph) {
  FT_GlyphSlot slot = LoadUnscaled(face, glyph);
  // A non-null slot also proves that face is not null. An advance of 1139 at 2048 units per em
  // gives 556.
  return slot ? CA_FontUnitsToThousandths(slot->metrics.horiAdvance, face->units_per_EM) : 0;
}

int CCA_FontEngine::GetGlyphVertAdvance(CA_FontFace face, uint32_t glyph) {
  FT_GlyphSlot slot = LoadUnscaled(face, glyph);
  return slot ? CA_FontUnitsToThousandths(slot->metrics.vertAdvance, face->units_per_EM) : 0;
}

CCA_Rect CCA_FontEngine::GetGlyphBBox(CA_FontFace face, uint32_t glyph) {
  FT_GlyphSlot slot = LoadUnscaled(face, glyph);
  if (!slot) return CCA_Rect();
  const FT_Glyph_Metrics& m = slot->metrics;
  const int em = face->units_per_EM;
  // Bearing Y is the top edge above the baseline, so the bottom is top minus height: 700 - 900 =
  // -200. Edges are summed in font units first, so each is cut just once.
  return CCA_Rect(CA_FontUnitsToThousandths(m.horiBearingX, em),
                  CA_FontUnitsToThousandths(m.horiBearingY - m.height, em),
                  CA_FontUnitsToThousandths(m.horiBearingX + m.width, em),
                  CA_FontUnitsToThousandths(m.horiBearingY, em));
}

void CCA_FontEngine::ReleaseFace(CA_FontFace face) {
  // For a face opened from a stream this also runs CloseStream. Memory behind a face may be freed
  // after this, not before.
  if (face) FT_Done_Face(face);
}
