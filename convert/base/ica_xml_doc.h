// An XML document: its root node and a modified mark that every change of
// the tree sets.
#pragma once

#include "base/ica_xml_node.h"

class ICA_XMLDoc {
 public:
  virtual ~ICA_XMLDoc() = default;
  virtual ICA_XMLNode* GetRoot() = 0;
  // The node (detached, from CreateNode) becomes the root element; the
  // previous root is destroyed.
  virtual void SetRoot(ICA_XMLNode* node) = 0;
  virtual bool IsModified() = 0;
  virtual void SetModified(bool modified) = 0;
};
