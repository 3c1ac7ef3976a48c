// Low-level tree edits over libxml2 that keep every node where the wrapper
// expects it:
//   - linking never merges a text node into its neighbour (libxml2's
//     xmlAddChild frees a merged node, which would leave its wrapper
//     dangling);
//   - a subtree cut from a document is made self-contained: it declares the
//     namespaces it uses and owns its strings (a parsed document keeps names
//     in a dictionary that dies with it), so it outlives that document and
//     can move into another.
#pragma once

#include <libxml/tree.h>

// Links child as parent's last child.
void CA_XmlLinkLast(xmlNodePtr parent, xmlNodePtr child);
// Links child right before ref (which has a parent).
void CA_XmlLinkBefore(xmlNodePtr ref, xmlNodePtr child);
// Unlinks node from its tree and makes it independent of its document.
void CA_XmlCutSubtree(xmlNodePtr node);
// Gives a detached subtree the document of its new place (before it is
// linked there).
void CA_XmlAdoptSubtree(xmlNodePtr node, xmlDocPtr doc);
