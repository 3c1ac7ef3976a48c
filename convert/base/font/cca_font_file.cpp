#include "base/font/cca_font_file.h"

#include "base/cca_auto_lock.h"
#include "base/cca_path.h"
#include "base/ica_stream_reader.h"

CCA_FontFaceEntry::CCA_FontFaceEntry(CA_FontFace face, CCA_FontFile* file) : m_face(face), m_file(file) {}

CCA_FontFaceEntry::~CCA_FontFaceEntry() {
  CA_POSITION pos = m_outlines.GetFirstPosition();
  while (pos) {
    CCA_String key;
    void* path = nullptr;
    m_outlines.GetNextPair(pos, key, path);
    delete static_cast<CCA_Path*>(path);
  }
  m_outlines.RemoveAll();
}

void CCA_FontFaceEntry::AddRef() {
  CCA_AutoLock lock(this);
  ++m_useCount;
}

int CCA_FontFaceEntry::Release() {
  CCA_AutoLock lock(this);
  return --m_useCount;
}

void CCA_FontFaceEntry::StoreOutline(const char* key, CCA_Path* path) {
  delete static_cast<CCA_Path*>(m_outlines.GetValue(key));
  m_outlines.Set(key, path);
}

CCA_FontFile::CCA_FontFile(ICA_StreamReader* stream) : m_stream(stream) {}

CCA_FontFile::~CCA_FontFile() { delete m_stream; }

void CCA_FontFile::AddRef() {
  CCA_AutoLock lock(this);
  ++m_refCount;
}

int CCA_FontFile::Release() {
  CCA_AutoLock lock(this);
  return --m_refCount;
}

CCA_FontFaceEntry* CCA_FontFile::GetFaceEntry(int index) {
  CCA_AutoLock lock(this);
  return static_cast<CCA_FontFaceEntry*>(m_faces.GetValue(reinterpret_cast<void*>(static_cast<intptr_t>(index))));
}

void CCA_FontFile::SetFaceEntry(int index, CCA_FontFaceEntry* entry) {
  CCA_AutoLock lock(this);
  m_faces.Set(reinterpret_cast<void*>(static_cast<intptr_t>(index)), entry);
}

void CCA_FontFile::RemoveFaceEntry(CCA_FontFaceEntry* entry) {
  CCA_AutoLock lock(this);
  CA_POSITION pos = m_faces.GetFirstPosition();
  while (pos) {
    void* index = nullptr;
    void* value = nullptr;
    m_faces.GetNextPair(pos, index, value);
    if (value == entry) {
      m_faces.Remove(index);
      return;
    }
  }
}

CCA_FontFaceEntry* CCA_FontFile::FindFace(CA_FontFace face) {
  CCA_AutoLock lock(this);
  CA_POSITION pos = m_faces.GetFirstPosition();
  while (pos) {
    void* index = nullptr;
    void* value = nullptr;
    m_faces.GetNextPair(pos, index, value);
    auto* entry = static_cast<CCA_FontFaceEntry*>(value);
    if (entry && entry->GetFace() == face) return entry;
  }
  return nullptr;
}
