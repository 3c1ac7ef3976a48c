// PDF e-seal signatures to OFD signatures. The signature's files and its
// Signature.xml are stored when the caller adds it to the document's
// signatures; the seal and signed value are copied as they are.
#include "pdf/pdf_signature_convert.h"

#include <memory>

#include "base/ca_charset.h"
#include "base/cca_xml_module.h"
#include "ofd/cofd_annot.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_signatures.h"
#include "ofd/ofd_codecs.h"
#include "ofd/ofd_xml.h"
#include "pdf/pdf_tool_library.h"

namespace pdf_signature {
namespace {

CCA_WString TextOf(const pdf_engine::SignatureValue& value, const char* key) {
  auto it = value.texts.find(key);
  if (it == value.texts.end() || it->second.empty()) return CCA_WString();
  return CA_UTF8ToWide(it->second.c_str(), static_cast<int>(it->second.size()));
}

// A Signature.xml path from the PDF is used only when it names a fresh
// place inside the package: a folder, no "." or ".." step, no backslash,
// and none of the signature's three files there yet. Anything else keeps
// the folder the signature was given, so a PDF cannot overwrite the
// package's own files.
bool IsFreshSignaturePath(COFD_Document* document, const CCA_String& path) {
  std::string text = path.GetCStr();
  if (!text.empty() && text[0] == '/') text.erase(0, 1);
  if (text.empty() || text.find('\\') != std::string::npos) return false;
  const size_t slash = text.rfind('/');
  if (slash == std::string::npos || slash == 0) return false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string step = text.substr(start, end - start);
    if (step.empty() || step == "." || step == "..") return false;
    start = end + 1;
  }
  COFD_Package* package = document ? document->GetPackage() : nullptr;
  if (!package) return false;
  const std::string folder = text.substr(0, slash);
  for (const std::string& name : {text, folder + "/Seal.esl", folder + "/SignedValue.dat"})
    if (package->FileExists(name.c_str())) return false;
  return true;
}

// The package-relative name of a file in the signature's folder.
CCA_String InFolder(const COFD_Signature& signature, const CCA_String& path) {
  const CCA_String& folder = signature.GetFolder();
  if (folder.IsEmpty() || path.GetLength() <= folder.GetLength() + 1) return path;
  return path.Mid(folder.GetLength() + 1);
}

// Signature.xml: provider, method, date, an empty References list (the PDF
// signature covers the PDF's bytes, not the package's files), the seal
// annotations, the seal file and the signed value.
void WriteSignatureXml(COFD_Signature* signature) {
  std::unique_ptr<ICA_XMLDoc> doc(OFD_CreateXmlDoc("Signature"));
  if (!doc) return;
  ICA_XMLNode* info = OFD_AppendChild(doc->GetRoot(), "SignedInfo");
  ICA_XMLNode* provider = OFD_AppendChild(info, "Provider");
  provider->SetAttributeW("ProviderName", signature->GetProviderName());
  if (!signature->GetVersion().IsEmpty()) provider->SetAttributeW("Version", signature->GetVersion());
  if (!signature->GetCompany().IsEmpty()) provider->SetAttributeW("Company", signature->GetCompany());
  if (!signature->GetSignatureMethod().IsEmpty())
    OFD_AppendChild(info, "SignatureMethod")->SetTextW(signature->GetSignatureMethod());
  if (!signature->GetSignatureDateTime().IsEmpty())
    OFD_AppendChild(info, "SignatureDateTime")->SetTextW(signature->GetSignatureDateTime());
  ICA_XMLNode* references = OFD_AppendChild(info, "References");
  references->SetAttributeW("CheckMethod", signature->GetCheckMethod());
  for (int i = 0; i < signature->GetStampAnnotCount(); ++i) signature->GetStampAnnot(i)->ToStampAnnotXml(info);
  OFD_AppendChild(OFD_AppendChild(info, "Seal"), "BaseLoc")->SetText(InFolder(*signature, signature->GetSealPath()));
  OFD_AppendChild(doc->GetRoot(), "SignedValue")->SetText(InFolder(*signature, signature->GetSignedValuePath()));

  std::unique_ptr<ICA_StreamReader> bytes(CA_XmlDocToMemoryStream(doc.get()));
  if (!bytes) return;
  const int size = static_cast<int>(bytes->GetSize());
  std::vector<uint8_t> data(size > 0 ? size : 0);
  if (size > 0 && bytes->ReadBlock(data.data(), size)) signature->SetSignatureXml(data.data(), size);
}

// A new signature of the document filled by convert; destroyed, and null
// given back, when that fails.
template <typename Convert>
COFD_Signature* NewSignature(COFD_Document* document, const pdf_engine::SignatureField& widget,
                             const Convert& convert) {
  if (!document || !widget.value_is_dictionary) return nullptr;
  std::unique_ptr<COFD_Signature> signature(new COFD_Signature(document));
  if (!convert(signature.get())) return nullptr;
  return signature.release();
}

}  // namespace

