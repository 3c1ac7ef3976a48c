// One member of a zip archive.
#pragma once

#include <cstdint>

#include "base/ca_date_time.h"
#include "base/cca_string.h"
#include "base/ica_stream_reader.h"

// MS-DOS attribute bits of an entry.
enum : uint32_t {
  CA_ZIP_ATTR_READONLY = 0x01,
  CA_ZIP_ATTR_HIDDEN = 0x02,
  CA_ZIP_ATTR_SYSTEM = 0x04,
  CA_ZIP_ATTR_FOLDER = 0x10,
  CA_ZIP_ATTR_ARCHIVE = 0x20,
};

// Time kinds of GetTime / SetTime.
enum { CA_ZIP_TIME_ACCESS = 0, CA_ZIP_TIME_CREATION = 1, CA_ZIP_TIME_MODIFICATION = 2 };

class ICA_ZipEntry {
 public:
  virtual ~ICA_ZipEntry() = default;
  virtual bool IsFolder() = 0;
  // 1 marks the entry a folder, anything else a file.
  virtual void SetFolder(int folder) = 0;
  // ANSI (GBK) text with '/' separators, as stored in the archive.
  virtual CCA_String GetName() = 0;
  virtual void SetName(const char* name) = 0;
  // 0 stored, 1 deflate.
  virtual int GetCompressMethod() = 0;
  virtual void SetCompressMethod(int method) = 0;
  // A new reader of the uncompressed data, owned by the caller; null when
  // the data is missing, cannot be inflated or fails its CRC-32.
  virtual ICA_StreamReader* GetReadStream() = 0;
  // Uncompressed size in bytes.
  virtual int GetSize() = 0;
  // Takes the reader's whole content as the entry's data (compressed now
  // when the method is deflate); the reader's position is restored. False
  // when the content could not be read or compressed (the data is then
  // cleared). A null reader clears the data.
  virtual bool SetData(ICA_StreamReader* reader) = 0;
  // The data as stored in the archive (compressed for deflate), owned by
  // the entry.
  virtual ICA_StreamReader* GetDataStream() = 0;
  // Replaces the stored data (the entry takes ownership).
  virtual void SetDataStream(ICA_StreamReader* reader) = 0;
  virtual uint32_t GetAttributes() = 0;
  virtual void SetAttributes(uint32_t attributes) = 0;
  // kind 0 access, 1 creation, 2 modification; another kind gives zeros.
  virtual void GetTime(CA_DateTime* out, int kind) = 0;
  virtual void SetTime(int kind, const CA_DateTime& time) = 0;
  // A word kept for the caller.
  virtual void SetWord(int word) = 0;
  virtual int GetWord() = 0;
  // Position of the local header in the archive the entry was read from.
  virtual int64_t GetOffset64() = 0;
  virtual uint32_t GetCRC() = 0;
};
