// One document of an OFD package: its Document.xml with the common data
// (unit ID counter, page area, resource files), the page list, the small
// document records, the versions and the register of the document's
// files. Everything reached through the document belongs to it, except the
// package.
#pragma once

#include <memory>

#include "base/cca_array_template.h"
#include "base/cca_mutex_object.h"
#include "base/cca_ptr_map.h"
#include "base/cca_rect_f.h"
#include "base/cca_str_ptr_map.h"
#include "base/cca_str_str_map.h"
#include "base/cca_string.h"
#include "base/ica_xml_doc.h"
#include "ofd/cofd_action.h"
#include "ofd/cofd_dom_element.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_resource_container.h"

class COFD_Package;
class COFD_DocInfo;
class COFD_Permissions;
class COFD_VPreferences;
class COFD_Bookmarks;
class COFD_Outlines;
class CCA_Dib;
class COFD_Page;
class COFD_TemplatePage;
class COFD_ColorSpace;
class COFD_Annotations;
class COFD_Signatures;
class COFD_Attachments;
class COFD_PageForms;
class COFD_CustomTags;

// The CommonData element of Document.xml.
class COFD_CommonData {
 public:
  explicit COFD_CommonData(ICA_XMLNode* element) : m_element(element) {}
  int GetMaxUnitID();
  void SetMaxUnitID(int id);
  // kind 0 PhysicalBox, 1 ApplicationBox, 2 ContentBox, 3 BleedBox,
  // 4 CropBox (others: PhysicalBox). 0, box untouched, when absent.
  int GetPageAreaBox(int kind, CCA_RectF* box);
  void SetPageAreaBox(int kind, const CCA_RectF& box);
  CCA_String GetPublicResLoc(int index);
  CCA_String GetDocumentResLoc(int index);

 private:
  ICA_XMLNode* m_element;
};

class COFD_Document : public COFD_ResourceContainer, public CCA_MutexObject, public COFD_DOMElement {
 public:
  COFD_Document();
  ~COFD_Document() override;

  // 0, or -2 when Document.xml (or the chosen version's file) cannot be
  // found or parsed. version -1 takes the current one.
  int LoadDocument(COFD_Package* package, ICA_XMLNode* docBody, int version);
  void Save();
  bool IsModified();

  const CCA_String& GetDocBasePath() const { return m_folder; }
  COFD_Package* GetPackage() override { return m_package; }
  COFD_Document* GetOwnerDocument() override { return this; }
  CCA_String GetContainerFolder() override { return m_folder; }
  void GetResourceBaseDir(CCA_String& out, ICA_XMLNode* element) override { LookupBaseDir(out, element); }
  ICA_XMLNode* FindResourceElement(int id) override { return LookupElement(id); }

  ICA_XMLNode* GetRoot() { return m_root; }
  ICA_XMLDoc* GetXmlDoc() { return m_xmlDoc.get(); }
  ICA_XMLNode* GetDocBody() { return m_docBody; }
  // Null when Document.xml has no CommonData.
  COFD_CommonData* GetCommonData() { return m_commonData.get(); }

  unsigned NewUnitID() { return m_nextUnitID++; }
  void ReserveUnitID(unsigned id) {
    if (id >= m_nextUnitID) m_nextUnitID = id + 1;
  }
  unsigned PeekNextUnitID() const { return m_nextUnitID; }

  int GetPageCount() const { return m_pagePaths.GetSize(); }
  ICA_XMLNode* GetPageNode(int index);
  int GetPageID(int index) const { return index >= 0 && index < m_pageIDs.GetSize() ? m_pageIDs[index] : 0; }
  int GetPageIndexByID(int id);
  CCA_String GetPagePath(ICA_XMLNode* page);
  ICA_XMLNode* InsertPage(int index);
  ICA_XMLNode* AddPage() { return InsertPage(-1); }
  // Reads the page list of Document.xml again.
  void LoadPageList();
  // A new page bound to the entry at index (the caller owns it); null
  // outside the list or when its content cannot be read.
  COFD_Page* LoadPage(int index);
  // After a page saved its content under stored: BaseLoc, the page path
  // and the path map follow.
  void SetPageStoredPath(ICA_XMLNode* entry, const CCA_String& stored);

  // Template pages of CommonData, loaded with the document.
  void LoadTemplatePages();
  int GetTemplatePageCount() const { return m_templatePages.GetSize(); }
  COFD_TemplatePage* GetTemplatePage(int index) const {
    return index >= 0 && index < m_templatePages.GetSize() ? m_templatePages[index] : nullptr;
  }
  COFD_TemplatePage* GetTemplatePageByID(int id);
  int GetTemplatePageIndex(COFD_TemplatePage* page) const;
  CCA_String GetTemplatePagePath(COFD_TemplatePage* page);

  // 0 PublicRes, any other kind DocumentRes.
  COFD_ResourceFile* GetResourceFile(int kind) override;
  COFD_ResourceFile* CreateResourceFile(int kind);
  CCA_String MakeResourceFilePath(int kind);

