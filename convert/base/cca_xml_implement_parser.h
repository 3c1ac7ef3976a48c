// Parses a document from a stream. Stray control bytes (0x01-0x08, 0x0B,
// 0x0C, 0x0E-0x1F) are read as spaces, so files carrying them still load.
// The parser never touches the network and loads no external entity or
// DTD; libxml2's own messages are kept quiet.
#pragma once

#include "base/cca_object.h"
#include "base/ica_xml_parser.h"

class CCA_XmlImplementParser : public CCA_Object, public ICA_XMLParser {
 public:
  ICA_XMLDoc* Parse(ICA_StreamReader* reader) override;
};
