/*
 * Opens a document of a package, hands out its pages, resources and side structures, and writes
 * changes back. LoadDocument picks a version or the DocBody's own root, derives m_folder from that
 * path, and then builds the resource files, templates, page list and the remaining parts in that
 * order, since later parts look things up in earlier ones. Edits change the XML tree directly or
 * mark a helper object as modified. Save first lets the helpers update the tree, then stores
 * Document.xml, and last the version file. The document points into XML nodes owned by m_xmlDoc
 * and by the package, so both must stay alive while it is used.
 */
#include "ofd/cofd_document.h"

#include "base/ca_date_time.h"
#include "base/ca_uuid.h"
#include "base/cca_auto_lock.h"
#include "base/cca_dib.h"
#include <cstring>

#include "base/ca_memory.h"
#include "base/ca_stream.h"
#include "ofd/cofd_annotations.h"
#include "ofd/cofd_attachments.h"
#include "ofd/cofd_content_writer.h"
#include "ofd/cofd_dest.h"
#include "ofd/cofd_doc_info.h"
#include "ofd/cofd_forms.h"
#include "ofd/cofd_outlines.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_resource_file.h"
#include "ofd/cofd_signatures.h"
#include "ofd/cofd_vpreferences.h"
#include "ofd/iofd_doc_reader.h"
#include "ofd/ofd_codecs.h"
#include "ofd/ofd_package_path.h"
#include "ofd/ofd_xml.h"

// ---- CommonData --------------------------------------------------------------

namespace {
const char* const kBoxNames[] = {"PhysicalBox", "ApplicationBox", "ContentBox", "BleedBox", "CropBox"};
// A kind outside 0 to 4 falls back to PhysicalBox, so 7 and -1 both select entry 0.
const char* BoxName(int kind) { return kBoxNames[kind >= 0 && kind < 5 ? kind : 0]; }
}  // namespace

int COFD_CommonData::GetMaxUnitID() {
  ICA_XMLNode* max = m_element ? m_element->GetChild("MaxUnitID") : nullptr;
  // Without a stored value the result is 0, and LoadDocument then starts numbering at 1.
  return max ? OFD_TextToInt(max->GetText()) : 0;
}

void COFD_CommonData::SetMaxUnitID(int id) {
  if (!m_element) return;
  ICA_XMLNode* max = m_element->GetChild("MaxUnitID");
  if (!max) max = OFD_InsertChild(m_element, 0, "MaxUnitID");
  CCA_String text;
  text.Format("%d", id);
  // Equal text is not written again, so the element is not touched without need.
  if (max->GetText() != text) max->SetText(text);
}

int COFD_CommonData::GetPageAreaBox(int kind, CCA_RectF* box) {
  ICA_XMLNode* area = m_element ? m_element->GetChild("PageArea") : nullptr;
  ICA_XMLNode* child = area ? area->GetChild(BoxName(kind)) : nullptr;
  // On failure box is left untouched, so the caller must test the result before using it.
  if (!child || !box) return 0;
  *box = ParseBox(child->GetText());
  return 1;
}

void COFD_CommonData::SetPageAreaBox(int kind, const CCA_RectF& box) {
  ICA_XMLNode* area = OFD_GetOrAppendChild(m_element, "PageArea");
  if (ICA_XMLNode* child = OFD_GetOrAppendChild(area, BoxName(kind))) child->SetText(FormatBox(box));
}

CCA_String COFD_CommonData::GetPublicResLoc(int index) {
  ICA_XMLNode* loc = m_element ? m_element->GetChild("PublicRes", index) : nullptr;
  return loc ? loc->GetText() : CCA_String();
}

CCA_String COFD_CommonData::GetDocumentResLoc(int index) {
  ICA_XMLNode* loc = m_element ? m_element->GetChild("DocumentRes", index) : nullptr;
  return loc ? loc->GetText() : CCA_String();
}

// ---- Document ----------------------------------------------------------------

COFD_Document::COFD_Document() : COFD_ResourceContainer(1) {
  m_fileRegister.InitBuckets(17, false);
  m_pageByPath.InitBuckets(17, false);
  m_imageCache.InitBuckets(17, false);
}

// Saves pending changes, then frees the parts. Save must come before the resets, because it still
// asks these objects for their state and writes them. The helpers were given a pointer to this
// document, so they are released while it is still whole.
COFD_Document::~COFD_Document() {
  ClearImageCache();
  if (m_xmlDoc && IsModified()) Save();
  m_pageForms.reset();
  m_customTags.reset();
  m_attachments.reset();
  m_signatures.reset();
  m_annotations.reset();
  for (int i = 0; i < m_templatePages.GetSize(); ++i) delete m_templatePages[i];
  ReleaseActions(m_actions);
}

