/*
 * Turns annotation XML into owned objects and back at two levels: COFD_Annotations maps page IDs
 * to lists, and COFD_PageAnnots holds the annotations of one page. The map is filled once, on the
 * first lookup, from the index and then from the pages' own AnnotLoc attributes. A list made from
 * a path owns its XML document and writes it itself; a list made from an element only borrows a
 * node of the index. The index document must therefore outlive such lists, and their Save has to
 * run before the index is written.
 */
#include "ofd/cofd_annotations.h"

#include "base/ca_uuid.h"
#include "ofd/cofd_annot.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page_object.h"
#include "ofd/ofd_page_index.h"
#include "ofd/ofd_package_path.h"
#include "ofd/ofd_xml.h"

// ---- One page's list ----------------------------------------------------------

COFD_PageAnnots::COFD_PageAnnots(COFD_Document* document, const char* path, int pageID)
    : m_document(document), m_pageID(pageID), m_path(path ? path : "") {
  if (document && document->GetPackage()) m_xmlDoc.reset(document->GetPackage()->LoadXml(m_path));
  // m_root is borrowed from m_xmlDoc. It stays null when nothing could be loaded, and ReadAnnots
  // and Save then do nothing.
  m_root = m_xmlDoc ? m_xmlDoc->GetRoot() : nullptr;
  // An index file named as a page's list: its first Page entry holds them.
  if (m_root && m_root->GetName() == "Annotations") m_root = m_root->GetChild("Page");
  ReadAnnots();
}

// m_xmlDoc stays null here, so Save only rebuilds the element and the owner of its document has to
// write the file. The element must stay alive until Close.
COFD_PageAnnots::COFD_PageAnnots(COFD_Document* document, ICA_XMLNode* element, int pageID)
    : m_root(element), m_document(document), m_pageID(pageID) {
  ReadAnnots();
}

COFD_PageAnnots::~COFD_PageAnnots() { Close(); }

void COFD_PageAnnots::ReadAnnots() {
  if (!m_root) return;
  for (int i = 0; i < m_root->CountChildren("Annot"); ++i) {
    ICA_XMLNode* element = m_root->GetChild("Annot", i);
    auto* annot = new COFD_Annot(OFD_AnnotTypeFromText(element->GetAttribute("Type")));
    annot->Load(this, m_document, element);
    // Highlights get blend mode 18 on every load, provided they have an appearance.
    if (annot->GetType() == OFD_ANNOT_HIGHLIGHT && annot->GetAppearance()) annot->GetAppearance()->SetBlendMode(18);
    m_annots.Add(annot);
  }
  // Building the objects is not an edit, so both flags are cleared last; otherwise Close would
  // rewrite a list that was only read.
  m_modified = false;
  if (m_xmlDoc) m_xmlDoc->SetModified(false);
}

void COFD_PageAnnots::AddAnnot(COFD_Annot* annot) {
  if (!annot) return;
  // The annotation belongs to this list from here on, and Close deletes it.
  annot->SetOwner(this);
  m_annots.Add(annot);
  m_modified = true;
}

void COFD_PageAnnots::RemoveAnnot(int index) {
  COFD_Annot* annot = GetAt(index);
  if (!annot) return;
  // The array holds plain pointers, so the object is deleted separately from its slot.
  delete annot;
  m_annots.RemoveAt(index);
  m_modified = true;
}

