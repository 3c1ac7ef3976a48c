// The binder of the outside PDF signing library (pdftool.dll): loaded by full
// path from the converter library's own folder, its five entry points looked
// up together.
#pragma once

#include <string>
#include <vector>

#include <w32/types.h>

#include "pdftool.h"

class PdfToolLibrary {
 public:
  // The library beside the module that holds this code.
  PdfToolLibrary();
  // A library at a full path (Windows form "Z:\...\pdftool.dll" or a host path).
  explicit PdfToolLibrary(std::wstring path);
  ~PdfToolLibrary();
  PdfToolLibrary(const PdfToolLibrary&) = delete;
  PdfToolLibrary& operator=(const PdfToolLibrary&) = delete;

  // True when the library is loaded with all five entry points (initPDFTool
  // has run). A library missing one is released and unloaded, so the next
  // call looks everything up again.
  bool Load();
  // Calls releasePDFTool (when found) and frees the library.
  void Unload();
  bool IsLoaded() const { return module_ != nullptr; }
  const std::wstring& Path() const { return path_; }

  // The entry points; null while not loaded.
  PdfToolSignDocumentFn signDocument = nullptr;
  PdfToolCreateDigesterFn createDigester = nullptr;
  PdfToolParseSignedValueFn parseOESSignedValue = nullptr;

  // parseOESSignedValue over (data, length): the signed value copied into
  // out and the library's buffer freed. False when not loaded or nothing
  // came back.
  bool ParseSignedValue(const unsigned char* data, int length, std::vector<unsigned char>* out) const;

 private:
  void Forget();

  std::wstring path_;
  HMODULE module_ = nullptr;
  PdfToolInitFn init_ = nullptr;
  PdfToolReleaseFn release_ = nullptr;
};
