// ICA_XMLDoc over a libxml2 document, which it owns with the root's
// wrapper tree.
#pragma once

#include <libxml/tree.h>

#include <memory>

#include "base/cca_object.h"
#include "base/ica_xml_doc.h"

class CCA_XmlImplementNode;

class CCA_XmlImplementDoc : public CCA_Object, public ICA_XMLDoc {
 public:
  // Takes the document and wraps its root element, if any; not modified.
  explicit CCA_XmlImplementDoc(xmlDocPtr doc);
  ~CCA_XmlImplementDoc() override;

  ICA_XMLNode* GetRoot() override;
  void SetRoot(ICA_XMLNode* node) override;
  bool IsModified() override { return m_modified; }
  void SetModified(bool modified) override { m_modified = modified; }

  xmlDocPtr GetXmlDoc() const { return m_doc; }

 private:
  // Destroyed before the document it points into.
  std::unique_ptr<CCA_XmlImplementNode> m_root;
  xmlDocPtr m_doc;
  bool m_modified = false;
};
