/*
 * Turns a requested family name, weight, slant and character set into a loaded face, and keeps one
 * default font for callers without a name. MapFont cleans the name, resolves it through the name
 * tables, asks the catalogue for a match, then gets the font file through FileEntry and the face
 * from that file. Files and faces are shared through the context's font manager, so a context with
 * a font manager and a font engine must exist before MapFont can succeed. GetDefaultFont bypasses
 * the manager and holds its own font.
 */
#include "base/font/win_font_mapper.h"

#include <string>

#include "base/ca_charset.h"
#include "base/ca_memory.h"
#include "base/ca_stream.h"
#include "base/cca_context.h"
#include "base/font/ca_standard_font_name.h"
#include "base/font/cca_font.h"
#include "base/font/cca_font_mgr.h"
#include "base/font/ica_font_engine.h"

namespace {

// Manager keys of installed font files (data keys start "data:").
CCA_String FileKey(const CA_FontMatch& match) { return CCA_String(("file:" + match.file).c_str()); }

// Whether part occurs in text after its first character.
bool ContainsAfterFirst(const CCA_String& text, const char* part) {
  // Searching from index 1 means a family whose name merely starts with the word is not taken as
  // styled: "arial bold" matches "bold", "bold" alone does not.
  return text.GetLength() > 1 && std::string(text.GetCStr()).find(part, 1) != std::string::npos;
}

}  // namespace

Win_FontMapper::Win_FontMapper(ICA_FontCatalog* catalog)
    : m_catalog(catalog ? catalog : CA_CreateFontconfigCatalog()) {
  m_names.Build(m_catalog.get());
}

// Defined here because the header only forward-declares CCA_Font, and unique_ptr needs the
// complete type to delete it.
Win_FontMapper::~Win_FontMapper() = default;

int Win_FontMapper::GdiCharset(int charset) {
  switch (charset) {
    case 1:
      return CA_ANSI_CHARSET;
    case 2:
      return CA_SYMBOL_CHARSET;
    case 4:
      return CA_GB2312_CHARSET;
    case 5:
      return CA_CHINESEBIG5_CHARSET;
    case 6:
      return CA_SHIFTJIS_CHARSET;
    case 7:
      return CA_HANGUL_CHARSET;
    case 8:
      return CA_JOHAB_CHARSET;
    // Code 3 has no case of its own, so it gives the default set just as values outside 1..8 do.
    default:
      return CA_DEFAULT_CHARSET;
  }
}

CCA_FontFile* Win_FontMapper::FileEntry(const CA_FontMatch& match, bool* created) {
  *created = false;
  CCA_Context* context = CCA_Context::Get();
  CCA_FontMgr* manager = context ? context->GetFontMgr() : nullptr;
  if (!manager) return nullptr;
  // The key holds the file but not the face index, so several faces of one collection share a
  // single entry.
  const CCA_String key = FileKey(match);
  if (CCA_FontFile* file = manager->GetFontFile(key)) return file;
  int size = 0;
  uint8_t* data = m_catalog->ReadFontFile(match, &size);
  if (!data) return nullptr;
  auto* file = new CCA_FontFile(CA_CreateMemoryStreamReader(data, size, true));
  manager->SetFontFile(key, file);
  *created = true;
  return file;
}

CA_FontFace Win_FontMapper::MapFont(const char16_t* family, int charset, int weight, bool italic) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  CCA_Context* context = CCA_Context::Get();
  ICA_FontEngine* engine = context ? context->GetFontEngine() : nullptr;
  CCA_FontMgr* manager = context ? context->GetFontMgr() : nullptr;
  if (!engine || !manager) return nullptr;

  // Names go through UTF-8, which holds every name unchanged.
  CCA_String name = family ? CA_WideToUTF8(family) : CCA_String();
  CA_GetStandardFontName(name);
  const CCA_String lower = CCA_FontNameTables::Lower(name);
  // A style word in the name only raises the weight: "Arial Bold" at 400 becomes 700, while a
  // request for 500 or 900 keeps its value.
  if (ContainsAfterFirst(lower, "bold") && weight <= 400) weight = 700;
  if (ContainsAfterFirst(lower, "italic")) italic = true;

  CCA_String resolved;
  // An unresolved name is still passed on, leaving the catalogue to find the closest font.
  if (!m_names.Resolve(name, &resolved)) resolved = name;
  CA_FontRequest request;
  request.face = resolved.GetCStr();
  request.weight = weight;
  request.italic = italic;
  request.charset = GdiCharset(charset);
  CA_FontMatch match;
  if (!m_catalog->Match(request, &match) || match.face.empty()) return nullptr;

  bool created = false;
  CCA_FontFile* file = FileEntry(match, &created);
  if (!file) return nullptr;
  if (CCA_FontFaceEntry* entry = file->GetFaceEntry(match.faceIndex)) {
    entry->AddRef();
    return entry->GetFace();
  }
  CA_FontFace face = engine->LoadFaceFromStream(file->GetStream(), match.faceIndex);
  // Only a file entry made by this call is undone, since an older one may serve other faces. It
  // leaves the manager before deletion so that no dangling pointer stays there.
  if (!face) {
    if (created) {
      manager->RemoveFontFile(file);
      delete file;
    }
    return nullptr;
  }
  file->SetFaceEntry(match.faceIndex, new CCA_FontFaceEntry(face, file));
  // A file that was already registered gains a reference for the added face; a new one keeps the
  // count it was constructed with.
  if (!created) file->AddRef();
  return face;
}

ICA_Font* Win_FontMapper::GetDefaultFont() {
  if (m_defaultTried) return m_defaultFont.get();
  // Set before the attempt, so a failure is remembered too and later calls return null without
  // searching again.
  m_defaultTried = true;
  CA_FontRequest request;  // no face name, the default character set
  CA_FontMatch match;
  if (!m_catalog->Match(request, &match)) return nullptr;
  int size = 0;
  uint8_t* data = m_catalog->ReadFontFile(match, &size);
  if (!data) return nullptr;
  std::unique_ptr<ICA_StreamReader> stream(CA_CreateMemoryStreamReader(data, size, true));
  std::unique_ptr<CCA_Font> font(new CCA_Font());
  if (stream && font->LoadFromStream(stream.get(), match.faceIndex)) m_defaultFont = std::move(font);
  return m_defaultFont.get();
}
