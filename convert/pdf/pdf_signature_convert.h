// PDF signature fields carrying e-seal data become OFD signatures: the
// signature's texts, its seal file, its signed value (taken out of the PDF
// signature's Contents by the signing library) and one seal annotation per
// placed seal. Converting copies what is there; nothing is verified.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/cca_string.h"
#include "pdf/engine/pdf_signature_field.h"

class COFD_Annot;
class COFD_Document;
class COFD_Signature;

namespace pdf_signature {

// Takes the signed value out of a signature's Contents bytes; false (or an
// empty result) when it cannot.
using SignedValueParser = std::function<bool(const std::string& contents, std::vector<uint8_t>* signedValue)>;

// A new signature of the document for a "Sig" widget whose value holds
// ExtraSignInfo, not yet added to the document's signatures (the caller
// adds it); null when the conversion fails or the signing library cannot
// be loaded.
COFD_Signature* ConvertSignatureWidget(COFD_Document* document, const pdf_engine::SignatureField& widget,
                                       const CCA_String& sourcePath);
// The same with the signed-value parser given instead of the library's.
COFD_Signature* ConvertSignatureWidget(COFD_Document* document, const pdf_engine::SignatureField& widget,
                                       const CCA_String& sourcePath, const SignedValueParser& parser);

// Fills signature from the value dictionary V; false on failure.
bool ConvertSignature(COFD_Document* document, COFD_Signature* signature, const pdf_engine::SignatureValue& value,
                      const CCA_String& sourcePath);
bool ConvertSignature(COFD_Document* document, COFD_Signature* signature, const pdf_engine::SignatureValue& value,
                      const CCA_String& sourcePath, const SignedValueParser& parser);

// A seal annotation for one AnnotationSeals dictionary, its appearance an
// image of the seal file in the signature's folder.
COFD_Annot* MakeSignatureStamp(COFD_Document* document, COFD_Signature* signature,
                               const pdf_engine::AnnotationSealEntry& entry);

// True when the widget is one the signature conversion takes: field type
// "Sig" and a value dictionary holding ExtraSignInfo.
bool IsSealSignatureWidget(const pdf_engine::SignatureField& widget);

}  // namespace pdf_signature
