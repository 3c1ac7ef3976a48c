// Signing a PDF with an OFD signature through the outside signing library:
// the seal file, the seal annotations and the signature's texts go to the
// library, which writes the signed PDF to a target path.
#pragma once

#include <memory>
#include <vector>

#include "base/cca_byte_array.h"
#include "base/cca_string.h"
#include "pdf/pdf_tool_library.h"

class COFD_Annot;
class COFD_Document;
class COFD_Page;
class COFD_Signature;

// The caller's signing object. Buffers: a null buffer asks for the length
// only; lengths are in-out. 0 means success.
class IOFD_PdfSignHandler {
 public:
  virtual ~IOFD_PdfSignHandler() = default;
  // Signs the bytes (the digest of the PDF's signed ranges).
  virtual int Process(const unsigned char* data, int* length) = 0;
  // The value passed on with the signing parameters.
  virtual int GetSignerValue() = 0;
  // The signed value that goes into the PDF and the OFD signature.
  virtual int GetSecondOutput(unsigned char* buffer, int* length) = 0;
  virtual int GetFirstOutput(unsigned char* buffer, int* length) = 0;
};

// The library's signer around the caller's signing object.
class Signer_Impl_pdftool : public pdftool::pdfsignature::ISigner {
 public:
  explicit Signer_Impl_pdftool(IOFD_PdfSignHandler* handler) : handler_(handler) {}

  bool sign(const unsigned char* data, int length) override;
  const unsigned char* firstOutput() const override { return first_.data(); }
  int firstOutputLength() const override { return static_cast<int>(first_.size()); }
  bool hasSecondOutput() const override { return true; }
  const unsigned char* secondOutput() const override { return second_.data(); }
  int secondOutputLength() const override { return static_cast<int>(second_.size()); }

 private:
  IOFD_PdfSignHandler* handler_;
  std::vector<unsigned char> first_;
  std::vector<unsigned char> second_;
};

// Fills the library's parameters from a signature, its page and an appearance
// picture; false when the signature has no first seal annotation.
bool FillPdfSignParams(COFD_Signature* signature, COFD_Page* page, const CCA_ByteArray& picture,
                       pdftool::PdfSignParams* params);

class COFD_PdfSigner {
 public:
  COFD_PdfSigner(COFD_Document* document, const CCA_String& sourcePath, const CCA_String& targetPath);
  ~COFD_PdfSigner();
  COFD_PdfSigner(const COFD_PdfSigner&) = delete;
  COFD_PdfSigner& operator=(const COFD_PdfSigner&) = delete;

  // 0 when the signed PDF was written to the target; -1 no library, 2 no
  // seal annotation, 4 the target cannot be opened, otherwise the library's
  // code. On success the signed value becomes the signature's.
  int Sign(COFD_Signature* signature, COFD_Page* page, const CCA_ByteArray& picture, IOFD_PdfSignHandler* handler);

 private:
  COFD_Document* document_;
  CCA_String source_;
  CCA_String target_;
  std::unique_ptr<PdfToolLibrary> library_;
};
