// Factory of XML documents and nodes, held by CCA_Context. libxml2 keeps its
// own allocator: its blocks must outlive any one export call, so they are
// not tied to the per-call allocator. libxml2's global clean-up is left to
// process exit, as a host may use libxml2 too.
#pragma once

#include "base/cca_object.h"
#include "base/ica_stream_reader.h"
#include "base/ica_stream_writer.h"
#include "base/ica_xml_doc.h"

class CCA_XmlModule : public CCA_Object {
 public:
  CCA_XmlModule();

  // An empty document of version "1.0" without root, not modified.
  ICA_XMLDoc* CreateDoc();
  // A detached element without namespace, owned by the caller.
  ICA_XMLNode* CreateNode(const char* name);
  // A detached element that declares (href, prefix) and lies in it.
  ICA_XMLNode* CreateNodeNS(const char* name, const char* href, const char* prefix);
  // Writes the document formatted in the encoding ("UTF-8" in every use).
  bool SaveDoc(ICA_XMLDoc* doc, ICA_StreamWriter* writer, const char* encoding);
  ICA_XMLDoc* ParseDoc(ICA_StreamReader* reader);
};

// A memory reader owning the document's UTF-8 text, or null. The OFD model
// stores every XML part into the package through it.
ICA_StreamReader* CA_XmlDocToMemoryStream(ICA_XMLDoc* doc);