// Reads the version file that the chosen Version entry names, registers its files and returns its
// document root through docRootPath. Both DocRoot and FileList are required; if either is missing,
// the method fails before any member has changed.
int COFD_Document::LoadVersion(int chosen, CCA_String& docRootPath) {
  ICA_XMLNode* version = m_versions[chosen];
  std::unique_ptr<ICA_XMLDoc> file(m_package->LoadXml(ResolvePath("", version->GetAttribute("BaseLoc"))));
  ICA_XMLNode* root = file ? file->GetRoot() : nullptr;
  ICA_XMLNode* docRoot = root ? root->GetChild("DocRoot") : nullptr;
  ICA_XMLNode* fileList = root ? root->GetChild("FileList") : nullptr;
  if (!docRoot || !fileList) return OFD_ERR_NOT_OFD;
  docRootPath = ResolvePath("", docRoot->GetText());
  for (int i = 0; i < fileList->CountChildren("File"); ++i) {
    ICA_XMLNode* entry = fileList->GetChild("File", i);
    RegisterFile(entry->GetAttribute("BaseLoc"), entry->GetAttribute("ID"));
  }
  m_currentVersion = chosen;
  m_versionIndex = version->GetAttributeInt("Index", 0);
  // Save and WriteVersionFile ask the package for the root path later, so it has to name the root
  // of this version from now on.
  m_package->SetDocRootPath(m_docBody, docRootPath);
  return OFD_OK;
}

// Fills the document from a DocBody. The version argument is an index into the Version list, and a
// value out of range, such as -1, means the current version. m_package is set before anything can
// fail, so a caller that destroys the package after an error must clear the pointer, as
// OpenFromStream does.
int COFD_Document::LoadDocument(COFD_Package* package, ICA_XMLNode* docBody, int version) {
  if (!package || !docBody) return OFD_ERR_NOT_OFD;
  m_package = package;
  m_docBody = docBody;
  // The register is sized from the number of zip entries before the first file is added to it.
  if (package->GetZip()) m_fileRegister.InitBuckets(package->GetZip()->GetEntryCount(), false);

  if (ICA_XMLNode* versions = docBody->GetChild("Versions")) {
    for (int i = 0; i < versions->CountChildren("Version"); ++i) {
      ICA_XMLNode* v = versions->GetChild("Version", i);
      m_versions.Add(v);
      // If several entries are marked current, the last one wins.
      if (v->GetAttributeBool("Current", false)) {
        m_currentVersion = m_versions.GetSize() - 1;
        m_versionIndex = v->GetAttributeInt("Index", 0);
      }
    }
  }
  // Versions of which none is current, and no version asked for: the
  // DocBody's own DocRoot.
  const int chosen = version >= 0 && version < m_versions.GetSize() ? version : m_currentVersion;

  CCA_String path;
  if (chosen >= 0) {
    if (LoadVersion(chosen, path) != OFD_OK) return OFD_ERR_NOT_OFD;
  } else {
    path = package->GetDocRootPath(docBody);
    if (path.IsEmpty()) return OFD_ERR_NOT_OFD;
  }
  // The folder is the base for relative paths in Document.xml: Doc_0/Document.xml gives Doc_0,
  // while a path without a slash gives an empty folder.
  const int slash = path.ReverseFind('/');
  m_folder = slash > 0 ? path.Left(slash) : CCA_String();
  // Without a version file there is no file list to read, so the files found in the folder are
  // registered under newly made IDs.
  if (chosen < 0) {
    CCA_ArrayTemplate<CCA_String> files;
    package->ListFiles(m_folder, files);
    for (int i = 0; i < files.GetSize(); ++i) RegisterFile(files[i], CA_CreateUUIDString());
  }

  m_xmlDoc.reset(package->LoadXml(path));
  m_root = m_xmlDoc ? m_xmlDoc->GetRoot() : nullptr;
  if (!m_root) {
    m_xmlDoc.reset();
    return OFD_ERR_NOT_OFD;
  }
  m_element = m_root;

  if (ICA_XMLNode* common = m_root->GetChild("CommonData")) {
    m_commonData.reset(new COFD_CommonData(common));
    // New IDs start one above the stored maximum: with MaxUnitID 120 the next object gets 121.
    m_nextUnitID = static_cast<unsigned>(m_commonData->GetMaxUnitID()) + 1;
    for (const char* kind : {"PublicRes", "DocumentRes"}) {
      for (int i = 0; i < common->CountChildren(kind); ++i) {
        // A resource file that cannot be created is skipped, and loading goes on with the others.
        if (COFD_ResourceFile* file = COFD_ResourceFile::Create(this, common->GetChild(kind, i)->GetText()))
          m_resourceFiles.Add(file);
      }
    }
  }
  if (ICA_XMLNode* docInfo = docBody->GetChild("DocInfo")) m_docInfo.reset(new COFD_DocInfo(docInfo));
  LoadTemplatePages();
  // The page list has to be ready before the bookmarks below are loaded, because their
  // destinations turn page IDs into indexes through it.
  LoadPageList();
  if (ICA_XMLNode* actions = m_root->GetChild("Actions")) {
    m_actions = new COFD_ActionArray();
    LoadActions(m_actions, this, actions);
  }
  LoadOutlines();
  if (ICA_XMLNode* permissions = m_root->GetChild("Permissions"))
    m_permissions.reset(new COFD_Permissions(permissions));
  if (ICA_XMLNode* prefs = m_root->GetChild("VPreferences")) {
    m_vpreferences.reset(new COFD_VPreferences());
    m_vpreferences->Load(prefs);
  }
  if (ICA_XMLNode* bookmarks = m_root->GetChild("Bookmarks")) {
    m_bookmarks.reset(new COFD_Bookmarks(this));
    m_bookmarks->Load(bookmarks);
  }
  if (ICA_XMLNode* extensions = m_root->GetChild("Extensions"))
    m_extensions.reset(package->LoadXml(ResolvePath(m_folder, extensions->GetText())));
  if (ICA_XMLNode* annotations = m_root->GetChild("Annotations")) {
    // The object is only created here; GetAnnotations loads it on request. Setting
    // m_annotationsTried stops that method from replacing it with one that has no index path.
    m_annotations.reset(new COFD_Annotations(ResolvePath(m_folder, annotations->GetText()), this));
    m_annotationsTried = true;
  }
  if (ICA_XMLNode* forms = m_root->GetChild("PageForm")) {
    m_pageForms.reset(new COFD_PageForms(ResolvePath(m_folder, forms->GetText()), this));
    // A form list that fails to load is dropped, so later code sees a document without page forms.
    if (!m_pageForms->Load()) m_pageForms.reset();
  }
  if (ICA_XMLNode* tags = m_root->GetChild("CustomTags"))
    m_customTags.reset(new COFD_CustomTags(this, ResolvePath(m_folder, tags->GetText())));
  if (docBody->GetChild("Signatures")) m_signatures.reset(COFD_Signatures::Open(this));
  ICA_XMLNode* attachments = m_root->GetChild("Attachments");
  // The list may hang on Document.xml or on the DocBody, and the first place wins. Save compares
  // against the element used here when it removes an empty list.
  if (!attachments) attachments = docBody->GetChild("Attachment");
  if (attachments) {
    m_attachments.reset(new COFD_Attachments(this, attachments));
    m_attachments->Load();
  }
  return OFD_OK;
}

