// Writes a document as text.
#pragma once

#include "base/cca_string.h"
#include "base/ica_stream_writer.h"

class ICA_XMLCreator {
 public:
  virtual ~ICA_XMLCreator() = default;
  // Empty: libxml2's default, UTF-8.
  virtual void SetEncoding(const char* name) = 0;
  virtual CCA_String GetEncoding() = 0;
  // The XML declaration, then the tree, indented where an element holds no
  // text; true when the bytes were written.
  virtual bool SaveToStream(ICA_StreamWriter* writer) = 0;
  // Canonical XML 1.0 without comments.
  virtual bool SaveCanonicalToStream(ICA_StreamWriter* writer) = 0;
};
