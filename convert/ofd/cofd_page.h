// One page of an OFD document (or a template page): its entry in
// Document.xml, its Content.xml, area boxes, templates, layers, actions and
// page resource files. Pages come from the document; a loaded page belongs
// to its caller, templates to the document.
#pragma once

#include <memory>

#include "base/cca_array_template.h"
#include "base/cca_matrix.h"
#include "base/cca_mutex_object.h"
#include "base/cca_rect_f.h"
#include "base/cca_string.h"
#include "base/cca_wstring.h"
#include "base/ica_xml_doc.h"
#include "ofd/cofd_action.h"
#include "ofd/cofd_resource_container.h"

class COFD_Document;
class COFD_Annot;
class COFD_Layer;
class COFD_TemplatePage;

enum {
  OFD_BOX_PHYSICAL = 0,
  OFD_BOX_APPLICATION = 1,
  OFD_BOX_CONTENT = 2,
  OFD_BOX_BLEED = 3,
  OFD_BOX_CROP = 4,
};

class COFD_Page : public CCA_MutexObject, public COFD_ResourceContainer {
 public:
  using LoadHook = void (*)(COFD_Document* document, COFD_Page* page);

  COFD_Page();
  ~COFD_Page() override;

  // 1 when bound to the entry and its content parsed; id -1 reads the
  // entry's ID.
  int LoadPage(COFD_Document* document, ICA_XMLNode* entry, int id);
  // Templates, page resources and layers (or the load hook); 0 when the page
  // has no content.
  int LoadContent();
  int IsLoaded() const { return m_loaded; }
  void SetLoadHook(LoadHook hook) { m_loadHook = hook; }

  int GetAreaBox(int kind, CCA_RectF* box);
  void SetAreaBox(int kind, const CCA_RectF& box);
  const CCA_RectF& GetPhysicalBox() const { return m_physicalBox; }
  const CCA_RectF& GetApplicationBox() const { return m_applicationBox; }
  const CCA_RectF& GetCropBox() const { return m_cropBox; }
  float GetWidth() const { return m_width; }
  float GetHeight() const { return m_height; }
  int GetRotate() const { return m_rotate; }
  CCA_Matrix GetDisplayMatrix(int x, int y, int width, int height, int rotation);

  unsigned GetID() const { return m_pageID; }
  COFD_Document* GetDocument() const { return m_document; }
  // The seal annotations of the document's signatures shown on this page,
  // in signature order (none without signatures).
  CCA_ArrayTemplate<COFD_Annot*> GetSignatureStampAnnots();
  ICA_XMLNode* GetPageEntry() const { return m_entry; }
  ICA_XMLNode* GetPageRoot() const { return m_root; }
  ICA_XMLDoc* GetContentDoc() const { return m_content.get(); }
  const CCA_String& GetPageFolder() const { return m_folder; }
  COFD_ActionArray* GetActions() const { return m_actions; }

  int GetLayerCount() const { return m_layers.GetSize(); }
  COFD_Layer* GetLayer(int index) const {
    return index >= 0 && index < m_layers.GetSize() ? m_layers[index] : nullptr;
  }
  // The page takes the layer.
  void AddLayer(COFD_Layer* layer);

  int GetTemplateCount() const { return m_templates.GetSize(); }
  COFD_TemplatePage* GetTemplate(int index) const {
    return index >= 0 && index < m_templates.GetSize() ? m_templates[index] : nullptr;
  }
  int GetTemplateZOrder(int index) const {
    return index >= 0 && index < m_templateZOrders.GetSize() ? m_templateZOrders[index] : 0;
  }

  void SetContentModified() { m_contentModified = true; }
  bool IsModified();
  bool IsResourceModified() { return AnyResourceFileModified(); }
  void SaveResourceFiles() { COFD_ResourceContainer::SaveResourceFiles(); }
  virtual void Save();

  // Resource container: the page's own PageRes files first, then the
  // document's.
  void GetResourceBaseDir(CCA_String& out, ICA_XMLNode* element) override;
  ICA_XMLNode* FindResourceElement(int id) override;
  CCA_String GetContainerFolder() override { return m_folder; }
  COFD_Document* GetOwnerDocument() override { return m_document; }
  COFD_Package* GetPackage() override;
  COFD_ResourceFile* GetResourceFile(int kind) override;

 protected:
  void LoadTemplates();
  void LoadPageRes();
  // Rewrites the Content element from the layers.
  void WriteContent();
  // Serialises Content.xml to path; returns the stored path (empty when the
  // content is unchanged).
  CCA_String StoreContent(const CCA_String& path);
  int LoadContentGuarded(CCA_ArrayTemplate<COFD_Page*>& visiting);

  ICA_XMLNode* m_root = nullptr;
  unsigned m_pageID = 0;
  int m_idGiven = 0;
  LoadHook m_loadHook = nullptr;
  COFD_Document* m_document = nullptr;
  ICA_XMLNode* m_entry = nullptr;
  std::unique_ptr<ICA_XMLDoc> m_content;
  int m_loaded = 0;
  CCA_String m_folder;
  float m_width = 0;
  float m_height = 0;
  CCA_RectF m_physicalBox;
  CCA_RectF m_applicationBox;
  CCA_RectF m_cropBox;
  int m_rotate = 0;
  COFD_ActionArray* m_actions = nullptr;
  CCA_ArrayTemplate<COFD_Layer*> m_layers;
  CCA_ArrayTemplate<COFD_TemplatePage*> m_templates;
  CCA_ArrayTemplate<int> m_templateZOrders;
  bool m_contentModified = false;
  bool m_templatesModified = false;
  bool m_busy = false;
};

class COFD_TemplatePage : public COFD_Page {
 public:
  COFD_TemplatePage() = default;
  int LoadTemplate(COFD_Document* document, ICA_XMLNode* entry);
  void Save() override;
  const CCA_WString& GetName() const { return m_name; }
  int GetZOrder() const { return m_zOrder; }
  int GetTemplateID() const { return m_templateID; }

 private:
  CCA_WString m_name;
  int m_zOrder = 0;
  int m_templateID = 0;
};
