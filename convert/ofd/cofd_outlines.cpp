/*
 * Gives the outline tree as objects made on demand over the XML. Slot i of m_items stands for the
 * i-th OutlineElem of m_element and stays null until GetChild wraps it, so calls that add or
 * remove an item change the array and the XML together. An item is an outline too, which is how
 * nested levels work.
 */
#include "ofd/cofd_outlines.h"

#include "ofd/ofd_xml.h"

COFD_Outlines::COFD_Outlines(ICA_XMLNode* element, COFD_Document* document, COFD_Outlines* parent)
    : COFD_DOMElement(element), m_document(document), m_parent(parent) {
  m_items.SetSize(element ? element->CountChildren("OutlineElem") : 0);
}

COFD_Outlines::~COFD_Outlines() {
  for (int i = 0; i < m_items.GetSize(); ++i) delete m_items[i];
}

int COFD_Outlines::GetCount() { return m_element ? m_element->CountChildren("OutlineElem") : 0; }

COFD_Outlines* COFD_Outlines::GetChild(int index) {
  if (!m_element || index < 0 || index >= m_items.GetSize()) return nullptr;
  if (!m_items[index]) {
    ICA_XMLNode* element = m_element->GetChild("OutlineElem", index);
    if (!element) return nullptr;
    m_items[index] = new COFD_OutlineItem(element, m_document, this);
  }
  return m_items[index];
}

COFD_Outlines* COFD_Outlines::AddChild() {
  if (!m_element) return nullptr;
  auto* item = new COFD_OutlineItem(OFD_AppendChild(m_element, "OutlineElem"), m_document, this);
  m_items.Add(item);
  return item;
}

COFD_Outlines* COFD_Outlines::InsertChild(int index) {
  if (!m_element || index < 0) return nullptr;
  const int count = GetCount();
  if (index > count) return nullptr;
  if (index == count) return AddChild();
  // index counts OutlineElem children only, while the insertion needs a place among all children.
  // With an Actions child in front, the first item is the second child.
  const int position = OFD_ChildIndex(m_element, m_element->GetChild("OutlineElem", index));
  auto* item = new COFD_OutlineItem(OFD_InsertChild(m_element, position, "OutlineElem"), m_document, this);
  m_items.InsertAt(index < m_items.GetSize() ? index : m_items.GetSize(), item);
  return item;
}

void COFD_Outlines::RemoveItem(COFD_Outlines* item) {
  if (!item || !m_element) return;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    if (m_items[i] != item) continue;
    m_items.RemoveAt(i);
    // The element leaves the tree before its wrapper is deleted, since the wrapper is what still
    // names it.
    m_element->RemoveChild(item->GetElement());
    delete item;
    return;
  }
}

void COFD_Outlines::RemoveAll() {
  for (int i = 0; i < m_items.GetSize(); ++i) delete m_items[i];
  m_items.RemoveAll();
  if (m_element) m_element->RemoveAllChildren();
}

COFD_OutlineItem::COFD_OutlineItem(ICA_XMLNode* element, COFD_Document* document, COFD_Outlines* parent)
    : COFD_Outlines(element, document, parent) {
  // Without an Actions child m_actions stays null, and GetActions returns that null.
  if (ICA_XMLNode* actions = element ? element->GetChild("Actions") : nullptr) {
    m_actions = new COFD_ActionArray();
    LoadActions(m_actions, document, actions);
  }
}

COFD_OutlineItem::~COFD_OutlineItem() { ReleaseActions(m_actions); }
