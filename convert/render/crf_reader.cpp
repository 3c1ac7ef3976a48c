// Reader application, documents, page holders, annotation drawing and
// page rendering into bitmaps.
#include "render/crf_reader.h"

#include <memory>

#include "base/ca_charset.h"
#include "base/ca_trace.h"
#include "base/cca_auto_lock.h"
#include "base/cca_context.h"
#include "base/cca_dib.h"
#include "base/raster/cca_device.h"
#include "ofd/cofd_annot.h"
#include "ofd/cofd_annotations.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource.h"
#include "render/crf_render_context.h"

namespace {

// The one application object, set by Create and cleared by Release; null outside that span.
CRF_App* g_app = nullptr;

// Create installs this empty callback, so trace messages are dropped.
void IgnoreTrace(const char*) {}

// Seal pictures held as OFD packages: the page clipped to its box and
// drawn in full.
void DrawPicturePage(COFD_Page* page, CCA_Dib* bitmap, const CCA_Matrix& matrix) {
  CCA_Device device;
  if (!page || !device.Attach(bitmap)) return;
  ClipDeviceToPageBox(&device, page, &matrix);
  CRF_RenderContext context(0);
  context.AppendPage(page, &matrix, true);
  CRF_ProgressiveRender render(page, 0);
  render.Start(&context, &device);
  // The renderer works in steps; looping until Continue returns false finishes the page within
  // this call.
  while (render.Continue()) {
  }
}

// The model's picture renderer is this one whenever the renderer is part
// of the program.
const bool g_pictureRendererSet = (COFD_MultiMedia::SetPictureRenderer(&DrawPicturePage), true);

}  // namespace

void CRF_Annot::Draw(CCA_Device* device, const CCA_Matrix* matrix) {
  if (!m_annot || !m_annot->m_Visible || !m_annot->GetAppearance() || !device) return;
  COFD_PageBlock* block = m_annot->GetAppearance();
  if (m_annot->GetType() == OFD_ANNOT_HIGHLIGHT) block->SetBlendMode(18);
  CRF_RenderContext context(0);
  const CCA_Matrix identity;
  context.AppendPageBlock(block, matrix ? matrix : &identity, &m_annot->GetBoundary());
  COFD_Page* page = m_page ? m_page->GetPage() : nullptr;
  // The block gets the holder's page, or null when there is none, before rendering starts.
  block->SetPage(page);
  CRF_ProgressiveRender render(page, 0);
  if (m_annot->GetType() == OFD_ANNOT_STAMP) render.SetSealOptions(0);
  render.Start(&context, device);
  while (render.Continue()) {
  }
}

// The holder owns its CRF_Annot wrappers and its page. The wrappers only borrow their COFD_Annot
// objects, so deleting them leaves those untouched.
CRF_Page::~CRF_Page() {
  for (int i = 0; i < m_annots.GetSize(); ++i) delete m_annots[i];
  delete m_page;
}

// On failure m_page stays null, but the holder itself remains usable. Callers therefore have to
// check GetPage() as well as the holder pointer.
void CRF_Page::Init(CRF_Document* document, int index) {
  m_owner = document;
  COFD_Document* doc = document ? document->GetDocument() : nullptr;
  ICA_XMLNode* entry = doc ? doc->GetPageNode(index) : nullptr;
  if (!entry) return;
  std::unique_ptr<COFD_Page> page(new COFD_Page());
  if (!page->LoadPage(doc, entry, -1)) return;
  m_page = page.release();
}

void CRF_Page::LoadContent() {
  CCA_AutoLock lock(this);
  if (m_page && !m_page->IsLoaded()) m_page->LoadContent();
  // Set even when there is no page, so PreparePageForRender does not try again on each call.
  m_contentLoaded = true;
}

