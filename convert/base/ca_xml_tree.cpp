#include "base/ca_xml_tree.h"

#include <libxml/dict.h>

namespace {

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
  xmlNodePtr next = node->next;  // null after unlinking; keep the walk to this node
  node->next = nullptr;
  OwnStrings(node, doc->dict);
  node->next = next;
}

void CA_XmlAdoptSubtree(xmlNodePtr node, xmlDocPtr doc) {
  if (node->doc != doc) {
    xmlNodePtr next = node->next;
    node->next = nullptr;
    if (node->doc) OwnStrings(node, node->doc->dict);
    xmlSetTreeDoc(node, doc);
    node->next = next;
  }
}
