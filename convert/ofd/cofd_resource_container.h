// The resource lookup shared by documents and pages: the container's
// resource files and an index of every resource element by ID. A page asks
// its own resources first, then its document's.
#pragma once

#include "base/cca_array_template.h"
#include "base/cca_ptr_map.h"
#include "base/cca_str_ptr_map.h"
#include "base/cca_string.h"
#include "base/ica_xml_node.h"

class COFD_Document;
class COFD_Package;
class COFD_ResourceFile;
class COFD_Resource;
class COFD_MultiMedia;
class COFD_CompositeGraphicUnit;
class COFD_ColorSpace;
class COFD_DrawParam;
class COFD_Font;

class COFD_ResourceContainer {
 public:
  explicit COFD_ResourceContainer(int isDocument);
  virtual ~COFD_ResourceContainer();
  COFD_ResourceContainer(const COFD_ResourceContainer&) = delete;
  COFD_ResourceContainer& operator=(const COFD_ResourceContainer&) = delete;

  // Base folder of the resource file that holds element; empty when the
  // element is not indexed here.
  virtual void GetResourceBaseDir(CCA_String& out, ICA_XMLNode* element) = 0;
  virtual ICA_XMLNode* FindResourceElement(int id) = 0;

  // The folder relative resource paths of this container start from.
  virtual CCA_String GetContainerFolder() = 0;
  virtual COFD_Document* GetOwnerDocument() = 0;
  virtual COFD_Package* GetPackage() = 0;

  // Indexes every element of the file's tree that carries an ID.
  void IndexResources(COFD_ResourceFile* file);
  int IsDocument() const { return m_isDocument; }
  int GetResourceFileCount() const { return m_resourceFiles.GetSize(); }
  // May be null: a file that could not be opened keeps its slot.
  COFD_ResourceFile* GetResourceFileAt(int index) { return m_resourceFiles[index]; }
  ICA_XMLNode* FindElementByTextID(const char* id);
  // Records an element added to one of this container's files.
  void IndexElement(COFD_ResourceFile* file, ICA_XMLNode* element);

  // The resource file new resources of a kind go into (0 PublicRes, 1
  // DocumentRes); a page answers with its document's.
  virtual COFD_ResourceFile* GetResourceFile(int kind) = 0;
  // The element's resource file in this container; null when it is not one
  // of them.
  COFD_ResourceFile* GetOwningFile(ICA_XMLNode* element);

  // Resource objects by ID: this container's own files first, then (for a
  // page) the document. ID 0 and unknown IDs give null.
  COFD_MultiMedia* GetMultiMedia(int id);
  COFD_CompositeGraphicUnit* GetCompositeGraphicUnit(int id);
  COFD_ColorSpace* GetColorSpace(int id);
  COFD_DrawParam* GetDrawParam(int id);
  COFD_Font* GetFont(int id);
  // A font named by a non-numeric ID text.
  COFD_Font* GetFontByTextId(const char* id);

  // New resources with the document's next unit ID, in the file the
  // container gives for their kind.
  COFD_MultiMedia* AddMultiMedia();
  COFD_CompositeGraphicUnit* AddCompositeGraphicUnit();
  // A new ColorSpace of type (1 GRAY, 2 RGB, 3 CMYK).
  COFD_ColorSpace* AddColorSpace(int type);
  COFD_Font* AddFont();

 protected:
  ICA_XMLNode* LookupElement(int id);
  void LookupBaseDir(CCA_String& out, ICA_XMLNode* element);
  bool AnyResourceFileModified();
  void SaveResourceFiles();
  // The cached object of that kind for an element of this container, made
  // on first request by make.
  using MakeResource = COFD_Resource* (*)(COFD_ResourceContainer*, ICA_XMLNode*);
  COFD_Resource* CachedResource(int kind, ICA_XMLNode* element, MakeResource make);
  COFD_Resource* GetResource(int kind, int id, MakeResource make);
  COFD_Resource* AddResource(int kind, int fileKind, const char* name, const char* group, MakeResource make);
  // Follows the lookup on to the document for a page.
  COFD_ResourceContainer* Parent();
  // A new element of that name with a fresh ID, added to the kind's file.
  ICA_XMLNode* AddResourceElement(int fileKind, const char* name, const char* group);

  int m_isDocument;
  CCA_ArrayTemplate<COFD_ResourceFile*> m_resourceFiles;
  CCA_PtrMap m_idIndex;
  CCA_StrPtrMap m_textIdIndex;
  CCA_PtrMap m_ownerIndex;
  // One cache per kind code (1 ... 5), element -> COFD_Resource.
  CCA_PtrMap m_resourceCache[6];
  CCA_PtrMap m_making;
};