// Wraps the page's annotations first and the signature stamps second. DrawAnnots follows that
// order, so stamps land on top. Each call appends to m_annots, so callers test AreAnnotsLoaded
// first; a second call would add every wrapper again.
void CRF_Page::LoadAnnots() {
  CCA_AutoLock lock(this);
  m_annotsLoaded = true;
  if (!m_page || !m_owner || !m_owner->GetDocument()) return;
  COFD_Annotations* annotations = m_owner->GetDocument()->GetAnnotations();
  if (annotations) {
    annotations->Load();
    m_pageAnnots = annotations->GetPageAnnots(static_cast<int>(m_page->GetID()));
    for (int i = 0; m_pageAnnots && i < m_pageAnnots->GetCount(); ++i)
      if (COFD_Annot* annot = m_pageAnnots->GetAt(i)) m_annots.Add(new CRF_Annot(this, annot));
  }
  CCA_ArrayTemplate<COFD_Annot*> stamps = m_page->GetSignatureStampAnnots();
  for (int i = 0; i < stamps.GetSize(); ++i)
    if (stamps[i]) m_annots.Add(new CRF_Annot(this, stamps[i]));
}

void CRF_Page::DrawAnnots(CCA_Device* device, int option, const CCA_Matrix* matrix) {
  CCA_AutoLock lock(this);
  for (int i = 0; i < m_annots.GetSize(); ++i) {
    m_annots[i]->SetOption(option);
    m_annots[i]->Draw(device, matrix);
  }
}

CRF_Document::~CRF_Document() { Close(); }

// Refuses to open over a document that is already open; Close has to come first. Only the first
// document body of the package is loaded.
int CRF_Document::Open(const char16_t* path) {
  if (!path || !*path || m_document) return -1;
  std::unique_ptr<COFD_Package> package(new COFD_Package());
  if (package->LoadFile(path, nullptr, 0) != 0 || package->GetDocBodyCount() < 1) return -1;
  std::unique_ptr<COFD_Document> document(new COFD_Document());
  if (document->LoadDocument(package.get(), package->GetDocBody(0), -1) != 0) return -1;
  m_pages.SetSize(document->GetPageCount());
  // A null slot marks a page whose holder GetPage has yet to create.
  for (int i = 0; i < m_pages.GetSize(); ++i) m_pages[i] = nullptr;
  // Ownership passes to the members only after every step has succeeded; on an earlier return the
  // unique_ptrs free both objects.
  m_document = document.release();
  m_package = package.release();
  return 0;
}

// Tears down in reverse order of opening: page holders, then the document, then the package. A
// second call returns at once because m_document is null, which lets CloseDocument call it ahead
// of the destructor.
void CRF_Document::Close() {
  if (!m_document) return;
  for (int i = 0; i < m_pages.GetSize(); ++i) delete m_pages[i];
  m_pages.RemoveAll();
  delete m_document;
  m_document = nullptr;
  if (m_package) m_package->Close();
  delete m_package;
  m_package = nullptr;
}

// Creates the holder on first request and returns the same one afterwards. The document keeps
// ownership, so the pointer is valid until ReleasePage or Close.
CRF_Page* CRF_Document::GetPage(int index) {
  if (!m_document || index < 0 || index >= m_pages.GetSize()) return nullptr;
  CCA_AutoLock lock(this);
  if (!m_pages[index]) {
    auto* page = new CRF_Page();
    page->Init(this, index);
    m_pages[index] = page;
  }
  return m_pages[index];
}

void CRF_Document::ReleasePage(int index) {
  if (index < 0 || index >= m_pages.GetSize()) return;
  CCA_AutoLock lock(this);
  delete m_pages[index];
  // Clearing the slot makes the next GetPage build a fresh holder, with content and annotations to
  // be loaded again.
  m_pages[index] = nullptr;
}

void CRF_App::Create(const char16_t* folder) {
  if (g_app) return;
  CA_SetTraceCallback(&IgnoreTrace);
  CCA_Context::Create();
  g_app = new CRF_App();
  CCA_WString text(folder ? folder : u"");
  // Stores the folder with forward slashes: C:\data becomes C:/data.
  text.Replace(u"\\", u"/");
  g_app->m_folder = text;
}

