// Reads a document from a stream.
#pragma once

#include "base/ica_stream_reader.h"
#include "base/ica_xml_doc.h"

class ICA_XMLParser {
 public:
  virtual ~ICA_XMLParser() = default;
  // A new document owned by the caller, or null ("parse failed.\n" on
  // stderr).
  virtual ICA_XMLDoc* Parse(ICA_StreamReader* reader) = 0;
};
