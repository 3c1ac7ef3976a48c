// The annotations of a document: the Annotations.xml index with one Page
// entry per annotated page, and one list (COFD_PageAnnots) per page, held
// in the page's Annotation.xml or inline in the index.
#pragma once

#include <map>
#include <memory>

#include "base/cca_array_template.h"
#include "base/cca_string.h"
#include "base/ica_xml_doc.h"

class COFD_Document;
class COFD_Annot;

class COFD_PageAnnots {
 public:
  // A list read from a package file (an empty list when it does not parse).
  COFD_PageAnnots(COFD_Document* document, const char* path, int pageID);
  // A list over an element already loaded (the index's Page entry).
  COFD_PageAnnots(COFD_Document* document, ICA_XMLNode* element, int pageID);
  ~COFD_PageAnnots();
  COFD_PageAnnots(const COFD_PageAnnots&) = delete;
  COFD_PageAnnots& operator=(const COFD_PageAnnots&) = delete;

  // Takes the annotation.
  void AddAnnot(COFD_Annot* annot);
  // Removes and frees the annotation at index.
  void RemoveAnnot(int index);
  int GetCount() const { return m_annots.GetSize(); }
  COFD_Annot* GetAt(int index) const { return index >= 0 && index < m_annots.GetSize() ? m_annots[index] : nullptr; }
  int GetPageID() const { return m_pageID; }
  const CCA_String& GetPath() const { return m_path; }
  COFD_Document* GetDocument() const { return m_document; }

  void SetModified() { m_modified = true; }
  bool IsModified() const { return m_modified || (m_xmlDoc && m_xmlDoc->IsModified()); }
  void Save();
  // Saves when modified and frees the annotations.
  void Close();

 private:
  void ReadAnnots();

  ICA_XMLNode* m_root = nullptr;
  COFD_Document* m_document;
  int m_pageID;
  std::unique_ptr<ICA_XMLDoc> m_xmlDoc;
  CCA_String m_path;
  CCA_ArrayTemplate<COFD_Annot*> m_annots;
  bool m_modified = false;
  bool m_closed = false;
};

class COFD_Annotations {
 public:
  COFD_Annotations(const char* indexPath, COFD_Document* document);
  ~COFD_Annotations();
  COFD_Annotations(const COFD_Annotations&) = delete;
  COFD_Annotations& operator=(const COFD_Annotations&) = delete;

  // Once; 1 when an index or a page's AnnotLoc was found.
  int Load();
  // A new index file under the document folder, named by Document.xml.
  int CreateFile();
  COFD_PageAnnots* GetPageAnnots(int pageID);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  // The page's list, made with its Annotation.xml when missing.
  COFD_PageAnnots* AddPage(int pageID);
  bool IsModified() const;
  void Save();
  const CCA_String& GetIndexPath() const { return m_indexPath; }

 private:
  CCA_String IndexFolder() const;

  ICA_XMLNode* m_root = nullptr;
  CCA_String m_indexPath;
  std::unique_ptr<ICA_XMLDoc> m_indexDoc;
  COFD_Document* m_document;
  std::map<int, std::unique_ptr<COFD_PageAnnots>> m_pages;
  bool m_loaded = false;
  int m_loadResult = 0;
};
