/*
 * Creates, parses and saves XML documents by joining the libxml2 calls to the wrapper classes,
 * which callers see only as interfaces. The module keeps no state between calls.
 * CA_XmlDocToMemoryStream builds on SaveDoc to turn a document into a readable block of bytes.
 */
#include "base/cca_xml_module.h"

#include <libxml/parser.h>

#include <memory>

#include "base/ca_stream.h"
#include "base/cca_xml_implement_creator.h"
#include "base/cca_xml_implement_doc.h"
#include "base/cca_xml_implement_node.h"
#include "base/cca_xml_implement_parser.h"

namespace {
const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
}  // namespace

CCA_XmlModule::CCA_XmlModule() { xmlInitParser(); }

ICA_XMLDoc* CCA_XmlModule::CreateDoc() {
  xmlDocPtr doc = xmlNewDoc(X("1.0"));
  return doc ? new CCA_XmlImplementDoc(doc) : nullptr;
}

ICA_XMLNode* CCA_XmlModule::CreateNode(const char* name) {
  if (!name || !*name) return nullptr;
  xmlNodePtr node = xmlNewNode(nullptr, X(name));
  // Wrapped as detached, without a document, so the wrapper frees the node unless a tree takes it
  // over.
  return node ? CCA_XmlImplementNode::WrapTree(node, nullptr, false, false) : nullptr;
}

ICA_XMLNode* CCA_XmlModule::CreateNodeNS(const char* name, const char* href, const char* prefix) {
  ICA_XMLNode* node = CreateNode(name);
  if (node && href) node->SetNamespace(href, prefix);
  return node;
}

bool CCA_XmlModule::SaveDoc(ICA_XMLDoc* doc, ICA_StreamWriter* writer, const char* encoding) {
  // The cast also yields null for a null doc or for another implementation of the interface.
  auto* impl = dynamic_cast<CCA_XmlImplementDoc*>(doc);
  if (!impl || !writer) return false;
  CCA_XmlImplementCreator creator(impl);
  creator.SetEncoding(encoding);
  return creator.SaveToStream(writer);
}

ICA_XMLDoc* CCA_XmlModule::ParseDoc(ICA_StreamReader* reader) {
  CCA_XmlImplementParser parser;
  return parser.Parse(reader);
}

ICA_StreamReader* CA_XmlDocToMemoryStream(ICA_XMLDoc* doc) {
  if (!doc) return nullptr;
  std::unique_ptr<ICA_StreamWriter> writer(CA_CreateMemoryStreamWriter());
  CCA_XmlModule module;
  if (!module.SaveDoc(doc, writer.get(), "UTF-8")) return nullptr;
  // The size is read while the writer still holds the buffer; afterwards the new reader owns the
  // bytes.
  const int size = writer->GetSize();
  uint8_t* bytes = writer->DetachBuffer();
  return CA_CreateMemoryStreamReader(bytes, size, true);
}
