// The signing library's entry points, scripted through PDFTOOL_SCRIPT.
#include "pdftool.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "pdf_sign_writer.h"
#include "script.h"
#include "sha256_digester.h"

namespace {

// Handed to each script load, journal call and entry macro here. The script is loaded inside the
// call, so a rewritten script takes effect at the next one.
constexpr char kScript[] = "PDFTOOL_SCRIPT";

// Null arguments are journalled too, and passing null to a %s conversion is undefined.
const char* Text(const char* s) { return s != nullptr ? s : "(null)"; }

void InitImpl() { standin::Journal(kScript, "initPDFTool"); }

void ReleaseImpl() { standin::Journal(kScript, "releasePDFTool"); }

// A scripted code wins over the argument checks and the writer: with signDocument = 9 the call
// returns 9 even for null arguments, and WriteSignedPdf never runs.
int SignImpl(const char* source, const char* target, const pdftool::PdfSignParams* params,
             pdftool::Digester* digester, pdftool::pdfsignature::ISigner* signer) {
  const standin::Script script = standin::Script::Load(kScript);
  int code;
  if (script.Has("signDocument")) {
    code = static_cast<int>(script.Int("signDocument", 0));
  } else if (source == nullptr || target == nullptr || params == nullptr || digester == nullptr ||
             signer == nullptr) {
    code = pdftool::kSignBadArguments;
  } else {
    code = pdftool::WriteSignedPdf(source, target, *params, *digester, *signer);
  }
  // Runs on each path, refused calls included, so params may still be null here; page=-1 then
  // marks it.
  standin::Journal(kScript, "signDocument %s %s page=%d stamps=%zu images=%zu -> %d", Text(source), Text(target),
                   params != nullptr ? params->pageIndex : -1, params != nullptr ? params->stamps.size() : 0,
                   params != nullptr ? params->appearanceImages.size() : 0, code);
  return code;
}

// The caller owns the result. Kinds other than 1 give null, which SignImpl later answers with
// kSignBadArguments.
pdftool::Digester* CreateDigesterImpl(int kind) {
  pdftool::Digester* digester = kind == 1 ? new pdftool::Sha256Digester() : nullptr;
  standin::Journal(kScript, "createDigester %d -> %s", kind, digester != nullptr ? "sha256" : "null");
  return digester;
}

int ParseImpl(const pdftool::ByteBuffer* input, pdftool::ByteBuffer* output) {
  if (output == nullptr) return -1;
  // Cleared before anything can fail, so the caller can pass data to free after an error as well.
  output->data = nullptr;
  output->length = 0;
  const std::string value =
      input != nullptr ? pdftool::SignedValueOf(input->data, input->length) : std::string();
  if (!value.empty()) {
    output->data = static_cast<unsigned char*>(std::malloc(value.size()));
    if (output->data != nullptr) {
      std::memcpy(output->data, value.data(), value.size());
      output->length = static_cast<int>(value.size());
    }
  }
  standin::Journal(kScript, "parseOESSignedValue %d -> %d", input != nullptr ? input->length : -1, output->length);
  // An empty value and a failed malloc both leave length at 0 and so both give -1.
  return output->length > 0 ? 0 : -1;
}

}  // namespace

STANDIN_ENTRY(kScript, initPDFTool, InitImpl);
STANDIN_ENTRY(kScript, releasePDFTool, ReleaseImpl);
STANDIN_ENTRY(kScript, signDocument, SignImpl);
STANDIN_ENTRY(kScript, createDigester, CreateDigesterImpl);
STANDIN_ENTRY(kScript, parseOESSignedValue, ParseImpl);
