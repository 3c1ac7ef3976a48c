#include "base/font/cca_font_mgr.h"

#include <vector>

#include "base/cca_auto_lock.h"
#include "base/font/cca_font.h"
#include "base/font/ica_font_engine.h"

CCA_FontMgr::CCA_FontMgr(ICA_FontEngine* engine) : m_engine(engine) {}

CCA_FontMgr::~CCA_FontMgr() {
  // Fonts are released before the context; whatever is left (a font its
  // owner never destroyed) is freed here while the engine still stands.
  std::vector<CCA_FontFile*> files;
  CA_POSITION pos = m_files.GetFirstPosition();
  while (pos) {
    CCA_String key;
    void* value = nullptr;
    m_files.GetNextPair(pos, key, value);
    files.push_back(static_cast<CCA_FontFile*>(value));
  }
  m_files.RemoveAll();
  for (CCA_FontFile* file : files) {
    CA_POSITION facePos = file->FaceEntries().GetFirstPosition();
    while (facePos) {
      void* index = nullptr;
      void* value = nullptr;
      file->FaceEntries().GetNextPair(facePos, index, value);
      auto* entry = static_cast<CCA_FontFaceEntry*>(value);
      if (m_engine) m_engine->ReleaseFace(entry->GetFace());
      delete entry;
    }
    delete file;
  }
}

CCA_FontFile* CCA_FontMgr::GetFontFile(const char* key) {
  CCA_AutoLock lock(this);
  return static_cast<CCA_FontFile*>(m_files.GetValue(key));
}

void CCA_FontMgr::SetFontFile(const char* key, CCA_FontFile* file) {
  CCA_AutoLock lock(this);
  m_files.Set(key, file);
}

void CCA_FontMgr::RemoveFontFile(CCA_FontFile* file) {
  CCA_AutoLock lock(this);
  CA_POSITION pos = m_files.GetFirstPosition();
  while (pos) {
    CCA_String key;
    void* value = nullptr;
    m_files.GetNextPair(pos, key, value);
    if (value == file) {
      m_files.Remove(key);
      return;
    }
  }
}

CCA_FontFaceEntry* CCA_FontMgr::FindFaceEntry(CCA_Font* font) {
  return font ? FindFaceEntry(font->GetFace()) : nullptr;
}

CCA_FontFaceEntry* CCA_FontMgr::FindFaceEntry(CA_FontFace face) {
  if (!face) return nullptr;
  CCA_AutoLock lock(this);
  CA_POSITION pos = m_files.GetFirstPosition();
  while (pos) {
    CCA_String key;
    void* value = nullptr;
    m_files.GetNextPair(pos, key, value);
    if (CCA_FontFaceEntry* entry = static_cast<CCA_FontFile*>(value)->FindFace(face)) return entry;
  }
  return nullptr;
}

bool CCA_FontMgr::ReleaseFace(CA_FontFace face) {
  if (!face) return false;
  CCA_AutoLock lock(this);
  CCA_FontFaceEntry* entry = FindFaceEntry(face);
  if (!entry) {
    if (m_engine) m_engine->ReleaseFace(face);
    return true;
  }
  if (entry->Release() <= 0) DestroyFaceEntry(entry);
  return true;
}

void CCA_FontMgr::DestroyFaceEntry(CCA_FontFaceEntry* entry) {
  CCA_FontFile* file = entry->GetFontFile();
  CA_FontFace face = entry->GetFace();
  if (file) file->RemoveFaceEntry(entry);
  delete entry;
  if (m_engine) m_engine->ReleaseFace(face);
  if (!file) return;
  if (file->Release() <= 0) {
    RemoveFontFile(file);
    delete file;
  }
}