void CRF_App::Release() {
  if (!g_app) return;
  // The application goes before the context, so documents still open are closed while the base
  // library is up.
  delete g_app;
  g_app = nullptr;
  CCA_Context::Destroy();
}

CRF_App* CRF_App::Get() { return g_app; }

CRF_App::~CRF_App() {
  for (int i = 0; i < m_documents.GetSize(); ++i) delete m_documents[i];
}

CRF_Document* CRF_App::OpenDocument(const char16_t* path) {
  if (!path || !*path) return nullptr;
  std::unique_ptr<CRF_Document> document(new CRF_Document());
  if (document->Open(path) != 0) return nullptr;
  // Only a document that opened is listed; from here the application owns it, and the caller's
  // pointer lasts until CloseDocument or Release.
  m_documents.Add(document.get());
  return document.release();
}

CRF_Document* CRF_App::OpenDocument(const char* path) {
  if (!path || !*path) return nullptr;
  const CCA_WString wide = CA_AnsiToWide(path);
  return OpenDocument(wide.GetCStr());
}

int CRF_App::CloseDocument(CRF_Document* document) {
  if (!document) return 0;
  document->Close();
  for (int i = 0; i < m_documents.GetSize(); ++i) {
    if (m_documents[i] == document) {
      // Drops the entry before the delete below, so that the application's destructor does not
      // delete the document a second time.
      m_documents.RemoveAt(i);
      break;
    }
  }
  delete document;
  return 1;
}

// Loads content and annotations at most once per holder, relying on its two flags. After
// ReleasePage the new holder starts with both flags false, so everything is loaded again.
void PreparePageForRender(CRF_Document* document, int index) {
  if (!document || index < 0 || index >= document->GetPageCount()) return;
  CRF_Page* page = document->GetPage(index);
  if (!page) return;
  if (!page->IsContentLoaded()) page->LoadContent();
  if (!page->AreAnnotsLoaded()) page->LoadAnnots();
}

CCA_Dib* RenderPageToBitmap(CRF_Document* document, int index, int width, int* height) {
  if (!document || index < 0 || index >= document->GetPageCount() || width <= 0 || !height) return nullptr;
  PreparePageForRender(document, index);
  CRF_Page* holder = document->GetPage(index);
  COFD_Page* page = holder ? holder->GetPage() : nullptr;
  if (!page) return nullptr;
  const double w = page->GetWidth(), h = page->GetHeight();
  // Scales the height by the same factor as the width and rounds to the nearest pixel: a 210 by
  // 297 page at width 800 gives 1131.43, so 1131. If the page has no positive size, the height
  // passed in by the caller is used instead.
  if (w > 0 && h > 0) *height = static_cast<int>(h * (static_cast<double>(width) / w) + 0.5);
  if (*height <= 0) return nullptr;
  std::unique_ptr<CCA_Dib> bitmap(new CCA_Dib());
  if (!bitmap->Create(width, *height, 7)) return nullptr;
  CCA_Device device;
  if (!device.Attach(bitmap.get())) return nullptr;
  // Fills the bitmap with white first, so areas the page leaves unpainted come out white.
  device.FillRect(CCA_Rect(0, 0, width, *height), 0xFFFFFFFF);
  const CCA_Matrix matrix = page->GetDisplayMatrix(0, 0, width, *height, 0);
  CRF_RenderContext context(0);
  context.AppendPage(page, &matrix, true);
  CRF_ProgressiveRender render(page, 0);
  render.Start(&context, &device);
  while (render.Continue()) {
  }
  if (holder->GetAnnotCount() > 0) {
    // Annotations are drawn after the page content and so lie over it, using the same matrix to
    // stay aligned. The saved state keeps their device changes from outlasting this step.
    device.SaveState();
    holder->DrawAnnots(&device, 0, &matrix);
    device.RestoreState();
  }
  return bitmap.release();
}