// Rebuilds the page tables from the Pages element. IDs, paths and elements are parallel arrays
// indexed by page number, so code that inserts a page must change all three together; m_pageByPath
// maps a stored path to its element.
void COFD_Document::LoadPageList() {
  m_pageIDs.RemoveAll();
  m_pagePaths.RemoveAll();
  m_pageElements.RemoveAll();
  m_pageByPath.RemoveAll();
  ICA_XMLNode* pages = m_root ? m_root->GetChild("Pages") : nullptr;
  if (!pages) return;
  for (int i = 0; i < pages->CountChildren("Page"); ++i) {
    ICA_XMLNode* page = pages->GetChild("Page", i);
    const CCA_String path = ResolvePath(m_folder, page->GetAttribute("BaseLoc"));
    m_pageIDs.Add(page->GetAttributeInt("ID", 0));
    m_pagePaths.Add(path);
    m_pageByPath.Set(path, page);
    m_pageElements.Add(page);
  }
}

// Builds a new page object on each call and hands it to the caller, who must delete it; the
// document keeps no reference. When the package has a PDF reader, that reader also gets the page
// to convert before it is returned.
COFD_Page* COFD_Document::LoadPage(int index) {
  ICA_XMLNode* entry = GetPageNode(index);
  if (!entry) return nullptr;
  std::unique_ptr<COFD_Page> page(new COFD_Page());
  if (!page->LoadPage(this, entry, -1)) return nullptr;
  if (IOFD_DocReader* reader = m_package ? m_package->GetPdfReader() : nullptr) reader->ConvertPage(page.get(), index);
  return page.release();
}

