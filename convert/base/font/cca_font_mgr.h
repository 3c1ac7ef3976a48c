// The context's cache of font data and faces: file entries under a key,
// either the font file an installed font came from ("file:" and its
// location) or the data key of font data loaded from memory ("data:" ...),
// so that the same data is opened by the engine once however many fonts
// use it.
#pragma once

#include "base/cca_mutex_object.h"
#include "base/cca_str_ptr_map.h"
#include "base/font/cca_font_file.h"

class CCA_Font;
class ICA_FontEngine;

class CCA_FontMgr : public CCA_MutexObject {
 public:
  // The engine releases the faces of entries left at destruction.
  explicit CCA_FontMgr(ICA_FontEngine* engine);
  ~CCA_FontMgr() override;
  CCA_FontMgr(const CCA_FontMgr&) = delete;
  CCA_FontMgr& operator=(const CCA_FontMgr&) = delete;

  CCA_FontFile* GetFontFile(const char* key);
  void SetFontFile(const char* key, CCA_FontFile* file);
  // Removes the key that holds the entry (the entry itself stays).
  void RemoveFontFile(CCA_FontFile* file);
  // The face entry whose face is the font's face, over all file entries.
  CCA_FontFaceEntry* FindFaceEntry(CCA_Font* font);
  CCA_FontFaceEntry* FindFaceEntry(CA_FontFace face);
  // Drops one use of the face's entry, destroying the entry at the last
  // use and its file entry with its last face; a face that no entry holds
  // is released by the engine at once. False for a null face.
  bool ReleaseFace(CA_FontFace face);

  int GetFileCount() const { return m_files.GetCount(); }

 private:
  void DestroyFaceEntry(CCA_FontFaceEntry* entry);
  // Calls visit(key, file) for each file entry until it returns true;
  // whether one did.
  template <class Visit>
  bool EachFile(Visit visit);

  ICA_FontEngine* m_engine;
  CCA_StrPtrMap m_files;  // key -> CCA_FontFile*
};