bool IsSealSignatureWidget(const pdf_engine::SignatureField& widget) {
  return widget.field_type == "Sig" && widget.value_is_dictionary && widget.value.has_extra_sign_info;
}

COFD_Signature* ConvertSignatureWidget(COFD_Document* document, const pdf_engine::SignatureField& widget,
                                       const CCA_String& sourcePath) {
  return NewSignature(document, widget, [&](COFD_Signature* signature) {
    return ConvertSignature(document, signature, widget.value, sourcePath);
  });
}

COFD_Signature* ConvertSignatureWidget(COFD_Document* document, const pdf_engine::SignatureField& widget,
                                       const CCA_String& sourcePath, const SignedValueParser& parser) {
  return NewSignature(document, widget, [&](COFD_Signature* signature) {
    return ConvertSignature(document, signature, widget.value, sourcePath, parser);
  });
}

bool ConvertSignature(COFD_Document* document, COFD_Signature* signature, const pdf_engine::SignatureValue& value,
                      const CCA_String& sourcePath) {
  if (!value.has_contents) return false;
  // Loaded for this conversion only; unloaded when it ends, whatever the
  // outcome.
  PdfToolLibrary library;
  if (!library.Load()) return false;
  const SignedValueParser parser = [&library](const std::string& contents, std::vector<uint8_t>* out) {
    return library.ParseSignedValue(reinterpret_cast<const unsigned char*>(contents.data()),
                                    static_cast<int>(contents.size()), out);
  };
  return ConvertSignature(document, signature, value, sourcePath, parser);
}

bool ConvertSignature(COFD_Document* document, COFD_Signature* signature, const pdf_engine::SignatureValue& value,
                      const CCA_String& sourcePath, const SignedValueParser& parser) {
  (void)sourcePath;
  if (!document || !signature || !value.has_contents || !parser || !value.has_extra_sign_info) return false;

  // The signed value first: a signature whose value cannot be had is
  // dropped whole, leaving nothing behind in the package.
  std::vector<uint8_t> signedValue;
  if (!parser(value.contents, &signedValue) || signedValue.empty()) return false;

  if (!TextOf(value, "ProviderName").IsEmpty()) signature->SetProviderName(TextOf(value, "ProviderName"));
  if (!TextOf(value, "Company").IsEmpty()) signature->SetCompany(TextOf(value, "Company"));
  if (!TextOf(value, "Version").IsEmpty()) signature->SetVersion(TextOf(value, "Version"));
  if (!TextOf(value, "DateTime").IsEmpty()) signature->SetSignatureDateTime(TextOf(value, "DateTime"));
  if (!TextOf(value, "SignatureMethod").IsEmpty()) signature->SetSignatureMethod(TextOf(value, "SignatureMethod"));
  if (!TextOf(value, "CheckMethod").IsEmpty()) signature->SetCheckMethod(TextOf(value, "CheckMethod"));
  const CCA_WString type = TextOf(value, "SignType");
  if (!type.IsEmpty()) signature->SetType(type.GetCStr());
  const CCA_WString baseLoc = TextOf(value, "BaseLoc");
  if (!baseLoc.IsEmpty()) {
    const CCA_String path = CA_WideToAnsi(baseLoc.GetCStr());
    if (IsFreshSignaturePath(document, path)) signature->SetSignatureXmlPath(path);
  }

  if (value.has_seal_data && !value.seal_data.empty())
    signature->SetSealData(value.seal_data.data(), static_cast<int>(value.seal_data.size()));
  signature->SetSignedValue(signedValue.data(), static_cast<int>(signedValue.size()));

  for (const pdf_engine::AnnotationSealEntry& entry : value.annotation_seals)
    if (entry.is_dictionary) signature->AddStampAnnot(MakeSignatureStamp(document, signature, entry));

  WriteSignatureXml(signature);
  return true;
}

COFD_Annot* MakeSignatureStamp(COFD_Document* document, COFD_Signature* signature,
                               const pdf_engine::AnnotationSealEntry& entry) {
  COFD_Annot* annot = COFD_Annot::CreateSeal(document);
  if (entry.has_page_ref) annot->AddPageRef(entry.page_ref);
  if (entry.has_id) annot->SetID(entry.id);
  if (entry.has_boundary) annot->SetBoundary(ParseBox(entry.boundary.c_str()));
  annot->MakeSealAppearance(document, signature ? signature->GetSealPath().GetCStr() : "",
                            signature ? signature->GetSignedValuePath().GetCStr() : "");
  return annot;
}

}  // namespace pdf_signature
