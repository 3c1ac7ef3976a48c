// The shared font data behind CCA_Font and the font mapper: one file entry
// per distinct font file or font data, holding the bytes and one face
// entry per face index loaded from them. A face entry carries the face and
// its glyph-outline cache; every font using the face holds one use of it.
#pragma once

#include "base/cca_mutex_object.h"
#include "base/cca_ptr_map.h"
#include "base/cca_str_ptr_map.h"
#include "base/font/ica_font.h"

class CCA_FontFile;
class CCA_Path;
class ICA_StreamReader;

// Deletes every CCA_Path the map holds and empties it.
void CA_DeleteOutlines(CCA_StrPtrMap& outlines);

// A lock and a count that starts at 1, raised and dropped under the lock.
class CCA_FontCounted : public CCA_MutexObject {
 public:
  void AddRef();
  // One less; the count left.
  int Release();

 protected:
  int m_count = 1;
};

class CCA_FontFaceEntry : public CCA_FontCounted {
 public:
  // Takes the face; the entry starts with one use.
  CCA_FontFaceEntry(CA_FontFace face, CCA_FontFile* file);
  // Frees the cached outlines. The face goes with ReleaseFace.
  ~CCA_FontFaceEntry() override;

  CA_FontFace GetFace() const { return m_face; }
  CCA_FontFile* GetFontFile() const { return m_file; }
  int GetUseCount() const { return m_count; }

  // The cached outline under key, or null. Caller holds this entry's lock.
  CCA_Path* FindOutline(const char* key) const { return static_cast<CCA_Path*>(m_outlines.GetValue(key)); }
  bool HasOutline(const char* key) const { return m_outlines.Contains(key); }
  // Files a new outline under key; the entry owns it from now on.
  void StoreOutline(const char* key, CCA_Path* path);
  int GetOutlineCount() const { return m_outlines.GetCount(); }

 private:
  CCA_StrPtrMap m_outlines;
  CA_FontFace m_face;
  CCA_FontFile* m_file;
};

class CCA_FontFile : public CCA_FontCounted {
 public:
  // Owns the stream (the font's bytes); starts with one reference.
  explicit CCA_FontFile(ICA_StreamReader* stream);
  ~CCA_FontFile() override;

  ICA_StreamReader* GetStream() const { return m_stream; }
  int GetRefCount() const { return m_count; }

  CCA_FontFaceEntry* GetFaceEntry(int index);
  void SetFaceEntry(int index, CCA_FontFaceEntry* entry);
  void RemoveFaceEntry(CCA_FontFaceEntry* entry);
  // The entry of face, or null.
  CCA_FontFaceEntry* FindFace(CA_FontFace face);
  // Face entries still filed (for the manager's clean-up).
  CCA_PtrMap& FaceEntries() { return m_faces; }

 private:
  // The index under which the first entry that pred accepts is filed, and
  // the entry; null when none is.
  template <class Pred>
  CCA_FontFaceEntry* FindEntry(Pred pred, void** index);

  ICA_StreamReader* m_stream;
  CCA_PtrMap m_faces;  // face index -> CCA_FontFaceEntry*
};
