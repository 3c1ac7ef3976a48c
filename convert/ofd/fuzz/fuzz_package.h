// Helpers of the package fuzz targets: a stored zip of named parts built in
// memory, and a reader owning a copy of bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "base/ca_memory.h"
#include "base/ca_stream.h"
#include "base/cca_context.h"
#include "base/cca_zip_module.h"
#include "ofd/cofd_package.h"

inline std::string FuzzZip(const char* const* names, const std::string* parts, int count) {
  CCA_ZipModule* zips = CCA_Context::Get()->GetZipModule();
  std::unique_ptr<ICA_Zip> zip(zips->CreateZip());
  for (int i = 0; i < count; ++i) {
    ICA_ZipEntry* entry = zips->CreateZipEntry();
    entry->SetName(names[i]);
    entry->SetCompressMethod(0);
    std::unique_ptr<ICA_StreamReader> r(CA_CreateMemoryStreamReader(
        reinterpret_cast<const uint8_t*>(parts[i].data()), static_cast<int>(parts[i].size()), false));
    entry->SetData(r.get());
    zip->AddEntry(names[i], entry);
  }
  std::unique_ptr<ICA_StreamWriter> w(CA_CreateMemoryStreamWriter());
  std::unique_ptr<ICA_ZipCreator> creator(zips->CreateZipCreator(w.get()));
  creator->WriteZip(zip.get());
  creator->Finish();
  return std::string(reinterpret_cast<const char*>(w->GetBuffer()), static_cast<size_t>(w->GetSize()));
}

// The package saved to memory; empty when saving fails.
inline std::string FuzzSaved(COFD_Package& package) {
  std::unique_ptr<ICA_StreamWriter> w(CA_CreateMemoryStreamWriter());
  if (!package.SaveToStream(w.get())) return "";
  return std::string(reinterpret_cast<const char*>(w->GetBuffer()), static_cast<size_t>(w->GetSize()));
}

// Splits the input at "\n--\n" into the first count parts.
inline void FuzzSplit(const std::string& text, std::string* parts, int count) {
  size_t start = 0;
  for (int i = 0; i < count; ++i) {
    const size_t end = text.find("\n--\n", start);
    parts[i] = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end == std::string::npos) break;
    start = end + 4;
  }
}

inline ICA_StreamReader* FuzzReader(const std::string& bytes) {
  auto* copy = static_cast<uint8_t*>(CA_Alloc(bytes.size() ? bytes.size() : 1));
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  return CA_CreateMemoryStreamReader(copy, static_cast<int>(bytes.size()), true);
}