void COFD_PageAnnots::Save() {
  if (!m_root) return;
  // The element is rebuilt from the objects alone. Any child that no annotation writes back is
  // lost, including children other than Annot.
  m_root->RemoveAllChildren();
  for (int i = 0; i < m_annots.GetSize(); ++i) {
    COFD_Annot* annot = m_annots[i];
    if (annot->GetType() == OFD_ANNOT_SEAL)
      annot->ToStampAnnotXml(m_root);
    else
      annot->ToAnnotXml(m_root);
  }
  // An inline list has no m_xmlDoc and stops here; COFD_Annotations::Save writes its change with
  // the index. For a list with its own file, the XML document's flag decides, and an empty list
  // removes the file instead of storing an empty one.
  if (m_xmlDoc && m_xmlDoc->IsModified()) {
    COFD_Package* package = m_document ? m_document->GetPackage() : nullptr;
    if (package) {
      if (m_annots.GetSize() > 0)
        package->WriteXml(m_path, m_xmlDoc.get());
      else
        package->RemoveFile(m_path);
    }
    m_xmlDoc->SetModified(false);
  }
  m_modified = false;
}

// Runs once: the destructor calls it again after an explicit Close. Saving comes first because it
// needs both the annotations and m_root, which are gone afterwards.
void COFD_PageAnnots::Close() {
  if (m_closed) return;
  m_closed = true;
  if (IsModified()) Save();
  for (int i = 0; i < m_annots.GetSize(); ++i) delete m_annots[i];
  m_annots.RemoveAll();
  m_xmlDoc.reset();
  m_root = nullptr;
}

// ---- The index ----------------------------------------------------------------

COFD_Annotations::COFD_Annotations(const char* indexPath, COFD_Document* document)
    : m_indexPath(indexPath ? indexPath : ""), m_document(document) {}

// The index file is not written here, so changes to inline lists reach the package only through an
// earlier Save.
COFD_Annotations::~COFD_Annotations() {
  // Inline lists write into the index document, so they close first.
  m_pages.clear();
  m_indexDoc.reset();
}

// The folder that locations in the index are resolved against; without an index path it is the
// document's base folder.
CCA_String COFD_Annotations::IndexFolder() const {
  if (m_indexPath.IsEmpty()) return m_document ? m_document->GetDocBasePath() : CCA_String();
  return GetParentPath(m_indexPath);
}

int COFD_Annotations::Load() {
  if (m_loaded) return m_loadResult;
  // Set before the work, so a first result of 0 is kept as well and later calls do not try again.
  // CreateFile sets both members itself.
  m_loaded = true;
  if (!m_document || !m_document->GetPackage()) return 0;
  COFD_Package* package = m_document->GetPackage();
  const CCA_String folder = IndexFolder();
  if (!m_indexPath.IsEmpty()) {
    m_indexDoc.reset(package->LoadXml(m_indexPath));
    m_root = m_indexDoc ? m_indexDoc->GetRoot() : nullptr;
    // Keeps m_indexDoc and m_root either both set or both null; AddPage tests one and Save the
    // other.
    if (!m_root) m_indexDoc.reset();
  }
  if (m_root) {
    m_loadResult = 1;
    OFD_ReadPageIndex(m_document, m_root, folder, m_pages);
    m_indexDoc->SetModified(false);
  }
  // A page's own AnnotLoc wins over an index entry with the same ID: reset frees the list read
  // from the index and puts the new one in its place.
  for (int i = 0; i < m_document->GetPageCount(); ++i) {
    ICA_XMLNode* page = m_document->GetPageNode(i);
    const CCA_String loc = page ? page->GetAttribute("AnnotLoc") : CCA_String();
    if (loc.IsEmpty()) continue;
    const int pageID = page->GetAttributeInt("ID", 0);
    m_pages[pageID].reset(new COFD_PageAnnots(m_document, ResolvePath(folder, loc), pageID));
    m_loadResult = 1;
  }
  return m_loadResult;
}