// Records where the package stored a page's content. BaseLoc gets the path relative to the
// document folder, while the tables hold the resolved path, so the two forms must not be mixed. An
// entry whose ID is not in the page list gets the attribute and nothing more.
void COFD_Document::SetPageStoredPath(ICA_XMLNode* entry, const CCA_String& stored) {
  if (!entry || stored.IsEmpty()) return;
  entry->SetAttribute("BaseLoc", MakeRelativePath(m_folder, stored));
  const int index = GetPageIndexByID(entry->GetAttributeInt("ID", 0));
  if (index < 0) return;
  if (!m_pagePaths[index].IsEmpty()) m_pageByPath.Remove(m_pagePaths[index]);
  m_pagePaths[index] = stored;
  m_pageByPath.Set(stored, entry);
}

void COFD_Document::LoadTemplatePages() {
  ICA_XMLNode* common = m_root ? m_root->GetChild("CommonData") : nullptr;
  if (!common) return;
  for (int i = 0; i < common->CountChildren("TemplatePage"); ++i) {
    ICA_XMLNode* entry = common->GetChild("TemplatePage", i);
    std::unique_ptr<COFD_TemplatePage> page(new COFD_TemplatePage());
    const CCA_String path = ResolvePath(m_folder, entry->GetAttribute("BaseLoc"));
    // A template that does not load is skipped before either array grows, which keeps
    // m_templatePages and m_templatePaths in step.
    if (!page->LoadTemplate(this, entry)) continue;
    m_templatePages.Add(page.release());
    m_templatePaths.Add(path);
  }
}

COFD_TemplatePage* COFD_Document::GetTemplatePageByID(int id) {
  // ID 0 stands for no template and never matches.
  if (id == 0) return nullptr;
  for (int i = 0; i < m_templatePages.GetSize(); ++i)
    if (m_templatePages[i]->GetTemplateID() == id) return m_templatePages[i];
  return nullptr;
}

int COFD_Document::GetTemplatePageIndex(COFD_TemplatePage* page) const {
  for (int i = 0; i < m_templatePages.GetSize(); ++i)
    if (m_templatePages[i] == page) return i;
  return -1;
}

CCA_String COFD_Document::GetTemplatePagePath(COFD_TemplatePage* page) {
  const int index = GetTemplatePageIndex(page);
  return index < 0 ? CCA_String() : m_templatePaths[index];
}

ICA_XMLNode* COFD_Document::GetPageNode(int index) {
  if (index < 0 || index >= m_pageElements.GetSize()) return nullptr;
  return m_pageElements[index];
}

int COFD_Document::GetPageIndexByID(int id) {
  // A Page element without an ID is listed as 0, so 0 must not be looked up as a real page.
  if (id == 0) return -1;
  for (int i = 0; i < m_pageIDs.GetSize(); ++i)
    if (m_pageIDs[i] == id) return i;
  return -1;
}

CCA_String COFD_Document::GetPagePath(ICA_XMLNode* page) {
  if (!page) return CCA_String();
  const int index = GetPageIndexByID(page->GetAttributeInt("ID", 0));
  if (index < 0) return CCA_String();
  // InsertPage leaves the path empty, so it is worked out here from BaseLoc on first use and then
  // kept.
  if (m_pagePaths[index].IsEmpty()) m_pagePaths[index] = ResolvePath(m_folder, page->GetAttribute("BaseLoc"));
  return m_pagePaths[index];
}

// Starts at the page count and counts up until the path is not in m_pageByPath. With three pages
// the first try is Page_3, and if that is taken, for instance after other pages were removed,
// Page_4 follows.
CCA_String COFD_Document::MakeNewPagePath() {
  for (int number = GetPageCount();; ++number) {
    CCA_String path;
    path.Format("%s/Pages/Page_%d/Content.xml", m_folder.GetCStr(), number);
    if (!m_pageByPath.Contains(path)) return path;
  }
}

// Adds an empty page before the given index and returns its element. A negative index or one past
// the end appends: 9 in a document of three pages becomes 3. The page file is written to the
// package at once, while Document.xml only changes in memory until Save.
ICA_XMLNode* COFD_Document::InsertPage(int index) {
  if (!m_root || !m_package) return nullptr;
  ICA_XMLNode* pages = OFD_GetOrAppendChild(m_root, "Pages");
  const int count = m_pageElements.GetSize();
  if (index < 0 || index > count) index = count;
  int position = -1;
  // The place among the XML children is looked up from the neighbouring page element, as Pages may
  // hold other nodes and a page index need not equal a child index. -1 appends.
  if (index < count) position = OFD_ChildIndex(pages, m_pageElements[index]);
  ICA_XMLNode* page = OFD_InsertChild(pages, position, "Page");
  const int id = static_cast<int>(NewUnitID());
  page->SetAttributeInt("ID", id);
  std::unique_ptr<ICA_XMLDoc> content(OFD_CreateXmlDoc("Page"));
  // WriteXml returns the path actually used, and BaseLoc is built from that result, not from the
  // path asked for.
  const CCA_String stored = m_package->WriteXml(MakeNewPagePath(), content.get());
  page->SetAttribute("BaseLoc", MakeRelativePath(m_folder, stored));
  m_pageElements.InsertAt(index, page);
  m_pageIDs.InsertAt(index, id);
  m_pagePaths.InsertAt(index, CCA_String());
  m_pageByPath.Set(stored, page);
  return page;
}

