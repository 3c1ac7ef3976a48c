// Reads a zip archive's directory: the end record (or the ZIP64 one) found
// from the end of the stream, the central directory, and each entry's local
// header, which must agree with its central record. Bytes before the
// archive (a stub program) are allowed and skipped. Entry data is not read
// here: entries get windows onto the source, inflated when asked for.
//
// Sizes in the archive are not trusted: every offset and length is checked
// against the stream, and an entry claiming more than kMaxEntrySize bytes
// cannot be read (reading it gives null) rather than being allowed to take
// that much memory; its stored bytes are kept, so a rewrite of the archive
// carries it over as it was. A crafted tail full of false end records cannot
// make one Parse read more than about the stream's size in directories.
#pragma once

#include <memory>
#include <vector>

#include "base/ca_zip_record.h"
#include "base/cca_object.h"
#include "base/ica_zip_parser.h"

class CCA_Zip;

class CCA_ZipParser : public CCA_Object, public ICA_ZipParser {
 public:
  static constexpr int64_t kMaxEntrySize = int64_t(1) << 30;

  CCA_ZipParser();
  ~CCA_ZipParser() override;

  int Parse(ICA_StreamReader* reader) override;
  ICA_Zip* GetZip() override;
  void Close() override;

  // What the last successful Parse found.
  int64_t GetBytesBefore() const { return m_bytesBefore; }
  bool IsZip64() const { return m_zip64; }
  const std::vector<CA_ZipRecord>& GetRecords() const { return m_records; }

 private:
  bool ReadAt(int64_t pos, void* buffer, int64_t count);
  bool TryZip64(int64_t locatorPos);
  bool TryEndRecord(int64_t pos);
  bool ReadCentralDirectory();
  bool CheckLocalHeader(CA_ZipRecord& record);
  void BuildEntries();

  ICA_StreamReader* m_reader = nullptr;
  int64_t m_streamSize = 0;
  uint64_t m_entriesThisDisk = 0;
  uint64_t m_totalEntries = 0;
  uint64_t m_centralSize = 0;
  uint64_t m_centralOffset = 0;
  uint16_t m_commentLength = 0;
  int64_t m_bytesBefore = 0;
  int64_t m_endRecordPos = 0;
  int64_t m_directoryBudget = 0;  // directory bytes this Parse may still read
  bool m_zip64 = false;
  std::vector<CA_ZipRecord> m_records;
  std::unique_ptr<CCA_Zip> m_zip;
};
