/*
 * Makes and finds the elements of the OFD model. A root or other detached element gets the OFD
 * namespace at creation through OFD_CreateElement, while a child is created without one and takes
 * its parent's when it is linked. The append, get-or-append and insert-before helpers all end in
 * OFD_InsertChild, so that rule is kept in one place.
 */
#include "ofd/ofd_xml.h"

#include "base/cca_context.h"
#include "base/cca_xml_module.h"

const char* const kOfdNamespace = "http://www.ofdspec.org/2016";
const char* const kOfdPrefix = "ofd";

ICA_XMLNode* OFD_CreateElement(const char* name) {
  CCA_Context* context = CCA_Context::Get();
  if (!context) return nullptr;
  return context->GetXmlModule()->CreateNodeNS(name, kOfdNamespace, kOfdPrefix);
}

ICA_XMLDoc* OFD_CreateXmlDoc(const char* rootName) {
  CCA_Context* context = CCA_Context::Get();
  if (!context) return nullptr;
  ICA_XMLDoc* doc = context->GetXmlModule()->CreateDoc();
  if (doc) doc->SetRoot(OFD_CreateElement(rootName));
  return doc;
}

ICA_XMLNode* OFD_InsertChild(ICA_XMLNode* parent, int index, const char* name) {
  if (!parent) return nullptr;
  ICA_XMLNode* child = CCA_Context::Get()->GetXmlModule()->CreateNode(name);
  if (!child) return nullptr;
  // Linked first, then given the namespace, so that the parent's declaration is already within
  // reach of the child.
  parent->InsertChild(index, child);
  child->SetNamespaceOf(parent);
  return child;
}

ICA_XMLNode* OFD_AppendChild(ICA_XMLNode* parent, const char* name) { return OFD_InsertChild(parent, -1, name); }

ICA_XMLNode* OFD_GetOrAppendChild(ICA_XMLNode* parent, const char* name) {
  if (!parent) return nullptr;
  if (ICA_XMLNode* child = parent->GetChild(name)) return child;
  return OFD_AppendChild(parent, name);
}

CCA_String OFD_ChildText(ICA_XMLNode* parent, const char* name) {
  ICA_XMLNode* child = parent ? parent->GetChild(name) : nullptr;
  return child ? child->GetText() : CCA_String();
}

int OFD_ChildIndex(ICA_XMLNode* parent, ICA_XMLNode* child) {
  if (!parent || !child) return -1;
  for (int i = 0; i < parent->GetChildCount(); ++i)
    if (parent->GetChild(i) == child) return i;
  return -1;
}

ICA_XMLNode* OFD_CreateNode(const char* name) {
  CCA_Context* context = CCA_Context::Get();
  return context ? context->GetXmlModule()->CreateNode(name) : nullptr;
}

void OFD_Adopt(ICA_XMLNode* parent, ICA_XMLNode* node, int index) {
  if (!parent || !node) return;
  parent->InsertChild(index, node);
  node->SetNamespaceOf(parent);
}

ICA_XMLNode* OFD_GetOrInsertChildBefore(ICA_XMLNode* parent, const char* name, const char* const* later) {
  if (!parent) return nullptr;
  if (ICA_XMLNode* child = parent->GetChild(name)) return child;
  // The lowest index of the later names wins, whatever their order in the list. With children A,
  // C, B and later names B and C, the new element goes to index 1, before C. If none is present,
  // -1 appends it.
  int position = -1;
  for (const char* const* next = later; next && *next; ++next) {
    const int index = OFD_ChildIndex(parent, parent->GetChild(*next));
    if (index >= 0 && (position < 0 || index < position)) position = index;
  }
  return OFD_InsertChild(parent, position, name);
}