// Returns the CommonData element, creating it as the first child when absent, and makes sure
// m_commonData wraps it. The caller must have checked m_root, which is used here without a test.
ICA_XMLNode* COFD_Document::EnsureCommonData() {
  ICA_XMLNode* common = m_root->GetChild("CommonData");
  if (!common) common = OFD_InsertChild(m_root, 0, "CommonData");
  if (!m_commonData) m_commonData.reset(new COFD_CommonData(common));
  return common;
}

CCA_String COFD_Document::MakeResourceFilePath(int kind) {
  const char* name = kind == 0 ? "PublicRes" : "DocumentRes";
  // Counting the files already listed gives a first guess: with one PublicRes file loaded, the
  // search starts at PublicRes_1.xml, and with none it starts at PublicRes.xml.
  int number = 0;
  for (int i = 0; i < m_resourceFiles.GetSize(); ++i)
    if (m_resourceFiles[i] && m_resourceFiles[i]->GetPath().Find(name) >= 0) ++number;
  for (;; ++number) {
    CCA_String path;
    if (number == 0) path.Format("%s/%s.xml", m_folder.GetCStr(), name);
    else path.Format("%s/%s_%d.xml", m_folder.GetCStr(), name, number);
    bool taken = false;
    for (int i = 0; i < m_resourceFiles.GetSize() && !taken; ++i)
      taken = m_resourceFiles[i] && m_resourceFiles[i]->GetPath() == path;
    // A file the package holds but could not be read as a resource file
    // (so it is not in the list) is kept, not written over.
    if (!taken && m_package) taken = m_package->FileExists(path) != 0;
    if (!taken) return path;
  }
}

// Creates an empty resource file, writes it to the package and links it from CommonData. Kind 0
// means public resources, and any other value means document resources. The file must be stored
// before COFD_ResourceFile::Create, which is given the same relative location as in LoadDocument.
COFD_ResourceFile* COFD_Document::CreateResourceFile(int kind) {
  if (!m_root || !m_package) return nullptr;
  ICA_XMLNode* common = EnsureCommonData();
  ICA_XMLNode* loc = OFD_AppendChild(common, kind == 0 ? "PublicRes" : "DocumentRes");
  std::unique_ptr<ICA_XMLDoc> res(OFD_CreateXmlDoc("Res"));
  res->GetRoot()->SetAttribute("BaseLoc", "Res");
  const CCA_String stored = m_package->WriteXml(MakeResourceFilePath(kind), res.get());
  const CCA_String relative = MakeRelativePath(m_folder, stored);
  loc->SetText(relative);
  RegisterFile(stored, CA_CreateUUIDString());
  COFD_ResourceFile* file = COFD_ResourceFile::Create(this, relative);
  m_resourceFiles.Add(file);
  return file;
}

COFD_ResourceFile* COFD_Document::GetResourceFile(int kind) {
  const char* name = kind == 0 ? "PublicRes" : "DocumentRes";
  // Searches from the end, so new resources go into the file of this kind that was added last. The
  // kind is recognised by its name within the path, and a file is created when none matches.
  for (int i = m_resourceFiles.GetSize() - 1; i >= 0; --i)
    if (m_resourceFiles[i] && m_resourceFiles[i]->GetPath().Find(name) >= 0) return m_resourceFiles[i];
  return CreateResourceFile(kind);
}

void COFD_Document::RegisterFile(const char* path, const char* fileID) {
  // An empty path is ignored, so a File entry without BaseLoc does not reach the register.
  if (!path || !*path) return;
  m_fileRegister.Set(CCA_String(path), CCA_String(fileID ? fileID : ""));
}

// Returns the wrapper, creating a DocInfo element with empty children when the DocBody has none.
// Asking for the information can therefore change the package's OFD.xml tree.
COFD_DocInfo* COFD_Document::GetDocInfo() {
  if (m_docInfo) return m_docInfo.get();
  if (!m_docBody) return nullptr;
  ICA_XMLNode* element = m_docBody->GetChild("DocInfo");
  if (!element) {
    element = OFD_InsertChild(m_docBody, 0, "DocInfo");
    COFD_DocInfo::FillEmpty(element);
  }
  m_docInfo.reset(new COFD_DocInfo(element));
  return m_docInfo.get();
}

