// The outline tree of a document: the Outlines element and its OutlineElem
// items, wrapped on first use. Titles and flags live on the elements.
#pragma once

#include "base/cca_array_template.h"
#include "ofd/cofd_action.h"
#include "ofd/cofd_dom_element.h"

class COFD_Document;

class COFD_Outlines : public COFD_DOMElement {
 public:
  COFD_Outlines(ICA_XMLNode* element, COFD_Document* document, COFD_Outlines* parent);
  // Deletes every item made so far.
  ~COFD_Outlines() override;

  virtual int GetCount();
  // The index-th item; null outside the items or without an element.
  virtual COFD_Outlines* GetChild(int index);
  virtual COFD_Outlines* AddChild();
  // Null when index > count; index == count appends.
  virtual COFD_Outlines* InsertChild(int index);
  virtual void RemoveItem(COFD_Outlines* item);
  virtual void RemoveAll();
  virtual COFD_Document* GetDocument() { return m_document; }

  COFD_Outlines* GetParent() { return m_parent; }

 protected:
  CCA_ArrayTemplate<COFD_Outlines*> m_items;
  COFD_Document* m_document;
  COFD_Outlines* m_parent;
};

class COFD_OutlineItem : public COFD_Outlines {
 public:
  COFD_OutlineItem(ICA_XMLNode* element, COFD_Document* document, COFD_Outlines* parent);
  ~COFD_OutlineItem() override;

  COFD_ActionArray* GetActions() { return m_actions; }

 private:
  COFD_ActionArray* m_actions = nullptr;
};
