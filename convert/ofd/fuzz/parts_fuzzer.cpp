// Loads untrusted annotation, signature, attachment and form files through a
// document, writes every part back and loads the saved package again. The
// input is split at "\n--\n" into the annotation index, a page's
// Annotation.xml, Signatures.xml, a Signature.xml, Attachments.xml, the
// form index and a page form of a package built here.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/cca_context.h"
#include "fuzz_package.h"
#include "ofd/cofd_annot.h"
#include "ofd/cofd_annotations.h"
#include "ofd/cofd_attachments.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_forms.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_signatures.h"

namespace {

const char kOfd[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ofd:OFD xmlns:ofd=\"http://www.ofdspec.org/2016\" Version=\"1.1\">"
    "<ofd:DocBody><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot>"
    "<ofd:Signatures>Doc_0/Signatures.xml</ofd:Signatures></ofd:DocBody></ofd:OFD>";
const char kDocument[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ofd:Document xmlns:ofd=\"http://www.ofdspec.org/2016\">"
    "<ofd:CommonData><ofd:MaxUnitID>100</ofd:MaxUnitID></ofd:CommonData>"
    "<ofd:Pages><ofd:Page ID=\"1\" BaseLoc=\"Pages/Page_0/Content.xml\"/></ofd:Pages>"
    "<ofd:Annotations>Annotations.xml</ofd:Annotations><ofd:Attachments>Attachments.xml</ofd:Attachments>"
    "<ofd:PageForm>Forms.xml</ofd:PageForm></ofd:Document>";
const char kContent[] = "<ofd:Page xmlns:ofd=\"http://www.ofdspec.org/2016\"><ofd:Content/></ofd:Page>";

constexpr int kInputs = 7;
const char* const kNames[] = {"Doc_0/Annotations.xml", "Doc_0/Pages/Page_0/Annotation.xml",
                              "Doc_0/Signatures.xml",  "Doc_0/Signs/Sign_0/Signature.xml",
                              "Doc_0/Attachments.xml", "Doc_0/Forms.xml",
                              "Doc_0/Pages/Page_0/Form.xml", "OFD.xml",
                              "Doc_0/Document.xml",    "Doc_0/Pages/Page_0/Content.xml"};

// Loads the document, walks and rewrites every part; the saved package, or
// empty when the document does not load.
std::string RoundTrip(const std::string& zip) {
  COFD_Package package;
  if (package.Open(FuzzReader(zip), 1) != 0) return "";
  std::unique_ptr<COFD_Document> doc(package.LoadDocument(0, -1));
  if (!doc) return "";
  if (COFD_Annotations* annotations = doc->GetAnnotations()) {
    for (int id = 0; id < 4; ++id)
      if (COFD_PageAnnots* page = annotations->GetPageAnnots(id)) {
        for (int i = 0; i < page->GetCount(); ++i) page->GetAt(i)->GetPageRefs();
        page->SetModified();
      }
    annotations->AddPage(1);
  }
  if (COFD_Signatures* signatures = doc->GetSignatures()) {
    for (int i = 0; i < signatures->GetCount(); ++i) {
      CCA_ByteArray seal;
      signatures->GetAt(i)->GetSealData(seal);
    }
    signatures->NewSignId();
  }
  std::unique_ptr<COFD_Page> page(doc->LoadPage(0));
  if (page) page->GetSignatureStampAnnots();
  if (COFD_Attachments* attachments = doc->GetAttachments())
    if (COFD_Attachment* added = attachments->AddAttachment()) {
      std::unique_ptr<ICA_StreamReader> r(FuzzReader("x"));
      added->SetFile(doc.get(), "a", "txt", r.get());
    }
  if (COFD_PageForms* forms = doc->GetPageForms())
    if (COFD_PageForm* form = forms->GetPageForm(1)) form->SetModified();
  page.reset();
  doc->Save();
  doc.reset();
  return FuzzSaved(package);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string parts[kInputs + 3];
  FuzzSplit(text, parts, kInputs);
  parts[kInputs] = kOfd;
  parts[kInputs + 1] = kDocument;
  parts[kInputs + 2] = kContent;
  CCA_Context::Create();
  {
    const std::string saved = RoundTrip(FuzzZip(kNames, parts, kInputs + 3));
    // A package this library saved must load again.
    if (!saved.empty() && RoundTrip(saved).empty()) std::abort();
  }
  CCA_Context::Destroy();
  return 0;
}
