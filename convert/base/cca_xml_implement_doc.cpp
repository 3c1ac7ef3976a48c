/*
 * Ties the lifetime of a libxml2 document to that of the wrapper tree over its root, and swaps the
 * root in both at once.
 */
#include "base/cca_xml_implement_doc.h"

#include "base/ca_xml_tree.h"
#include "base/cca_xml_implement_node.h"

CCA_XmlImplementDoc::CCA_XmlImplementDoc(xmlDocPtr doc) : m_doc(doc) {
  if (xmlNodePtr root = xmlDocGetRootElement(doc)) m_root.reset(CCA_XmlImplementNode::WrapTree(root, this, true, false));
}

CCA_XmlImplementDoc::~CCA_XmlImplementDoc() {
  m_root.reset();
  xmlFreeDoc(m_doc);
}

ICA_XMLNode* CCA_XmlImplementDoc::GetRoot() { return m_root.get(); }

// On success the document takes over the wrapper. A refused node (foreign, attached, not an
// element, or already the root) stays with the caller.
void CCA_XmlImplementDoc::SetRoot(ICA_XMLNode* node) {
  auto* root = dynamic_cast<CCA_XmlImplementNode*>(node);
  if (!root || root == m_root.get() || root->IsAttached() || root->GetXmlNode()->type != XML_ELEMENT_NODE)
    return;
  // The subtree must belong to this document before it is linked in.
  CA_XmlAdoptSubtree(root->GetXmlNode(), m_doc);
  xmlNodePtr old = xmlDocSetRootElement(m_doc, root->GetXmlNode());
  if (m_root) {
    // The old root is out of the tree now: its wrapper frees it.
    m_root->SetAttached(false);
    m_root.reset();
  } else if (old) {
    xmlFreeNode(old);
  }
  // From here on xmlFreeDoc frees the node, no longer its wrapper.
  root->SetAttached(true);
  root->SetDocument(this);
  m_root.reset(root);
  m_modified = true;
}
