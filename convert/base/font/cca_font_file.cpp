/*
 * Counts the uses of font files and their faces, and files face entries by index. Release only
 * reports the count left; deleting at zero is the caller's job, which CCA_FontMgr does. A file
 * frees its stream but not the entries in m_faces, so those must be destroyed first.
 */
#include "base/font/cca_font_file.h"

#include "base/cca_auto_lock.h"
#include "base/cca_path.h"
#include "base/ica_stream_reader.h"

void CA_DeleteOutlines(CCA_StrPtrMap& outlines) {
  CA_POSITION pos = outlines.GetFirstPosition();
  while (pos) {
    CCA_String key;
    void* path = nullptr;
    outlines.GetNextPair(pos, key, path);
    // The cast restores the type so that the path's destructor runs; the map is emptied only after
    // the walk.
    delete static_cast<CCA_Path*>(path);
  }
  outlines.RemoveAll();
}

void CCA_FontCounted::AddRef() {
  CCA_AutoLock lock(this);
  ++m_count;
}

int CCA_FontCounted::Release() {
  CCA_AutoLock lock(this);
  return --m_count;
}

CCA_FontFaceEntry::CCA_FontFaceEntry(CA_FontFace face, CCA_FontFile* file) : m_face(face), m_file(file) {}

CCA_FontFaceEntry::~CCA_FontFaceEntry() { CA_DeleteOutlines(m_outlines); }

void CCA_FontFaceEntry::StoreOutline(const char* key, CCA_Path* path) {
  // An outline already under key is freed, so pointers to it obtained earlier become invalid.
  delete static_cast<CCA_Path*>(m_outlines.GetValue(key));
  m_outlines.Set(key, path);
}

CCA_FontFile::CCA_FontFile(ICA_StreamReader* stream) : m_stream(stream) {}

CCA_FontFile::~CCA_FontFile() { delete m_stream; }

CCA_FontFaceEntry* CCA_FontFile::GetFaceEntry(int index) {
  CCA_AutoLock lock(this);
  return static_cast<CCA_FontFaceEntry*>(m_faces.GetValue(reinterpret_cast<void*>(static_cast<intptr_t>(index))));
}

void CCA_FontFile::SetFaceEntry(int index, CCA_FontFaceEntry* entry) {
  CCA_AutoLock lock(this);
  m_faces.Set(reinterpret_cast<void*>(static_cast<intptr_t>(index)), entry);
}

template <class Pred>
CCA_FontFaceEntry* CCA_FontFile::FindEntry(Pred pred, void** index) {
  // Takes no lock itself: RemoveFaceEntry and FindFace already hold the file's.
  CA_POSITION pos = m_faces.GetFirstPosition();
  while (pos) {
    void* value = nullptr;
    // *index is overwritten at each step, so it means something only when an entry is returned.
    m_faces.GetNextPair(pos, *index, value);
    auto* entry = static_cast<CCA_FontFaceEntry*>(value);
    if (entry && pred(entry)) return entry;
  }
  return nullptr;
}

void CCA_FontFile::RemoveFaceEntry(CCA_FontFaceEntry* entry) {
  CCA_AutoLock lock(this);
  void* index = nullptr;
  if (FindEntry([entry](CCA_FontFaceEntry* e) { return e == entry; }, &index)) m_faces.Remove(index);
}

CCA_FontFaceEntry* CCA_FontFile::FindFace(CA_FontFace face) {
  CCA_AutoLock lock(this);
  void* index = nullptr;
  return FindEntry([face](CCA_FontFaceEntry* e) { return e->GetFace() == face; }, &index);
}
