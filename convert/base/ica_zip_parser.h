// Reads an archive's directory into an ICA_Zip. The zip belongs to the
// parser; its entries read their data from the source reader, which must
// outlive parser and zip.
#pragma once

#include "base/ica_stream_reader.h"
#include "base/ica_zip.h"

class ICA_ZipParser {
 public:
  virtual ~ICA_ZipParser() = default;
  // 0 on success, -1 when no readable end record and central directory is
  // found or an entry's headers disagree.
  virtual int Parse(ICA_StreamReader* reader) = 0;
  virtual ICA_Zip* GetZip() = 0;
  // Destroys the zip and the record table.
  virtual void Close() = 0;
};
