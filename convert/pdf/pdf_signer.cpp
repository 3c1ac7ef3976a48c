/*
 * Hands an OFD signature to an outside signing library, which writes a signed copy of the PDF.
 * SignPdf picks the target path and drops its open document, COFD_PdfSigner::Sign gathers the
 * parameters and starts the library, and the library is given a Signer_Impl_pdftool that leads
 * back to the caller's handler. When the library returns 0, the handler's second output goes from
 * that signer into the OFD signature. SignPdf then puts the result in place and opens the document
 * again.
 */
#include "pdf/pdf_signer.h"

#include <unistd.h>
#include <w32/path.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/ca_charset.h"
#include "ofd/cofd_annot.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_signatures.h"
#include "ofd/ofd_codecs.h"
#include "pdf/pdf_fonts.h"
#include "pdf/pdf_reader.h"

namespace {

constexpr float kPointsPerMillimetre = 72.0f / 25.4f;

std::string Utf8(const CCA_WString& text) {
  const CCA_String utf8 = CA_WideToUTF8(text.GetCStr());
  return std::string(utf8.GetCStr(), utf8.GetLength());
}

// One output of the handler: its length, then its bytes.
template <class Fetch>
bool FetchOutput(Fetch fetch, std::vector<unsigned char>* out) {
  // The null buffer asks for the length, and the second call fills a buffer of that size. The
  // second call may report fewer bytes, and the buffer is then trimmed, but a larger or
  // non-positive length counts as failure.
  int length = 0;
  if (fetch(nullptr, &length) != 0 || length <= 0) return false;
  out->resize(length);
  if (fetch(out->data(), &length) != 0 || length <= 0 || length > static_cast<int>(out->size())) {
    out->clear();
    return false;
  }
  out->resize(length);
  return true;
}

}  // namespace

bool Signer_Impl_pdftool::sign(const unsigned char* data, int length) {
  // Process takes its length as in-out, so it gets a copy. It must succeed before the outputs are
  // fetched, and both outputs are needed for success.
  int inOut = length;
  if (handler_ == nullptr || handler_->Process(data, &inOut) != 0) return false;
  first_.clear();
  second_.clear();
  if (!FetchOutput([this](unsigned char* b, int* n) { return handler_->GetFirstOutput(b, n); }, &first_))
    return false;
  return FetchOutput([this](unsigned char* b, int* n) { return handler_->GetSecondOutput(b, n); }, &second_);
}

bool FillPdfSignParams(COFD_Signature* signature, COFD_Page* page, const CCA_ByteArray& picture,
                       pdftool::PdfSignParams* params) {
  if (signature == nullptr || signature->GetStampAnnotCount() < 1 || signature->GetStampAnnot(0) == nullptr)
    return false;
  for (int i = 0; i < signature->GetStampAnnotCount(); ++i) {
    COFD_Annot* annot = signature->GetStampAnnot(i);
    // The list ends at the first null annotation. Index 0 was checked above, so at least one stamp
    // is passed on.
    if (annot == nullptr) break;
    pdftool::PdfSignStamp stamp;
    const CCA_ArrayTemplate<int> pages = annot->GetPageRefs();
    stamp.page = pages.GetSize() > 0 ? pages[0] : 0;
    stamp.annotId = annot->GetID();
    const CCA_String box = FormatBox(annot->GetBoundary());
    stamp.boundary.assign(box.GetCStr(), box.GetLength());
    params->stamps.push_back(stamp);
  }
  const CCA_RectF& first = signature->GetStampAnnot(0)->GetBoundary();
  // Millimetres become points, 72 to 25.4 mm: an edge at 50.8 mm is passed as 144. The order is
  // left, bottom, right, top.
  params->box[0] = first.left * kPointsPerMillimetre;
  params->box[1] = first.bottom * kPointsPerMillimetre;
  params->box[2] = first.right * kPointsPerMillimetre;
  params->box[3] = first.top * kPointsPerMillimetre;
  COFD_Document* document = signature->GetDocument();
  params->pageIndex =
      page != nullptr && document != nullptr ? document->GetPageIndexByID(static_cast<int>(page->GetID())) : 0;
  params->providerName = Utf8(signature->GetProviderName());
  params->company = Utf8(signature->GetCompany());
  params->version = Utf8(signature->GetVersion());
  params->dateTime = Utf8(signature->GetSignatureDateTime());
  params->signatureMethod = Utf8(signature->GetSignatureMethod());
  params->checkMethod = Utf8(signature->GetCheckMethod());
  const CCA_String xmlPath = signature->GetSignatureXmlPath();
  params->signatureFile.assign(xmlPath.GetCStr(), xmlPath.GetLength());
  params->type = Utf8(signature->GetType());
  CCA_ByteArray seal;
  // A signature without seal data still passes; params->seal then stays as it was.
  if (signature->GetSealData(seal) > 0 && seal.GetSize() > 0)
    params->seal.assign(seal.GetData(), seal.GetData() + seal.GetSize());
  if (picture.GetSize() > 0) {
    auto image = std::make_shared<pdftool::pdfsignature::ApperanceImage>();
    image->SetData(picture.GetData(), picture.GetSize());
    params->appearanceImages.push_back(image);
  }
  return true;
}

