// Base of model objects that stand for one XML element.
#pragma once

#include "base/cca_object.h"
#include "base/ica_xml_node.h"

class COFD_DOMElement {
 public:
  explicit COFD_DOMElement(ICA_XMLNode* element = nullptr) : m_element(element) {}
  virtual ~COFD_DOMElement() = default;
  ICA_XMLNode* GetElement() const { return m_element; }

 protected:
  ICA_XMLNode* m_element;
};