COFD_Permissions* COFD_Document::GetOrCreatePermissions() {
  // Unlike preferences and bookmarks, this adds the element to the tree immediately, since the
  // wrapper writes straight into it.
  if (!m_permissions && m_root) m_permissions.reset(new COFD_Permissions(OFD_GetOrAppendChild(m_root, "Permissions")));
  return m_permissions.get();
}

COFD_VPreferences* COFD_Document::GetOrCreateVPreferences() {
  // The new object lives in memory only; Save writes a VPreferences element once its m_modified
  // flag is set.
  if (!m_vpreferences) m_vpreferences.reset(new COFD_VPreferences());
  return m_vpreferences.get();
}

COFD_Bookmarks* COFD_Document::GetOrCreateBookmarks() {
  // No element is created yet. Save writes one when the list reports a change.
  if (!m_bookmarks) m_bookmarks.reset(new COFD_Bookmarks(this));
  return m_bookmarks.get();
}

// Creates the outline tree on first use and returns the same object afterwards. Null means that
// Document.xml has no Outlines element.
COFD_Outlines* COFD_Document::LoadOutlines() {
  if (!m_outlines && m_root)
    if (ICA_XMLNode* outlines = m_root->GetChild("Outlines")) m_outlines.reset(new COFD_Outlines(outlines, this, nullptr));
  return m_outlines.get();
}

// Returns the cached image or null. The cache keeps ownership, so the caller must not delete the
// result, and must not hold it across ClearImageCache or a CacheImage call that replaces the same
// path.
CCA_Dib* COFD_Document::FindCachedImage(const CCA_String& mediaPath) {
  CCA_AutoLock lock(this);
  return static_cast<CCA_Dib*>(m_imageCache.GetValue(mediaPath));
}

// Hands the image over to the cache, which deletes it later. With an empty path nothing is taken
// over, and the image stays with the caller.
void COFD_Document::CacheImage(const CCA_String& mediaPath, CCA_Dib* image) {
  if (mediaPath.IsEmpty() || !image) return;
  CCA_AutoLock lock(this);
  auto* old = static_cast<CCA_Dib*>(m_imageCache.GetValue(mediaPath));
  // Storing the same image again must stop here, or the delete below would free the object that is
  // then put back into the map.
  if (old == image) return;
  delete old;
  m_imageCache.Set(mediaPath, image);
}

void COFD_Document::ClearImageCache() {
  CCA_AutoLock lock(this);
  CA_POSITION pos = m_imageCache.GetFirstPosition();
  while (pos) {
    CCA_String path;
    void* image = nullptr;
    m_imageCache.GetNextPair(pos, path, image);
    delete static_cast<CCA_Dib*>(image);
  }
  m_imageCache.RemoveAll();
}

COFD_ColorSpace* COFD_Document::GetStockColorSpace(int family) {
  // Families 1 to 3 map to slots 0 to 2. Each space is created on first request under the lock, so
  // two threads cannot both fill one slot, and it stays owned by the document.
  if (family < 1 || family > 3) return nullptr;
  CCA_AutoLock lock(this);
  std::unique_ptr<COFD_ColorSpace>& space = m_stockSpaces[family - 1];
  if (!space) space.reset(COFD_ColorSpace::Create(family));
  return space.get();
}

// Takes over the caller's reference to the array and releases the previous one. Passing the
// current array does nothing; releasing it first would leave m_actions pointing at an array that
// may be gone.
void COFD_Document::SetActions(COFD_ActionArray* actions) {
  if (actions == m_actions) return;
  ReleaseActions(m_actions);
  m_actions = actions;
  m_changed = true;
}

COFD_Annotations* COFD_Document::GetAnnotations() {
  if (!m_annotationsTried && m_root) {
    // Without an index the pages may still name their annotation files.
    m_annotationsTried = true;
    m_annotations.reset(new COFD_Annotations("", this));
    if (!m_annotations->Load()) m_annotations.reset();
  }
  // LoadDocument creates the object without loading it, so Load is called here before the object
  // is handed out.
  if (m_annotations) m_annotations->Load();
  return m_annotations.get();
}

// Returns the existing annotations or creates an empty set with its file. The member is assigned
// only after CreateFile succeeds, so a failure leaves the document without annotations instead of
// a half-made object.
COFD_Annotations* COFD_Document::CreateAnnotations() {
  if (GetAnnotations()) return m_annotations.get();
  if (!m_root || !m_package) return nullptr;
  std::unique_ptr<COFD_Annotations> annotations(new COFD_Annotations("", this));
  if (!annotations->CreateFile()) return nullptr;
  m_annotations = std::move(annotations);
  return m_annotations.get();
}