COFD_PdfSigner::COFD_PdfSigner(COFD_Document* document, const CCA_String& sourcePath, const CCA_String& targetPath)
    : document_(document), source_(sourcePath), target_(targetPath) {}

COFD_PdfSigner::~COFD_PdfSigner() = default;

int COFD_PdfSigner::Sign(COFD_Signature* signature, COFD_Page* page, const CCA_ByteArray& picture,
                         IOFD_PdfSignHandler* handler) {
  if (!library_) library_ = std::make_unique<PdfToolLibrary>();
  if (!library_->Load()) return -1;
  pdftool::PdfSignParams params;
  params.signerValue = handler != nullptr ? handler->GetSignerValue() : -1;
  if (!FillPdfSignParams(signature, page, picture, &params)) return 2;
  // Append mode creates a missing target and leaves the content of an existing one alone, so this
  // tests for write access without destroying anything.
  FILE* probe = std::fopen(target_.GetCStr(), "ab");
  if (probe == nullptr) return 4;
  std::fclose(probe);
  // The reader keeps host paths in UTF-8, which is what the library takes.
  const std::string source(source_.GetCStr(), source_.GetLength());
  const std::string target(target_.GetCStr(), target_.GetLength());
  Signer_Impl_pdftool signer(handler);
  std::unique_ptr<pdftool::Digester> digester(library_->createDigester(1));
  const int code = library_->signDocument(source.c_str(), target.c_str(), &params, digester.get(), &signer);
  if (code == 0)
    signature->SetSignedValue(signer.secondOutput(), signer.secondOutputLength());
  return code;
}

int COFD_PdfReader::SignPdf(COFD_Signature* signature, COFD_Page* page, const CCA_ByteArray* picture,
                            IOFD_PdfSignHandler* handler, const char16_t* outputPath) {
  if (signature == nullptr || handler == nullptr || !m_pdfDoc || m_sourcePath.IsEmpty()) return 1;
  if ((m_pdfDoc->Permissions() & 0x8) == 0) return -2;
  // The library reads the file itself: let go of it while it signs.
  m_fonts.clear();
  m_directFonts.clear();
  m_pdfDoc.reset();

  // Without an output path the signed file is made beside the source and
  // replaces it only once it is complete, so a failure keeps the source.
  std::string target;
  // A null path and an empty one both mean signing in place.
  const bool inPlace = outputPath == nullptr || *outputPath == 0;
  if (inPlace) {
    std::string pattern = std::string(m_sourcePath.GetCStr()) + ".signing-XXXXXX";
    // mkstemp creates the file and writes its unique name into pattern. Being in the source's
    // directory, it can replace the source with a plain rename. If it fails, target stays empty
    // and the result is 4.
    const int fd = mkstemp(pattern.data());
    if (fd >= 0) {
      close(fd);
      target = pattern;
    }
  } else {
    target = w32::ToHostPath(std::string_view(CA_WideToUTF8(outputPath).GetCStr()));
  }

  int code = 4;
  if (!target.empty()) {
    COFD_PdfSigner signer(m_document, m_sourcePath, CCA_String(target.c_str()));
    const CCA_ByteArray empty;
    code = signer.Sign(signature, page, picture != nullptr ? *picture : empty, handler);
  }
  if (inPlace && !target.empty()) {
    // If signing or the rename fails, the temporary file is removed and the source stays as it
    // was; a failed rename is reported as 4.
    if (code != 0 || std::rename(target.c_str(), m_sourcePath.GetCStr()) != 0) {
      std::remove(target.c_str());
      if (code == 0) code = 4;
    }
  } else if (code == 0) {
    // After signing to a path of its own, the reader goes on with the signed file as its source.
    m_sourcePath = target.c_str();
  }
  int error = pdf_engine::kErrUnknown;
  // This runs after a failure too, because the document was released before signing.
  m_pdfDoc = pdf_engine::LoadDocument(m_sourcePath.GetCStr(), m_password.GetCStr(), &error);
  return code;
}
