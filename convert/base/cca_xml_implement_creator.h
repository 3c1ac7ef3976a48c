// Writes a document as XML text, formatted or canonical.
#pragma once

#include "base/cca_object.h"
#include "base/ica_xml_creator.h"

class CCA_XmlImplementDoc;

class CCA_XmlImplementCreator : public CCA_Object, public ICA_XMLCreator {
 public:
  explicit CCA_XmlImplementCreator(CCA_XmlImplementDoc* doc) : m_doc(doc) {}

  // Affects SaveToStream only.
  void SetEncoding(const char* name) override { m_encoding = name; }
  CCA_String GetEncoding() override { return m_encoding; }
  bool SaveToStream(ICA_StreamWriter* writer) override;
  bool SaveCanonicalToStream(ICA_StreamWriter* writer) override;

 private:
  // Not owned; the document must outlive this object. Both save methods return false when it is
  // null.
  CCA_XmlImplementDoc* m_doc;
  // While empty, SaveToStream leaves the choice of encoding to libxml2.
  CCA_String m_encoding;
};
