// A destination (page and view) shared by bookmarks and goto actions, and
// the bookmark list of a document.
#pragma once

#include "base/cca_array_template.h"
#include "base/cca_object.h"
#include "base/cca_string.h"
#include "base/ica_xml_node.h"

class COFD_Document;

class COFD_Dest : public CCA_Object {
 public:
  explicit COFD_Dest(COFD_Document* document = nullptr) : m_document(document) {}

  void Load(ICA_XMLNode* dest);
  // Appends a new Dest element to parent and returns it.
  ICA_XMLNode* Write(ICA_XMLNode* parent);

  int m_type = 0;  // 0 XYZ, 1 Fit, 2 FitH, 3 FitV, 4 FitR
  unsigned m_pageID = 0;
  float m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
  float m_zoom = 1;
  int m_pageIndex = -1;
  COFD_Document* m_document;
  bool m_modified = false;
};

class COFD_Bookmarks : public CCA_Object {
 public:
  explicit COFD_Bookmarks(COFD_Document* document) : m_document(document) {}
  ~COFD_Bookmarks() override;

  void Load(ICA_XMLNode* bookmarks);
  // Appends a new Bookmarks element to parent and returns it.
  ICA_XMLNode* Write(ICA_XMLNode* parent);

  int GetCount() const { return m_names.GetSize(); }
  const CCA_String& GetName(int index) const { return m_names[index]; }
  COFD_Dest* GetDest(int index) { return m_dests[index]; }
  // Appends a bookmark; the list takes the destination.
  void Add(const char* name, COFD_Dest* dest);
  void RemoveAll();

  // The list or any destination changed since the last save.
  bool IsChanged() const;
  void ClearChanged();

 private:
  CCA_ArrayTemplate<CCA_String> m_names;
  CCA_ArrayTemplate<COFD_Dest*> m_dests;
  COFD_Document* m_document;
  bool m_changed = false;
};
