// The reader framework: the process-wide reader application with its open
// documents, page holders that load content and annotations on demand, and
// page rendering into a new 32-bit bitmap.
#pragma once

#include "base/cca_array_template.h"
#include "base/cca_matrix.h"
#include "base/cca_mutex_object.h"
#include "base/cca_wstring.h"

class CCA_Device;
class CCA_Dib;
class COFD_Annot;
class COFD_Document;
class COFD_Package;
class COFD_Page;
class COFD_PageAnnots;
class CRF_OESPlugin;
class CRF_Page;

class CRF_Annot {
 public:
  CRF_Annot(CRF_Page* page, COFD_Annot* annot) : m_page(page), m_annot(annot) {}
  virtual ~CRF_Annot() = default;
  void SetOption(int option) { m_option = option; }
  void Draw(CCA_Device* device, const CCA_Matrix* matrix);

 private:
  CRF_Page* m_page;
  COFD_Annot* m_annot;
  int m_option = 0;
};

class CRF_Document;

class CRF_Page : public CCA_MutexObject {
 public:
  CRF_Page() = default;
  ~CRF_Page() override;
  CRF_Page(const CRF_Page&) = delete;
  CRF_Page& operator=(const CRF_Page&) = delete;

  void Init(CRF_Document* document, int index);
  void LoadContent();
  void LoadAnnots();
  void DrawAnnots(CCA_Device* device, int option, const CCA_Matrix* matrix);
  COFD_Page* GetPage() const { return m_page; }
  bool IsContentLoaded() const { return m_contentLoaded; }
  bool AreAnnotsLoaded() const { return m_annotsLoaded; }
  int GetAnnotCount() const { return m_annots.GetSize(); }

 private:
  CRF_Document* m_owner = nullptr;
  COFD_Page* m_page = nullptr;
  COFD_PageAnnots* m_pageAnnots = nullptr;
  CCA_ArrayTemplate<CRF_Annot*> m_annots;
  bool m_contentLoaded = false;
  bool m_annotsLoaded = false;
};

class CRF_Document : public CCA_MutexObject {
 public:
  CRF_Document() = default;
  ~CRF_Document() override;
  CRF_Document(const CRF_Document&) = delete;
  CRF_Document& operator=(const CRF_Document&) = delete;

  // 0, or -1 for an empty path or a file that is no readable OFD package.
  int Open(const char16_t* path);
  void Close();
  CRF_Page* GetPage(int index);
  void ReleasePage(int index);
  int GetPageCount() const { return m_pages.GetSize(); }
  COFD_Document* GetDocument() const { return m_document; }
  COFD_Package* GetPackage() const { return m_package; }

 private:
  COFD_Package* m_package = nullptr;
  COFD_Document* m_document = nullptr;
  CCA_ArrayTemplate<CRF_Page*> m_pages;
};

class CRF_App {
 public:
  // The application with the base-library context; nothing when one exists.
  static void Create(const char16_t* folder);
  static void Release();
  static CRF_App* Get();

  CRF_Document* OpenDocument(const char16_t* path);
  // The path in the platform's 8-bit encoding.
  CRF_Document* OpenDocument(const char* path);
  int CloseDocument(CRF_Document* document);
  int GetDocumentCount() const { return m_documents.GetSize(); }
  const CCA_WString& GetFolder() const { return m_folder; }

 private:
  CRF_App() = default;
  ~CRF_App();
  CCA_ArrayTemplate<CRF_Document*> m_documents;
  CCA_WString m_folder;
};

void PreparePageForRender(CRF_Document* document, int index);
// A new 32-bit bitmap of the page at that width (the caller owns it); the
// height follows the page's aspect ratio and is written back. Null for a
// bad index or width, a page holder without a page, or no memory.
CCA_Dib* RenderPageToBitmap(CRF_Document* document, int index, int width, int* height);
