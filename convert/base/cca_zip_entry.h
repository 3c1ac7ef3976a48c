// One archive member. Its data stream holds the bytes as stored in the
// archive (compressed for deflate) and is inflated only when read.
//
// Reading checks what the archive promised: an inflated entry must come out
// at exactly its recorded size, and an entry whose CRC-32 is known (read
// from an archive, or set through SetData) must match it.
#pragma once

#include <memory>

#include "base/cca_object.h"
#include "base/ica_zip_entry.h"

class CCA_Zip;

class CCA_ZipEntry : public CCA_Object, public ICA_ZipEntry {
 public:
  CCA_ZipEntry();
  ~CCA_ZipEntry() override;

  bool IsFolder() override { return (m_attributes & CA_ZIP_ATTR_FOLDER) != 0; }
  void SetFolder(int folder) override;
  CCA_String GetName() override { return m_name; }
  void SetName(const char* name) override;
  int GetCompressMethod() override { return m_method; }
  void SetCompressMethod(int method) override { m_method = method == 1 ? 1 : 0; }
  ICA_StreamReader* GetReadStream() override;
  int GetSize() override { return m_size; }
  bool SetData(ICA_StreamReader* reader) override;
  ICA_StreamReader* GetDataStream() override { return m_data.get(); }
  void SetDataStream(ICA_StreamReader* reader) override;
  uint32_t GetAttributes() override { return m_attributes; }
  void SetAttributes(uint32_t attributes) override { m_attributes = attributes; }
  void GetTime(CA_DateTime* out, int kind) override;
  void SetTime(int kind, const CA_DateTime& time) override;
  void SetWord(int word) override { m_word = word; }
  int GetWord() override { return m_word; }
  int64_t GetOffset64() override { return m_offset; }
  uint32_t GetCRC() override { return m_crc; }

  // Filled by the parser: sizes and CRC as recorded, whether the data could
  // be found, the local header's offset.
  void SetRecorded(int size, uint32_t crc, bool dataMissing, int64_t offset);
  // Set by the owning zip.
  void SetOwner(CCA_Zip* owner) { m_owner = owner; }
  CCA_Zip* GetOwner() const { return m_owner; }
  void SetNameOnly(const CCA_String& name) { m_name = name; }
  // True when the entry has no data because the archive lacked it (as
  // opposed to an empty file).
  bool IsDataMissing() const { return m_dataMissing; }
  // Set by the parser for a member whose stored bytes were found but whose
  // size is too large to read here: reading gives null, and writing the
  // archive copies it as stored, with its recorded size and CRC-32.
  void SetUnreadable(uint64_t recordedSize);
  bool IsUnreadable() const { return m_unreadable; }
  uint64_t GetRecordedSize() const { return m_recordedSize; }

 private:
  CCA_Zip* m_owner = nullptr;
  CCA_String m_name;
  int m_method = 0;
  int m_size = 0;
  uint32_t m_crc = 0;
  bool m_crcKnown = false;
  bool m_dataMissing = false;
  bool m_unreadable = false;
  uint64_t m_recordedSize = 0;
  std::unique_ptr<ICA_StreamReader> m_data;
  uint32_t m_attributes = 0;
  CA_DateTime m_times[3] = {};
  int m_word = 0;
  int64_t m_offset = 0;
};
