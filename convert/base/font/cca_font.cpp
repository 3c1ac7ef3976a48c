/*
 * Loads a face from the font mapper, a stream or memory and answers metric, character and outline
 * queries on it through the context's font engine. Data loads are keyed by their bytes: the font
 * manager keeps one file object per key, which holds an entry per face index, so loading the same
 * data again reuses the open face. Each public load first releases the old face. Without a context
 * or engine, queries give zero, empty or null results.
 */
#include "base/font/cca_font.h"

#include <cstring>

#include "base/ca_memory.h"
#include "base/ca_stream.h"
#include "base/cca_auto_lock.h"
#include "base/cca_context.h"
#include "base/cca_path.h"
#include "base/font/ca_font_data_key.h"
#include "base/font/cca_font_mgr.h"
#include "base/font/ica_font_engine.h"
#include "base/font/ica_font_mapper.h"

namespace {

// Looked up on each use, so a font that outlives the context gets null here.
ICA_FontEngine* Engine() {
  CCA_Context* context = CCA_Context::Get();
  return context ? context->GetFontEngine() : nullptr;
}

CCA_FontMgr* Manager() {
  CCA_Context* context = CCA_Context::Get();
  return context ? context->GetFontMgr() : nullptr;
}

// A new CA_Alloc copy of the bytes, or null.
uint8_t* CopyBlock(const uint8_t* data, int size) {
  auto* block = static_cast<uint8_t*>(CA_Alloc(static_cast<size_t>(size)));
  if (block) std::memcpy(block, data, static_cast<size_t>(size));
  return block;
}

}  // namespace

CCA_Font::~CCA_Font() {
  ReleaseFace();
  CA_DeleteOutlines(m_ownOutlines);
}

void CCA_Font::ReleaseFace() {
  CCA_AutoLock lock(this);
  if (!m_face) return;
  // The manager comes first because a face may be shared with other fonts; the engine closes it
  // directly when there is no manager. With neither, the pointer is just dropped.
  if (CCA_FontMgr* manager = Manager())
    manager->ReleaseFace(m_face);
  else if (ICA_FontEngine* engine = Engine())
    engine->ReleaseFace(m_face);
  m_face = nullptr;
}

bool CCA_Font::LoadSystemFont(const char16_t* family, int charset, int weight, bool italic) {
  ReleaseFace();
  CCA_AutoLock lock(this);
  CCA_Context* context = CCA_Context::Get();
  ICA_FontMapper* mapper = context ? context->GetFontMapper() : nullptr;
  if (!mapper) return false;
  m_face = mapper->MapFont(family, charset, weight, italic);
  return m_face != nullptr;
}

bool CCA_Font::LoadFromStream(ICA_StreamReader* reader, int faceIndex) {
  ReleaseFace();
  CCA_AutoLock lock(this);
  if (!reader) return false;
  uint8_t* block = CA_ReadStreamBlock(reader, 0, reader->GetSize());
  if (!block) return false;
  // The block is passed both as the data and as the owned block, so LoadFromData must keep or free
  // it on every path.
  return LoadFromData(block, reader->GetSize(), block, faceIndex, false);
}

bool CCA_Font::LoadFromMemory(const uint8_t* data, int size) {
  ReleaseFace();
  CCA_AutoLock lock(this);
  if (!data || size <= 0) return false;
  // The data stays the caller's, so a new file object gets a copy of it.
  return LoadFromData(data, size, nullptr, 0, true);
}

bool CCA_Font::LoadFromData(const uint8_t* data, int size, uint8_t* owned, int faceIndex, bool unwrapEot) {
  CCA_FontMgr* manager = Manager();
  ICA_FontEngine* engine = Engine();
  // The key covers the bytes as passed in, before any unwrapping, so the same wrapped font finds
  // its file again without being decoded.
  m_key = CA_FontDataKey(data, size);
  m_eot.reset();
  if (!manager || !engine) {
    CA_Free(owned);
    return false;
  }
  CA_EotHeader header;
  // Parsed even when the file is already known, so that GetEotHeader also answers for a shared
  // load.
  if (unwrapEot && CA_ParseEotHeader(data, size, &header)) m_eot.reset(new CA_EotHeader(header));
  CCA_FontFile* file = manager->GetFontFile(m_key);
  const bool fileExisted = file != nullptr;
  if (!file) {
    const uint8_t* fontData = m_eot ? data + m_eot->fontDataOffset : data;
    const int fontSize = m_eot ? m_eot->fontDataSize : size;
    const bool xor50 = m_eot && (m_eot->flags & CA_EOT_XOR_ENCRYPTED) != 0;
    // The owned block can serve as it is only when the font data starts at its beginning;
    // otherwise the font part is copied and the owned block freed.
    uint8_t* bytes = owned && fontData == data ? owned : CopyBlock(fontData, fontSize);
    if (bytes != owned) CA_Free(owned);
    if (!bytes) return false;
    // Undoes the XOR on our copy, not on the caller's bytes: stored 50 51 50 50 becomes 00 01 00
    // 00.
    if (xor50)
      for (int i = 0; i < fontSize; ++i) bytes[i] ^= 0x50;
    file = new CCA_FontFile(CA_CreateMemoryStreamReader(bytes, fontSize, true));
    manager->SetFontFile(m_key, file);
  } else {
    CA_Free(owned);
  }

  if (CCA_FontFaceEntry* entry = file->GetFaceEntry(faceIndex)) {
    // A known face gets one more reference on its entry, and the file's own count stays as it is.
    entry->AddRef();
    m_face = entry->GetFace();
    return m_face != nullptr;
  }
  ICA_StreamReader* stream = file->GetStream();
  // FreeType does not copy a memory font, so the file's stream must keep its buffer for as long as
  // the face is open.
  CA_FontFace face = stream ? engine->LoadFaceFromMemory(stream->GetBuffer(), stream->GetSize(), faceIndex) : nullptr;
  if (!face) {
    // Data no face can be made of is not kept for later loads.
    if (!fileExisted) {
      // Taken out of the manager before the delete, so the manager holds no dangling pointer. A
      // file that existed before stays, since other faces may use it.
      manager->RemoveFontFile(file);
      delete file;
    }
    return false;
  }
  file->SetFaceEntry(faceIndex, new CCA_FontFaceEntry(face, file));
  // A file made in this call gets no extra reference for its first face entry; a file found in the
  // manager gets one for each entry added.
  if (fileExisted) file->AddRef();
  m_face = face;
  return true;
}

