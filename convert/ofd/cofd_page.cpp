/*
 * Reads a page or template page from its document entry and its content XML, and writes changes
 * back. LoadPage must succeed first: it sets m_root, on which the loading, box and saving code
 * depends. LoadContent then brings in templates, page resources and layers, in that order. Edits
 * either change the XML tree or raise m_contentModified, and Save rebuilds Content from the layers
 * before the tree is stored. Templates can refer to each other in a circle, so loading, IsModified
 * and a template's Save each carry a guard.
 */
#include "ofd/cofd_page.h"

#include <cstdlib>

#include "base/cca_auto_lock.h"
#include "ofd/cofd_content_writer.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource_file.h"
#include "ofd/ofd_codecs.h"
#include "ofd/ofd_package_path.h"
#include "ofd/ofd_xml.h"

namespace {

// Indexed by the OFD_BOX_ constants, so the order here must match that enum: kind 4 reads CropBox.
const char* const kBoxNames[] = {"PhysicalBox", "ApplicationBox", "ContentBox", "BleedBox", "CropBox"};

int ZOrderCode(const CCA_String& text) { return text == "Body" ? 1 : text == "Foreground" ? 2 : 0; }
const char* ZOrderName(int code) { return code == 1 ? "Body" : code == 2 ? "Foreground" : "Background"; }

// Guards recursion over template lists, which a crafted document may make
// circular.
class BusyFlag {
 public:
  // m_entered takes the old value of the flag before the body sets it. A nested BusyFlag on the
  // same flag therefore reports Entered() as false, and its destructor leaves the flag set for the
  // outer one.
  explicit BusyFlag(bool& flag) : m_flag(flag), m_entered(!flag) { m_flag = true; }
  ~BusyFlag() {
    if (m_entered) m_flag = false;
  }
  bool Entered() const { return m_entered; }

 private:
  bool& m_flag;
  bool m_entered;
};

}  // namespace

COFD_Page::COFD_Page() : COFD_ResourceContainer(0) {}

COFD_Page::~COFD_Page() {
  ReleaseActions(m_actions);
  for (int i = 0; i < m_layers.GetSize(); ++i) COFD_PageObject::Release(m_layers[i]);
}

COFD_Package* COFD_Page::GetPackage() { return m_document ? m_document->GetPackage() : nullptr; }

// When the content cannot be loaded, document, entry and id are already set but m_root stays null,
// which makes LoadContent, GetAreaBox, SetAreaBox and Save return early.
int COFD_Page::LoadPage(COFD_Document* document, ICA_XMLNode* entry, int id) {
  if (!entry) return 0;
  m_document = document;
  m_entry = entry;
  const CCA_String base = document ? document->GetDocBasePath() : CCA_String();
  const CCA_String path = ResolvePath(base, entry->GetAttribute("BaseLoc"));
  const int slash = path.ReverseFind('/');
  // Doc_0/Pages/Page_0/Content.xml has its last slash at 18, so the folder is Doc_0/Pages/Page_0.
  if (slash > 0) m_folder = path.Left(slash);
  COFD_Package* package = GetPackage();
  m_content.reset(package ? package->LoadXml(path) : nullptr);
  if (id == -1) {
    m_pageID = static_cast<unsigned>(entry->GetAttributeInt("ID", 0));
    m_idGiven = 0;
  } else {
    m_pageID = static_cast<unsigned>(id);
    m_idGiven = 1;
  }
  if (!m_content || !m_content->GetRoot()) {
    m_content.reset();
    return 0;
  }
  m_root = m_content->GetRoot();
  COFD_CommonData* common = document ? document->GetCommonData() : nullptr;
  auto commonBox = [common](int kind, CCA_RectF* box) { return common ? common->GetPageAreaBox(kind, box) : 0; };
  if (!GetAreaBox(OFD_BOX_PHYSICAL, &m_physicalBox) && !commonBox(OFD_BOX_PHYSICAL, &m_physicalBox))
    m_physicalBox = CCA_RectF(0, 0, 215.9f, 279.4f);
  m_width = m_physicalBox.Width();
  m_height = m_physicalBox.Height();
  // The page's physical box is tried before the document's application box: a page that gives just
  // PhysicalBox ignores a common ApplicationBox. The crop box follows the same order.
  if (!GetAreaBox(OFD_BOX_APPLICATION, &m_applicationBox) && !GetAreaBox(OFD_BOX_PHYSICAL, &m_applicationBox) &&
      !commonBox(OFD_BOX_APPLICATION, &m_applicationBox) && !commonBox(OFD_BOX_PHYSICAL, &m_applicationBox))
    m_applicationBox = CCA_RectF();
  if (!GetAreaBox(OFD_BOX_CROP, &m_cropBox) && !GetAreaBox(OFD_BOX_PHYSICAL, &m_cropBox) &&
      !commonBox(OFD_BOX_CROP, &m_cropBox) && !commonBox(OFD_BOX_PHYSICAL, &m_cropBox))
    m_cropBox = CCA_RectF();
  ICA_XMLNode* area = m_root->GetChild("Area");
  ICA_XMLNode* rotate = area ? area->GetChild("Rotate") : nullptr;
  m_rotate = rotate ? std::atoi(rotate->GetText().GetCStr()) : 0;
  if (ICA_XMLNode* actions = m_root->GetChild("Actions")) {
    m_actions = new COFD_ActionArray();
    LoadActions(m_actions, document, actions);
  }
  return 1;
}

