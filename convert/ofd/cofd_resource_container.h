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

 protected:
  ICA_XMLNode* LookupElement(int id);
  void LookupBaseDir(CCA_String& out, ICA_XMLNode* element);
  bool AnyResourceFileModified();
  void SaveResourceFiles();

  int m_isDocument;
  CCA_ArrayTemplate<COFD_ResourceFile*> m_resourceFiles;
  CCA_PtrMap m_idIndex;
  CCA_StrPtrMap m_textIdIndex;
  CCA_PtrMap m_ownerIndex;
};
