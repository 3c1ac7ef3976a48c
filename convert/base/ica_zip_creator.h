// Writes entries to a stream writer (not owned) as a zip archive.
#pragma once

#include "base/ica_stream_writer.h"
#include "base/ica_zip.h"

class ICA_ZipCreator {
 public:
  virtual ~ICA_ZipCreator() = default;
  // Writes every entry of the zip in its iteration order. False when there
  // is no writer, no zip, an empty zip, or an entry could not be written.
  virtual bool WriteZip(ICA_Zip* zip) = 0;
  virtual bool WriteEntry(ICA_ZipEntry* entry) = 0;
  // Writes the central directory and the end record, then commits the
  // writer; after any failure it discards the writer instead (a file being
  // replaced keeps its old content) and gives false. Forgets writer and
  // records either way.
  virtual bool Finish() = 0;
};
