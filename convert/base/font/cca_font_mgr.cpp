/*
 * Maps keys to shared font files and tears faces down when their last use ends. ReleaseFace finds
 * the entry by walking the files, drops a use and, at zero, lets DestroyFaceEntry take down the
 * entry and perhaps its file. Locks are taken manager first, then file or entry. Because
 * ReleaseFace calls other locking methods while it holds the manager's lock, that lock must be
 * re-entrant.
 */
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
  EachFile([&](const CCA_String&, CCA_FontFile* file) {
    files.push_back(file);
    return false;
  });
  m_files.RemoveAll();
  // Use counts are ignored here. Each face is released before its file is deleted, since the face
  // may still read the file's stream.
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

template <class Visit>
bool CCA_FontMgr::EachFile(Visit visit) {
  CA_POSITION pos = m_files.GetFirstPosition();
  while (pos) {
    CCA_String key;
    void* value = nullptr;
    m_files.GetNextPair(pos, key, value);
    if (visit(key, static_cast<CCA_FontFile*>(value))) return true;
  }
  return false;
}

void CCA_FontMgr::RemoveFontFile(CCA_FontFile* file) {
  CCA_AutoLock lock(this);
  CCA_String found;
  // The comma expression copies the key and stops the walk; the removal waits until the walk is
  // over.
  if (EachFile([&](const CCA_String& key, CCA_FontFile* f) { return f == file && (found = key, true); }))
    m_files.Remove(found);
}

CCA_FontFaceEntry* CCA_FontMgr::FindFaceEntry(CCA_Font* font) {
  return font ? FindFaceEntry(font->GetFace()) : nullptr;
}

CCA_FontFaceEntry* CCA_FontMgr::FindFaceEntry(CA_FontFace face) {
  if (!face) return nullptr;
  CCA_AutoLock lock(this);
  CCA_FontFaceEntry* entry = nullptr;
  EachFile([&](const CCA_String&, CCA_FontFile* file) { return (entry = file->FindFace(face)) != nullptr; });
  return entry;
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
  // Both are read now because the entry is deleted before they are last used.
  CCA_FontFile* file = entry->GetFontFile();
  CA_FontFace face = entry->GetFace();
  if (file) file->RemoveFaceEntry(entry);
  delete entry;
  if (m_engine) m_engine->ReleaseFace(face);
  if (!file) return;
  // Each destroyed face entry gives up one file reference. The file goes only after the engine has
  // let go of the face that may read its stream.
  if (file->Release() <= 0) {
    RemoveFontFile(file);
    delete file;
  }
}
