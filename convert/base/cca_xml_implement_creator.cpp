/*
 * Has libxml2 write the document into a memory buffer, then passes that buffer to the stream
 * writer in one block. Both ways of saving end in WriteAndFree, which releases the buffer whether
 * or not the write succeeds.
 */
#include "base/cca_xml_implement_creator.h"

#include <libxml/c14n.h>
#include <libxml/tree.h>

#include "base/cca_xml_implement_doc.h"

namespace {

bool WriteAndFree(ICA_StreamWriter* writer, xmlChar* bytes, int size) {
  bool ok = bytes && size >= 0 && writer->WriteBlock(bytes, size);
  if (bytes) xmlFree(bytes);
  return ok;
}

}  // namespace

bool CCA_XmlImplementCreator::SaveToStream(ICA_StreamWriter* writer) {
  if (!m_doc || !writer) return false;
  xmlChar* bytes = nullptr;
  int size = 0;
  // Without a name set here, libxml2 uses the document's own encoding. The last argument asks for
  // indented output.
  xmlDocDumpFormatMemoryEnc(m_doc->GetXmlDoc(), &bytes, &size,
                            m_encoding.IsEmpty() ? nullptr : m_encoding.GetCStr(), 1);
  return WriteAndFree(writer, bytes, size);
}

bool CCA_XmlImplementCreator::SaveCanonicalToStream(ICA_StreamWriter* writer) {
  if (!m_doc || !writer) return false;
  xmlChar* bytes = nullptr;
  // Canonical XML 1.0 of the whole document without comments. It is UTF-8 by definition, so
  // m_encoding plays no part; a negative size signals failure.
  int size = xmlC14NDocDumpMemory(m_doc->GetXmlDoc(), nullptr, XML_C14N_1_0, nullptr, 0, &bytes);
  return WriteAndFree(writer, bytes, size);
}
