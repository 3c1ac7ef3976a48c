/*
 * Binds a signing library at run time and keeps its entry points as function pointers. Load
 * resolves them and runs the init function once, ParseSignedValue calls through one of them, and
 * Unload runs the release function before freeing the module. Load has to succeed before the
 * pointers can be used.
 */
#include "pdf/pdf_tool_library.h"

#include <w32/module.h>

#include <cstdlib>
#include <utility>

namespace {

// Only the address matters: it lies inside the module holding this code, which lets the folder be
// found from it.
const char kAnchor = 0;

}  // namespace

PdfToolLibrary::PdfToolLibrary() : path_(w32::ModuleFolderOf(&kAnchor) + L"pdftool.dll") {}

PdfToolLibrary::PdfToolLibrary(std::wstring path) : path_(std::move(path)) {}

PdfToolLibrary::~PdfToolLibrary() { Unload(); }

bool PdfToolLibrary::Load() {
  if (module_ != nullptr) return true;
  if (path_.empty()) return false;
  module_ = LoadLibraryW(path_.c_str());
  if (module_ == nullptr) return false;
  init_ = reinterpret_cast<PdfToolInitFn>(GetProcAddress(module_, "initPDFTool"));
  release_ = reinterpret_cast<PdfToolReleaseFn>(GetProcAddress(module_, "releasePDFTool"));
  signDocument = reinterpret_cast<PdfToolSignDocumentFn>(GetProcAddress(module_, "signDocument"));
  createDigester = reinterpret_cast<PdfToolCreateDigesterFn>(GetProcAddress(module_, "createDigester"));
  parseOESSignedValue = reinterpret_cast<PdfToolParseSignedValueFn>(GetProcAddress(module_, "parseOESSignedValue"));
  if (init_ == nullptr || release_ == nullptr || signDocument == nullptr || createDigester == nullptr ||
      parseOESSignedValue == nullptr) {
    Unload();
    return false;
  }
  init_();
  return true;
}

void PdfToolLibrary::Unload() {
  if (module_ == nullptr) return;
  if (release_ != nullptr) release_();
  FreeLibrary(module_);
  Forget();
}

// Clearing module_ makes a second Unload return at once, so the destructor may follow an explicit
// Unload.
void PdfToolLibrary::Forget() {
  module_ = nullptr;
  init_ = nullptr;
  release_ = nullptr;
  signDocument = nullptr;
  createDigester = nullptr;
  parseOESSignedValue = nullptr;
}

bool PdfToolLibrary::ParseSignedValue(const unsigned char* data, int length, std::vector<unsigned char>* out) const {
  // Cleared first, so a failed call leaves an empty vector and not an earlier result.
  out->clear();
  if (parseOESSignedValue == nullptr || data == nullptr || length <= 0) return false;
  pdftool::ByteBuffer input;
  input.data = const_cast<unsigned char*>(data);
  input.length = length;
  pdftool::ByteBuffer output;
  parseOESSignedValue(&input, &output);
  if (output.data != nullptr && output.length > 0) out->assign(output.data, output.data + output.length);
  // The bytes are already copied into out, and free accepts null when nothing came back.
  std::free(output.data);
  return !out->empty();
}