COFD_Signatures* COFD_Document::GetOrCreateSignatures() {
  if (!m_signatures) m_signatures.reset(COFD_Signatures::CreateNew(this));
  return m_signatures.get();
}

COFD_Attachments* COFD_Document::GetOrCreateAttachments() {
  if (m_attachments || !m_root || !m_package) return m_attachments.get();
  std::unique_ptr<ICA_XMLDoc> list(OFD_CreateXmlDoc("Attachments"));
  CCA_String path;
  path.Format("%s/Attachments.xml", m_folder.GetCStr());
  m_package->WriteXml(path, list.get());
  // The list file is written first and then named from Document.xml by a location relative to the
  // folder. The new element is also the reference that Save compares with when the list ends up
  // empty.
  ICA_XMLNode* element = OFD_AppendChild(m_root, "Attachments");
  element->SetText("Attachments.xml");
  m_attachments.reset(new COFD_Attachments(this, element));
  return m_attachments.get();
}

// Opens the first document of a package held in memory and returns 0, or -1 on failure. The bytes
// are copied, so the caller may free its buffer afterwards. A document that already has a package
// is refused, and one without pages counts as a failure.
int COFD_Document::OpenFromStream(const uint8_t* data, int size) {
  if (!data || size <= 0 || m_package) return -1;
  auto* copy = static_cast<uint8_t*>(CA_Alloc(static_cast<size_t>(size)));
  std::memcpy(copy, data, static_cast<size_t>(size));
  std::unique_ptr<COFD_Package> package(new COFD_Package());
  if (package->Open(CA_CreateMemoryStreamReader(copy, size, true), 1) != OFD_OK) return -1;
  if (package->GetDocBodyCount() < 1) return -1;
  if (LoadDocument(package.get(), package->GetDocBody(0), -1) != OFD_OK || GetPageCount() < 1) {
    // LoadDocument has already stored the pointer, and the local package is destroyed on return.
    // Clearing it also keeps the destructor from saving into a dead package.
    m_package = nullptr;
    return -1;
  }
  m_ownedPackage = std::move(package);
  return 0;
}

// Gathers the change flags of the document and of the parts it holds. Pages from LoadPage are not
// covered, because the caller owns them. A new part with its own modified state must be added both
// here and in Save, since the destructor skips Save when this returns false.
bool COFD_Document::IsModified() {
  if (m_changed || AnyResourceFileModified()) return true;
  if (m_annotations && m_annotations->IsModified()) return true;
  if (m_signatures && m_signatures->IsModified()) return true;
  if (m_attachments && m_attachments->IsModified()) return true;
  if (m_pageForms && m_pageForms->IsModified()) return true;
  if (m_extensions && m_extensions->IsModified()) return true;
  if (m_xmlDoc && m_xmlDoc->IsModified()) return true;
  if (m_bookmarks && m_bookmarks->IsChanged()) return true;
  if (m_vpreferences && m_vpreferences->m_modified) return true;
  for (int i = 0; i < m_templatePages.GetSize(); ++i)
    if (m_templatePages[i]->IsModified()) return true;
  return false;
}

