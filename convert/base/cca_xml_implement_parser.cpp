/*
 * Turns a stream into a wrapped XML document through libxml2. Parse gives the reader to a parser
 * context, which pulls its input block by block through ReadCallback. The result is all or
 * nothing: malformed input, or a document without a root, gives null and one line on stderr.
 */
#include "base/cca_xml_implement_parser.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstdio>

#include "base/cca_xml_implement_doc.h"

namespace {

// libxml2 takes 0 as the end of input and -1 as a read error. The request is cut to what is left:
// with size 5000, position 4000 and len 4000, n is 1000.
int ReadCallback(void* context, char* buffer, int len) {
  auto* reader = static_cast<ICA_StreamReader*>(context);
  const int left = reader->GetSize() - reader->GetPosition();
  const int n = len < left ? len : left;
  if (n <= 0) return 0;
  if (!reader->ReadBlock(buffer, n)) return -1;
  for (int i = 0; i < n && buffer[i] != 0; ++i) {
    const unsigned char c = static_cast<unsigned char>(buffer[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') buffer[i] = ' ';
  }
  return n;
}

int CloseCallback(void*) { return 0; }  // the caller owns the reader

void Quiet(void*, xmlErrorPtr) {}

xmlParserInputPtr NoEntity(void*, const xmlChar*, const xmlChar*) { return nullptr; }

}  // namespace

ICA_XMLDoc* CCA_XmlImplementParser::Parse(ICA_StreamReader* reader) {
  if (!reader) {
    std::fputs("parse failed.\n", stderr);
    return nullptr;
  }
  xmlParserCtxtPtr ctxt = xmlCreateIOParserCtxt(nullptr, nullptr, ReadCallback, CloseCallback, reader,
                                                XML_CHAR_ENCODING_NONE);
  xmlDocPtr doc = nullptr;
  if (ctxt) {
    // Per-parse handlers: libxml2's process-wide settings stay untouched.
    ctxt->sax->serror = Quiet;
    ctxt->sax->resolveEntity = NoEntity;
    ctxt->vctxt.error = nullptr;
    ctxt->vctxt.warning = nullptr;
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET);
    xmlParseDocument(ctxt);
    doc = ctxt->myDoc;
    // xmlFreeParserCtxt does not free the tree, so from here on this function must free or wrap
    // it.
    ctxt->myDoc = nullptr;
    // Malformed input can still leave a partial tree behind.
    if (doc && !ctxt->wellFormed) {
      xmlFreeDoc(doc);
      doc = nullptr;
    }
    xmlFreeParserCtxt(ctxt);
  }
  if (!doc || !xmlDocGetRootElement(doc)) {
    if (doc) xmlFreeDoc(doc);
    std::fputs("parse failed.\n", stderr);
    return nullptr;
  }
  return new CCA_XmlImplementDoc(doc);
}