  void RegisterFile(const char* path, const char* fileID);
  const CCA_StrStrMap& GetFileRegister() const { return m_fileRegister; }

  COFD_DocInfo* GetDocInfo();
  COFD_Permissions* GetPermissions() { return m_permissions.get(); }
  COFD_Permissions* GetOrCreatePermissions();
  COFD_VPreferences* GetVPreferences() { return m_vpreferences.get(); }
  COFD_VPreferences* GetOrCreateVPreferences();
  COFD_Bookmarks* GetBookmarks() { return m_bookmarks.get(); }
  COFD_Bookmarks* GetOrCreateBookmarks();
  COFD_Outlines* LoadOutlines();
  COFD_Outlines* GetOutlines() { return m_outlines.get(); }
  ICA_XMLDoc* GetExtensions() { return m_extensions.get(); }

  // Decoded images of media files, by package path, under the document
  // lock. The cache owns what it holds.
  CCA_Dib* FindCachedImage(const CCA_String& mediaPath);
  void CacheImage(const CCA_String& mediaPath, CCA_Dib* image);
  void ClearImageCache();

  // The shared detached space of a family (1 GRAY, 2 RGB, 3 CMYK); null
  // for other values.
  COFD_ColorSpace* GetStockColorSpace(int family);

  COFD_ActionArray* GetActions() { return m_actions; }
  // Replaces the actions (the document takes the array).
  void SetActions(COFD_ActionArray* actions);

  // Annotations: the index named by Document.xml (loaded on first use), or
  // the lists the pages name; null when there are none.
  COFD_Annotations* GetAnnotations();
  // The index, made with a new Annotations.xml when missing.
  COFD_Annotations* CreateAnnotations();
  COFD_Signatures* GetSignatures() { return m_signatures.get(); }
  // The signatures, made with a new Signatures.xml when missing; null when
  // that fails.
  COFD_Signatures* GetOrCreateSignatures();
  COFD_Attachments* GetAttachments() { return m_attachments.get(); }
  COFD_PageForms* GetPageForms() { return m_pageForms.get(); }
  COFD_CustomTags* GetCustomTags() { return m_customTags.get(); }
  // The list, made with a new Attachments.xml when missing (not loaded).
  COFD_Attachments* GetOrCreateAttachments();

  // Opens the package in the bytes and loads its first document into this
  // one, which keeps the package: 0, or -1 when there is no package, no
  // document or no page.
  int OpenFromStream(const uint8_t* data, int size);

  int GetVersionCount() const { return m_versions.GetSize(); }
  int GetCurrentVersion() const { return m_currentVersion; }

 private:
  int LoadVersion(int chosen, CCA_String& docRootPath);
  void WriteVersionFile(int id);
  CCA_String MakeNewPagePath();
  ICA_XMLNode* EnsureCommonData();

  ICA_XMLNode* m_root = nullptr;
  COFD_Package* m_package = nullptr;
  ICA_XMLNode* m_docBody = nullptr;
  std::unique_ptr<ICA_XMLDoc> m_xmlDoc;
  CCA_String m_folder;
  unsigned m_nextUnitID = 1;
  CCA_ArrayTemplate<ICA_XMLNode*> m_versions;
  int m_currentVersion = -1;
  int m_versionIndex = 0;
  CCA_StrStrMap m_fileRegister;
  CCA_ArrayTemplate<int> m_pageIDs;
  CCA_ArrayTemplate<CCA_String> m_pagePaths;
  CCA_StrPtrMap m_pageByPath;
  CCA_ArrayTemplate<ICA_XMLNode*> m_pageElements;
  CCA_ArrayTemplate<COFD_TemplatePage*> m_templatePages;
  CCA_ArrayTemplate<CCA_String> m_templatePaths;
  CCA_StrPtrMap m_imageCache;
  std::unique_ptr<COFD_CommonData> m_commonData;
  std::unique_ptr<COFD_Outlines> m_outlines;
  COFD_ActionArray* m_actions = nullptr;
  std::unique_ptr<COFD_Permissions> m_permissions;
  std::unique_ptr<COFD_DocInfo> m_docInfo;
  std::unique_ptr<COFD_VPreferences> m_vpreferences;
  std::unique_ptr<COFD_Bookmarks> m_bookmarks;
  std::unique_ptr<ICA_XMLDoc> m_extensions;
  bool m_changed = false;
  std::unique_ptr<COFD_ColorSpace> m_stockSpaces[3];
  // Parts below name elements of Document.xml and OFD.xml, so they go
  // before the XML does.
  std::unique_ptr<COFD_Package> m_ownedPackage;
  std::unique_ptr<COFD_Annotations> m_annotations;
  bool m_annotationsTried = false;
  std::unique_ptr<COFD_Signatures> m_signatures;
  std::unique_ptr<COFD_Attachments> m_attachments;
  std::unique_ptr<COFD_PageForms> m_pageForms;
  std::unique_ptr<COFD_CustomTags> m_customTags;
};