// Writes changed parts in an order that matters: steps that alter the Document.xml tree come
// before the tree is stored, and the version file comes last. Setting m_changed on the way also
// causes the actions and the version file to be written again.
void COFD_Document::Save() {
  if (!m_root || !m_package) return;
  for (int i = 0; i < m_templatePages.GetSize(); ++i)
    if (m_templatePages[i]->IsModified()) m_templatePages[i]->Save();
  // This alters the tree, so it has to happen before the m_xmlDoc check further down, or the new
  // maximum would miss this save.
  if (m_commonData) m_commonData->SetMaxUnitID(static_cast<int>(m_nextUnitID));
  SaveResourceFiles();
  if (m_annotations && m_annotations->IsModified()) {
    m_annotations->Save();
    // When the last annotated page is gone, the index reference is taken out of Document.xml too.
    if (m_annotations->GetPageCount() == 0 && m_root->GetChild("Annotations")) {
      m_root->RemoveChildren("Annotations");
      m_changed = true;
    }
  }
  if (m_pageForms && m_pageForms->IsModified()) m_pageForms->Save();
  // Attachments before Document.xml, so that a list left empty takes its
  // element out of the same save.
  if (m_attachments && m_attachments->IsModified()) {
    m_attachments->Save();
    if (m_attachments->GetCount() == 0) {
      ICA_XMLNode* reference = m_attachments->GetReference();
      if (ICA_XMLNode* element = m_root->GetChild("Attachments"))
        if (element == reference) m_root->RemoveChild(element);
      if (ICA_XMLNode* element = m_docBody ? m_docBody->GetChild("Attachment") : nullptr)
        if (element == reference) {
          m_docBody->RemoveChild(element);
          // The DocBody belongs to OFD.xml and not to Document.xml, so its change needs a save of
          // its own.
          m_package->SaveOfdXml();
        }
      m_attachments.reset();
      m_changed = true;
    }
  }
  if (m_extensions && m_extensions->IsModified()) {
    if (ICA_XMLNode* element = m_root->GetChild("Extensions")) {
      const CCA_String stored =
          m_package->WriteXml(ResolvePath(m_folder, element->GetText()), m_extensions.get());
      element->SetText(MakeRelativePath(m_folder, stored));
    }
    m_extensions->SetModified(false);
  }
  if (m_bookmarks && m_bookmarks->IsChanged()) {
    // The old element is removed first because Write always appends a new one; otherwise the
    // document would end up with two lists.
    m_root->RemoveChildren("Bookmarks");
    m_bookmarks->Write(m_root);
    m_bookmarks->ClearChanged();
  }
  if (m_vpreferences && m_vpreferences->m_modified) {
    m_root->RemoveChildren("VPreferences");
    m_vpreferences->Write(m_root);
    m_vpreferences->m_modified = false;
  }
  if (m_actions && m_changed) {
    m_root->RemoveChildren("Actions");
    // Actions keep their place before the records that follow them.
    int position = -1;
    // Takes the smallest index among the elements that must follow: with Bookmarks at 4 and
    // VPreferences at 6 the actions go in at 4. The search runs after the old Actions are removed
    // and the other two rewritten, since both shift the indexes. If none is found, -1 appends.
    for (const char* next : {"VPreferences", "Bookmarks", "Attachments", "CustomTags", "Extensions"}) {
      const int index = OFD_ChildIndex(m_root, m_root->GetChild(next));
      if (index >= 0 && (position < 0 || index < position)) position = index;
    }
    COFD_ContentWriter writer;
    writer.SetVersion(m_package->GetVersion());
    writer.WriteActions(m_actions, OFD_InsertChild(m_root, position, "Actions"));
  }
  if (m_xmlDoc->IsModified()) {
    const CCA_String stored = m_package->WriteXml(m_package->GetDocRootPath(m_docBody), m_xmlDoc.get());
    // The package may return another path than the one asked for, and the DocBody must then point
    // to it. An empty result leaves the old root in place.
    if (!stored.IsEmpty()) m_package->SetDocRootPath(m_docBody, stored);
    m_xmlDoc->SetModified(false);
  }
  if (m_signatures) m_signatures->Save();
  if (m_changed) {
    // Applies only to a document opened through a version. It follows the update of the root path,
    // which WriteVersionFile copies into DocRoot.
    if (m_currentVersion >= 0 && m_currentVersion < m_versions.GetSize())
      WriteVersionFile(m_versions[m_currentVersion]->GetAttributeInt("ID", 0));
    m_changed = false;
  }
}

// Builds a new version file from the file register and the current root path, replacing the list
// as a whole rather than patching it. A file that was never passed to RegisterFile is therefore
// absent from the list.
void COFD_Document::WriteVersionFile(int id) {
  std::unique_ptr<ICA_XMLDoc> file(OFD_CreateXmlDoc("DocVersion"));
  ICA_XMLNode* root = file->GetRoot();
  root->SetAttributeInt("ID", id);
  root->SetAttributeInt("Index", m_versionIndex);
  root->SetAttribute("CreationDate", CA_GetDateString());
  root->SetAttribute("Name", "");
  ICA_XMLNode* list = OFD_AppendChild(root, "FileList");
  CA_POSITION pos = m_fileRegister.GetFirstPosition();
  while (pos) {
    CCA_String path, fileID;
    m_fileRegister.GetNextPair(pos, path, fileID);
    ICA_XMLNode* entry = OFD_AppendChild(list, "File");
    entry->SetAttribute("ID", fileID);
    entry->SetAttribute("BaseLoc", path);
  }
  OFD_AppendChild(root, "DocRoot")->SetText(m_package->GetDocRootPath(m_docBody));
  CCA_String path;
  // The name comes from the version's Index attribute and not from the id argument: index 2 in
  // folder Doc_0 gives Doc_0/Version_2.xml.
  path.Format("%s/Version_%d.xml", m_folder.GetCStr(), m_versionIndex);
  m_package->WriteXml(path, file.get());
}