CCA_String CCA_Font::GetPostScriptName() {
  ICA_FontEngine* engine = Engine();
  return m_face && engine ? engine->GetPostScriptName(m_face) : CCA_String();
}

CCA_String CCA_Font::GetFamilyName() {
  ICA_FontEngine* engine = Engine();
  return m_face && engine ? engine->GetFamilyName(m_face) : CCA_String();
}

bool CCA_Font::IsBold() {
  ICA_FontEngine* engine = Engine();
  return m_face && engine && engine->IsBold(m_face);
}

bool CCA_Font::IsItalic() {
  ICA_FontEngine* engine = Engine();
  return m_face && engine && engine->IsItalic(m_face);
}

CCA_Rect CCA_Font::GetBBox() {
  ICA_FontEngine* engine = Engine();
  return m_face && engine ? engine->GetBBox(m_face) : CCA_Rect();
}

int CCA_Font::GetAscent() {
  ICA_FontEngine* engine = Engine();
  return m_face && engine ? engine->GetAscent(m_face) : 0;
}

int CCA_Font::GetDescent() {
  ICA_FontEngine* engine = Engine();
  return m_face && engine ? engine->GetDescent(m_face) : 0;
}

int CCA_Font::GetGlyphWidth(uint32_t glyph) {
  CCA_AutoLock lock(this);
  ICA_FontEngine* engine = Engine();
  return m_face && engine ? engine->GetGlyphWidth(m_face, glyph) : 0;
}

int CCA_Font::GetGlyphVertAdvance(uint32_t glyph) {
  CCA_AutoLock lock(this);
  ICA_FontEngine* engine = Engine();
  return m_face && engine ? engine->GetGlyphVertAdvance(m_face, glyph) : 0;
}

CCA_Rect CCA_Font::GetGlyphBBox(uint32_t glyph) {
  CCA_AutoLock lock(this);
  ICA_FontEngine* engine = Engine();
  return m_face && engine ? engine->GetGlyphBBox(m_face, glyph) : CCA_Rect();
}

uint32_t CCA_Font::CharToGlyph(uint32_t unicode) {
  CCA_AutoLock lock(this);
  ICA_FontEngine* engine = Engine();
  return m_face && engine ? engine->CharToGlyph(m_face, unicode) : 0;
}

CCA_Path* CCA_Font::GetGlyphPath(uint32_t glyph, int weight, bool italic) {
  CCA_AutoLock lock(this);
  ICA_FontEngine* engine = Engine();
  if (!m_face || !engine) return nullptr;
  CCA_String key;
  // Weight and slant change the outline, so they belong to the key: glyph 36 at weight 700,
  // italic, is "36:700:1".
  key.Format("%u:%d:%d", glyph, weight, italic ? 1 : 0);
  CCA_FontMgr* manager = Manager();
  CCA_FontFaceEntry* entry = manager ? manager->FindFaceEntry(this) : nullptr;
  if (!entry) {
    auto* path = static_cast<CCA_Path*>(m_ownOutlines.GetValue(key));
    // A glyph without an outline is stored as null; Contains tells that from a glyph not asked for
    // yet, so the engine is not asked again. The cache keeps the path, so callers must not delete
    // it.
    if (!path && !m_ownOutlines.Contains(key)) {
      path = engine->GetGlyphPath(m_face, glyph, weight, italic);
      m_ownOutlines.Set(key, path);
    }
    return path;
  }
  // Fonts sharing this face have locks of their own, so the shared outlines need the entry's lock
  // too. It is taken after the font's lock; keep that order.
  CCA_AutoLock entryLock(entry);
  CCA_Path* path = entry->FindOutline(key);
  if (!path && !entry->HasOutline(key)) {
    path = engine->GetGlyphPath(m_face, glyph, weight, italic);
    entry->StoreOutline(key, path);
  }
  return path;
}