// Replaces the index document, so it is meant for when m_root is null, as in AddPage; inline lists
// point into the document held before.
int COFD_Annotations::CreateFile() {
  if (!m_document || !m_document->GetPackage() || !m_document->GetRoot()) return 0;
  COFD_Package* package = m_document->GetPackage();
  m_indexPath.Format("%s/Annotations.xml", m_document->GetDocBasePath().GetCStr());
  // With an empty base folder the format above gives a leading slash, so the bare name is used.
  if (m_document->GetDocBasePath().IsEmpty()) m_indexPath = "Annotations.xml";
  OFD_AppendChild(m_document->GetRoot(), "Annotations")
      ->SetText(MakeRelativePath(m_document->GetDocBasePath(), m_indexPath));
  m_indexDoc.reset(OFD_CreateXmlDoc("Annotations"));
  m_root = m_indexDoc->GetRoot();
  package->WriteXml(m_indexPath, m_indexDoc.get());
  m_indexDoc->SetModified(false);
  m_document->RegisterFile(m_indexPath, CA_CreateUUIDString());
  // Keeps a later Load from reading the index again over the document just made.
  m_loaded = true;
  m_loadResult = 1;
  return 1;
}

// The map keeps ownership of the list; null means the page has none.
COFD_PageAnnots* COFD_Annotations::GetPageAnnots(int pageID) {
  Load();
  auto it = m_pages.find(pageID);
  return it == m_pages.end() ? nullptr : it->second.get();
}

COFD_PageAnnots* COFD_Annotations::AddPage(int pageID) {
  Load();
  if (COFD_PageAnnots* existing = GetPageAnnots(pageID)) return existing;
  if (!m_root && !CreateFile()) return nullptr;
  ICA_XMLNode* page = OFD_AppendChild(m_root, "Page");
  page->SetAttributeInt("PageID", pageID);
  CCA_String pageFolder;
  const int index = m_document->GetPageIndexByID(pageID);
  ICA_XMLNode* pageNode = index >= 0 ? m_document->GetPageNode(index) : nullptr;
  const CCA_String baseLoc = pageNode ? pageNode->GetAttribute("BaseLoc") : CCA_String();
  // The list goes beside the page's content: a BaseLoc of "Pages/Page_3/Content.xml" gives
  // "Pages/Page_3/Annotation.xml". Without a slash in BaseLoc, page ID 12 gives
  // "Annots/Page_12/Annotation.xml".
  if (baseLoc.ReverseFind('/') >= 0) {
    pageFolder = baseLoc.Left(baseLoc.ReverseFind('/'));
  } else {
    pageFolder.Format("Annots/Page_%d", pageID);
  }
  const CCA_String loc = pageFolder + "/Annotation.xml";
  OFD_AppendChild(page, "FileLoc")->SetText(loc);

  const CCA_String path = ResolvePath(IndexFolder(), loc);
  std::unique_ptr<ICA_XMLDoc> file(OFD_CreateXmlDoc("PageAnnot"));
  file->SetModified(false);
  // The empty file has to be in the package first, because the list's constructor loads its XML
  // from that path. A non-empty result is the path to use from then on, also for registering the
  // file.
  const CCA_String stored = m_document->GetPackage()->WriteXml(path, file.get());
  auto* list = new COFD_PageAnnots(m_document, stored.IsEmpty() ? path : stored, pageID);
  m_pages[pageID].reset(list);
  m_document->RegisterFile(list->GetPath(), CA_CreateUUIDString());
  return list;
}

bool COFD_Annotations::IsModified() const {
  if (m_indexDoc && m_indexDoc->IsModified()) return true;
  for (const auto& page : m_pages)
    if (page.second->IsModified()) return true;
  return false;
}

void COFD_Annotations::Save() {
  COFD_Package* package = m_document ? m_document->GetPackage() : nullptr;
  if (!package) return;
  // Inline lists rebuild their elements in the index, so they go first.
  for (auto& page : m_pages)
    if (page.second->IsModified()) page.second->Save();
  if (m_indexDoc && m_indexDoc->IsModified()) {
    // Page entries count here, not annotations: a page whose list is empty still keeps the index
    // file.
    if (!m_pages.empty())
      package->WriteXml(m_indexPath, m_indexDoc.get());
    else
      package->RemoveFile(m_indexPath);
    m_indexDoc->SetModified(false);
  }
}