int COFD_Page::LoadContent() {
  CCA_ArrayTemplate<COFD_Page*> visiting;
  return LoadContentGuarded(visiting);
}

int COFD_Page::LoadContentGuarded(CCA_ArrayTemplate<COFD_Page*>& visiting) {
  // A hook replaces the normal load: it runs before the lock is taken and without a look at
  // m_root, and the page then counts as loaded.
  if (m_loadHook) {
    m_loadHook(m_document, this);
    m_loaded = 1;
    return 1;
  }
  CCA_AutoLock lock(this);
  if (!m_root) return 0;
  // m_loaded is set at the end, so it cannot reveal a page still in progress; this list does. If A
  // uses B and B uses A, B finds A in the list and does not enter it again.
  visiting.Add(this);
  LoadTemplates();
  for (int i = 0; i < m_templates.GetSize(); ++i) {
    COFD_Page* page = m_templates[i];
    bool seen = false;
    for (int k = 0; k < visiting.GetSize() && !seen; ++k) seen = visiting[k] == page;
    // A template that leads back to a page being loaded stops the chain.
    if (!seen && !page->IsLoaded()) page->LoadContentGuarded(visiting);
  }
  // Must come before the layers, whose Load looks up DrawParam and media ids through this page.
  LoadPageRes();
  if (ICA_XMLNode* content = m_root->GetChild("Content")) {
    const int count = content->CountChildren("Layer");
    for (int i = 0; i < count; ++i) {
      auto* layer = new COFD_Layer();
      layer->Load(this, content->GetChild("Layer", i));
      // SetPage hands the pointer down to the layer's children, so it has to follow Load, which
      // creates them. Adding to m_layers directly, not through AddLayer, keeps a plain load from
      // marking the content modified.
      layer->SetPage(this);
      m_layers.Add(layer);
    }
  }
  m_loaded = 1;
  return 1;
}

void COFD_Page::LoadTemplates() {
  if (!m_document) return;
  const int count = m_root->CountChildren("Template");
  for (int i = 0; i < count; ++i) {
    ICA_XMLNode* element = m_root->GetChild("Template", i);
    COFD_TemplatePage* page = m_document->GetTemplatePageByID(element->GetAttributeInt("TemplateID", 0));
    // An unknown id is skipped before either array grows, so m_templates and m_templateZOrders
    // stay matched index for index. A Template element without ZOrder takes the template's own.
    if (!page) continue;
    m_templates.Add(page);
    CCA_String zOrder;
    m_templateZOrders.Add(element->TryGetAttribute("ZOrder", zOrder) ? ZOrderCode(zOrder) : page->GetZOrder());
  }
}

void COFD_Page::LoadPageRes() {
  const int count = m_root->CountChildren("PageRes");
  for (int i = 0; i < count; ++i) {
    const CCA_String path = m_root->GetChild("PageRes", i)->GetText();
    if (COFD_ResourceFile* file = COFD_ResourceFile::Create(this, path)) m_resourceFiles.Add(file);
  }
}

