// Writes a zip archive: for each entry a local header and its data as
// stored (entries read from an archive are copied without inflating), then
// the central directory and the end record. Names are written as their ANSI
// bytes without the UTF-8 flag; no ZIP64 structure and no data descriptor is
// written.
#pragma once

#include <vector>

#include "base/ca_zip_record.h"
#include "base/cca_object.h"
#include "base/ica_zip_creator.h"

class CCA_ZipCreator : public CCA_Object, public ICA_ZipCreator {
 public:
  explicit CCA_ZipCreator(ICA_StreamWriter* writer) : m_writer(writer) {}

  bool WriteZip(ICA_Zip* zip) override;
  bool WriteEntry(ICA_ZipEntry* entry) override;
  bool Finish() override;

 private:
  bool Write(const void* bytes, int64_t count);

  ICA_StreamWriter* m_writer;
  ICA_Zip* m_zip = nullptr;
  std::vector<CA_ZipRecord> m_records;
  bool m_failed = false;
};
