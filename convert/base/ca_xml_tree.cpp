#include "base/ca_xml_tree.h"

#include <libxml/dict.h>

namespace {

// The xml: namespace of a subtree that has left its document. A document
// keeps that namespace in a list of its own (and frees it with itself), so a
// cut subtree points here until it joins another document.
xmlNsPtr DetachedXmlNs() {
  static xmlNs ns = {nullptr, XML_LOCAL_NAMESPACE, XML_XML_NAMESPACE, reinterpret_cast<const xmlChar*>("xml"),
                     nullptr, nullptr};
  return &ns;
}

bool InList(xmlNsPtr list, xmlNsPtr ns) {
  for (; list; list = list->next)
    if (list == ns) return true;
  return false;
}

// Points every use of the document's own xml: namespace at `to`.
void RebindXmlNs(xmlNodePtr n, xmlNsPtr docList, xmlNsPtr from, xmlNsPtr to) {
  auto matches = [&](xmlNsPtr ns) { return ns && (ns == from || (docList && InList(docList, ns))); };
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (matches(n->ns)) n->ns = to;
    for (xmlAttrPtr a = n->properties; a; a = a->next)
      if (matches(a->ns)) a->ns = to;
    RebindXmlNs(n->children, docList, from, to);
  }
}

bool DictOwns(xmlDictPtr dict, const xmlChar* s) { return dict && s && xmlDictOwns(dict, s) == 1; }

void OwnStrings(xmlNodePtr n, xmlDictPtr dict) {
  for (; n; n = n->next) {
    if (DictOwns(dict, n->name)) n->name = xmlStrdup(n->name);
    if (n->content && n->content != reinterpret_cast<xmlChar*>(&n->properties) && DictOwns(dict, n->content))
      n->content = xmlStrdup(n->content);
    // An entity reference points into the document's DTD, which stays
    // behind: the reference keeps its name only.
    if (n->type == XML_ENTITY_REF_NODE) {
      n->children = n->last = nullptr;
    } else if (n->type == XML_ELEMENT_NODE) {
      for (xmlAttrPtr a = n->properties; a; a = a->next) {
        if (DictOwns(dict, a->name)) a->name = xmlStrdup(a->name);
        if (a->atype == XML_ATTRIBUTE_ID) {
          // ID attributes are indexed by the document; the index stays.
          xmlRemoveID(a->doc, a);
        }
        OwnStrings(a->children, dict);
        a->doc = nullptr;
      }
      OwnStrings(n->children, dict);
    }
    n->doc = nullptr;
  }
}

}  // namespace

void CA_XmlLinkLast(xmlNodePtr parent, xmlNodePtr child) {
  child->parent = parent;
  child->next = nullptr;
  child->prev = parent->last;
  if (parent->last)
    parent->last->next = child;
  else
    parent->children = child;
  parent->last = child;
  CA_XmlAdoptSubtree(child, parent->doc);
}

void CA_XmlLinkBefore(xmlNodePtr ref, xmlNodePtr child) {
  xmlNodePtr parent = ref->parent;
  child->parent = parent;
  child->next = ref;
  child->prev = ref->prev;
  if (ref->prev)
    ref->prev->next = child;
  else if (parent)
    parent->children = child;
  ref->prev = child;
  CA_XmlAdoptSubtree(child, parent ? parent->doc : ref->doc);
}

void CA_XmlCutSubtree(xmlNodePtr node) {
  xmlDocPtr doc = node->doc;
  xmlUnlinkNode(node);
  if (!doc) return;
  if (node->type == XML_ELEMENT_NODE) xmlReconciliateNs(doc, node);
  RebindXmlNs(node, doc->oldNs, nullptr, DetachedXmlNs());
  OwnStrings(node, doc->dict);
}

void CA_XmlAdoptSubtree(xmlNodePtr node, xmlDocPtr doc) {
  xmlNodePtr next = node->next;
  node->next = nullptr;  // the walks below stay within this subtree
  if (node->doc != doc) {
    if (node->doc) {
      RebindXmlNs(node, node->doc->oldNs, nullptr, DetachedXmlNs());
      OwnStrings(node, node->doc->dict);
    }
    xmlSetTreeDoc(node, doc);
  }
  if (doc && node->type == XML_ELEMENT_NODE) {
    xmlNsPtr xmlNamespace = xmlSearchNs(doc, node, reinterpret_cast<const xmlChar*>("xml"));
    if (xmlNamespace) RebindXmlNs(node, nullptr, DetachedXmlNs(), xmlNamespace);
  }
  node->next = next;
}