int COFD_Page::GetAreaBox(int kind, CCA_RectF* box) {
  // The box is written on success alone, which lets the fallback chains call this several times
  // with the same target.
  if (kind < 0 || kind > 4 || !m_root || !box) return 0;
  ICA_XMLNode* area = m_root->GetChild("Area");
  ICA_XMLNode* element = area ? area->GetChild(kBoxNames[kind]) : nullptr;
  if (!element) return 0;
  *box = ParseBox(element->GetText());
  return 1;
}

void COFD_Page::SetAreaBox(int kind, const CCA_RectF& box) {
  if (kind < 0 || kind > 4 || !m_root) return;
  // Area and its boxes keep the order Content.xml requires.
  static const char* const kAfterArea[] = {"Content", "Actions", nullptr};
  ICA_XMLNode* area = OFD_GetOrInsertChildBefore(m_root, "Area", kAfterArea);
  static const char* const kBoxOrder[] = {"PhysicalBox", "ApplicationBox", "ContentBox", "BleedBox", "CropBox",
                                          nullptr};
  // kBoxOrder + kind + 1 is the tail of names that come after this box: for ContentBox (2) it
  // starts at BleedBox, and for CropBox (4) it is just the closing null.
  ICA_XMLNode* element = OFD_GetOrInsertChildBefore(area, kBoxNames[kind], kBoxOrder + kind + 1);
  element->SetText(FormatBox(box));
  if (kind == OFD_BOX_PHYSICAL) {
    m_physicalBox = box;
    m_width = box.Width();
    m_height = box.Height();
  } else if (kind == OFD_BOX_APPLICATION) {
    m_applicationBox = box;
  } else if (kind == OFD_BOX_CROP) {
    m_cropBox = box;
  }
  COFD_CommonData* common = m_document ? m_document->GetCommonData() : nullptr;
  auto commonBox = [common](int k, CCA_RectF* out) { return common ? common->GetPageAreaBox(k, out) : 0; };
  // Both boxes are worked out again because they can depend on the one just written: with
  // PhysicalBox alone in Area, changing it also changes the crop and application boxes.
  if (!GetAreaBox(OFD_BOX_CROP, &m_cropBox) && !GetAreaBox(OFD_BOX_PHYSICAL, &m_cropBox) &&
      !commonBox(OFD_BOX_CROP, &m_cropBox) && !commonBox(OFD_BOX_PHYSICAL, &m_cropBox))
    m_cropBox = CCA_RectF();
  if (!GetAreaBox(OFD_BOX_APPLICATION, &m_applicationBox) && !GetAreaBox(OFD_BOX_PHYSICAL, &m_applicationBox) &&
      !commonBox(OFD_BOX_APPLICATION, &m_applicationBox) && !commonBox(OFD_BOX_PHYSICAL, &m_applicationBox))
    m_applicationBox = CCA_RectF();
}

CCA_Matrix COFD_Page::GetDisplayMatrix(int x, int y, int width, int height, int rotation) {
  const float W = m_width;
  const float H = m_height;
  // A page without extent would divide by zero below, so it gets the default matrix.
  if (W == 0 || H == 0) return CCA_Matrix();
  const float left = static_cast<float>(x);
  const float top = static_cast<float>(y);
  const float right = static_cast<float>(x + width);
  const float bottom = static_cast<float>(y + height);
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  // The remainder keeps the sign of rotation: -90 stays -90 and becomes 270 on the next line,
  // while 450 becomes 90. A value that is no multiple of 90 takes the unrotated default case.
  int r = rotation % 360;
  if (r < 0) r += 360;  // negative turns count the other way round
  switch (r) {
    // Width and height swap roles at a quarter turn. A 200 by 100 page shown in 400 by 200 at 0,0
    // gets h/W = 1 and w/H = 4, and the page origin lands at the top right, 400,0.
    case 90: return CCA_Matrix(0, h / W, -w / H, 0, right, top);
    case 180: return CCA_Matrix(-w / W, 0, 0, -h / H, right, bottom);
    case 270: return CCA_Matrix(0, -h / W, w / H, 0, left, bottom);
    default: return CCA_Matrix(w / W, 0, 0, h / H, left, top);
  }
}

void COFD_Page::AddLayer(COFD_Layer* layer) {
  if (!layer) return;
  m_layers.Add(layer);
  layer->SetPage(this);
  m_contentModified = true;
}

