// The outside PDF signing library (pdftool.dll, here libpdftool.so): the
// records, classes and entry points that the converter and the library both
// compile. Standard C++ types cross the boundary, so both sides must be built
// with the same compiler and standard library.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace pdftool {

// Bytes and their length, as parseOESSignedValue takes and gives them. An
// output buffer is allocated with malloc by the library and freed with free
// by the caller.
struct ByteBuffer {
  unsigned char* data = nullptr;
  int length = 0;
};

namespace pdfsignature {

// Base of the appearance data handed with the signing parameters.
class ApperanceData {
 public:
  virtual ~ApperanceData() = default;
};

// One appearance picture (the file's bytes: PNG, JPEG ...).
class ApperanceImage : public ApperanceData {
 public:
  ~ApperanceImage() override = default;
  // Replaces the bytes with a copy of (data, length); null or empty input
  // leaves the image empty.
  void SetData(const unsigned char* data, int length) {
    bytes_.clear();
    if (data != nullptr && length > 0) bytes_.assign(data, data + length);
  }
  const std::vector<unsigned char>& Data() const { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
};

// The caller's signer, called back by signDocument with the digest of the
// signed byte ranges.
class ISigner {
 public:
  virtual ~ISigner() = default;
  // Signs (data, length); true when both outputs are ready.
  virtual bool sign(const unsigned char* data, int length) = 0;
  // The first output (the signature bytes proper).
  virtual const unsigned char* firstOutput() const = 0;
  virtual int firstOutputLength() const = 0;
  // Whether a second output exists (the signed value put into the PDF).
  virtual bool hasSecondOutput() const { return false; }
  virtual const unsigned char* secondOutput() const { return nullptr; }
  virtual int secondOutputLength() const { return 0; }
};

}  // namespace pdfsignature

// Hashes the signed byte ranges of a PDF (kind 1: SHA-256).
class Digester {
 public:
  virtual ~Digester() = default;
  virtual void Update(const unsigned char* data, std::size_t length) = 0;
  // The digest of everything given since construction or the last Finish.
  virtual std::vector<unsigned char> Finish() = 0;
};

// One placed seal of the signature.
struct PdfSignStamp {
  int page = 0;          // the seal annotation's first page reference
  int annotId = 0;       // the seal annotation's ID
  std::string boundary;  // its Boundary as box text ("10 20 30 40")
  std::string reserved;  // stays empty
};

// What signDocument is asked to do, fields in the order the converter fills
// them. Texts are UTF-8 unless noted.
struct PdfSignParams {
  // Left, bottom, right, top of the first seal's box in points; y values
  // keep the OFD direction (downwards from the page's top).
  float box[4] = {0, 0, 0, 0};
  int pageIndex = 0;
  std::string reserved;
  int signerValue = -1;
  // Empty: no appearance image list; otherwise one ApperanceImage.
  std::vector<std::shared_ptr<pdfsignature::ApperanceData>> appearanceImages;
  std::string providerName;
  std::string company;
  std::string version;
  std::string dateTime;
  std::string signatureMethod;
  std::string checkMethod;
  std::string signatureFile;  // the Signature.xml path, 8-bit as stored
  std::string type;
  std::vector<unsigned char> seal;  // the seal file's bytes
  std::vector<PdfSignStamp> stamps;
};

}  // namespace pdftool

// The five entry points, looked up by name.
extern "C" {
using PdfToolInitFn = void (*)();
using PdfToolReleaseFn = void (*)();
// 0 when the signed PDF was written to target.
using PdfToolSignDocumentFn = int (*)(const char* sourceUtf8, const char* targetUtf8,
                                      const pdftool::PdfSignParams* params, pdftool::Digester* digester,
                                      pdftool::pdfsignature::ISigner* signer);
// A new digester (delete it when done); null for an unknown kind.
using PdfToolCreateDigesterFn = pdftool::Digester* (*)(int kind);
// The signed value at the start of a PDF signature's Contents into output
// (malloc'd; the caller frees it). 0 on success.
using PdfToolParseSignedValueFn = int (*)(const pdftool::ByteBuffer* input, pdftool::ByteBuffer* output);

void initPDFTool();
void releasePDFTool();
int signDocument(const char* sourceUtf8, const char* targetUtf8, const pdftool::PdfSignParams* params,
                 pdftool::Digester* digester, pdftool::pdfsignature::ISigner* signer);
pdftool::Digester* createDigester(int kind);
int parseOESSignedValue(const pdftool::ByteBuffer* input, pdftool::ByteBuffer* output);
}