bool COFD_Page::IsModified() {
  if (m_contentModified || (m_content && m_content->IsModified()) || IsResourceModified()) return true;
  // The page's own flags were tested above, so a page met again in a template circle can answer
  // false without hiding a change.
  BusyFlag busy(m_busy);
  if (!busy.Entered()) return false;
  for (int i = 0; i < m_templates.GetSize(); ++i)
    if (m_templates[i] != this && m_templates[i]->IsModified()) return true;
  return false;
}

void COFD_Page::GetResourceBaseDir(CCA_String& out, ICA_XMLNode* element) {
  if (GetOwningFile(element)) {
    LookupBaseDir(out, element);
    return;
  }
  if (m_document) m_document->GetResourceBaseDir(out, element);
  else out = CCA_String();
}

ICA_XMLNode* COFD_Page::FindResourceElement(int id) {
  if (id == 0) return nullptr;
  if (ICA_XMLNode* element = LookupElement(id)) return element;
  return m_document ? m_document->FindResourceElement(id) : nullptr;
}

COFD_ResourceFile* COFD_Page::GetResourceFile(int kind) {
  return m_document ? m_document->GetResourceFile(kind) : nullptr;
}

void COFD_Page::WriteContent() {
  // The old Content is removed first, so the index of Actions is counted without it. Callers make
  // sure that m_root is set.
  m_root->RemoveChildren("Content");
  COFD_ContentWriter writer;
  if (COFD_Package* package = GetPackage()) writer.SetVersion(package->GetVersion());
  // Content precedes the page's Actions in Content.xml.
  OFD_Adopt(m_root, writer.WriteContent(this), OFD_ChildIndex(m_root, m_root->GetChild("Actions")));
}

CCA_String COFD_Page::StoreContent(const CCA_String& path) {
  COFD_Package* package = GetPackage();
  if (!package || !m_content->IsModified()) return CCA_String();
  const CCA_String stored = package->WriteXml(path, m_content.get());
  m_content->SetModified(false);
  return stored;
}

void COFD_Page::Save() {
  if (!m_root) return;
  if (m_templatesModified) {
    m_root->RemoveChildren("Template");
    for (int i = 0; i < m_templates.GetSize(); ++i) {
      m_templates[i]->Save();
      ICA_XMLNode* element = OFD_AppendChild(m_root, "Template");
      // A template is loaded with id -1, so GetID returns the ID of its entry, the number
      // LoadTemplates looks up when the page is read again.
      element->SetAttributeInt("TemplateID", static_cast<int>(m_templates[i]->GetID()));
      element->SetAttribute("ZOrder", ZOrderName(GetTemplateZOrder(i)));
    }
    m_templatesModified = false;
  }
  SaveResourceFiles();
  if (m_contentModified) WriteContent();
  if (m_document && m_content->IsModified()) {
    const CCA_String stored = StoreContent(m_document->GetPagePath(m_entry));
    if (!stored.IsEmpty()) m_document->SetPageStoredPath(m_entry, stored);
  }
  m_contentModified = false;
}

// ---- Template pages ----------------------------------------------------------------

int COFD_TemplatePage::LoadTemplate(COFD_Document* document, ICA_XMLNode* entry) {
  if (!LoadPage(document, entry, -1)) return 0;
  m_templateID = entry->GetAttributeInt("ID", 0);
  m_name = entry->GetAttributeW("Name");
  m_zOrder = ZOrderCode(entry->GetAttribute("ZOrder"));
  return 1;
}

void COFD_TemplatePage::Save() {
  if (!m_root) return;
  BusyFlag busy(m_busy);
  if (!busy.Entered()) return;  // a template that uses itself saves once
  for (int i = 0; i < m_templates.GetSize(); ++i) m_templates[i]->Save();
  SaveResourceFiles();
  if (m_contentModified) WriteContent();
  if (m_document && m_content->IsModified()) {
    const CCA_String stored = StoreContent(m_document->GetTemplatePagePath(this));
    // BaseLoc is written relative to the document's base path because LoadPage resolves it against
    // that path.
    if (!stored.IsEmpty()) m_entry->SetAttribute("BaseLoc", MakeRelativePath(m_document->GetDocBasePath(), stored));
  }
  m_contentModified = false;
}
