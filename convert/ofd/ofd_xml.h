// XML helpers of the OFD model: the OFD namespace, new elements in it and
// children that take their parent's namespace.
#pragma once

#include "base/cca_string.h"
#include "base/ica_stream_reader.h"
#include "base/ica_xml_doc.h"
#include "base/ica_xml_node.h"

extern const char* const kOfdNamespace;
extern const char* const kOfdPrefix;

// A detached element in the OFD namespace (declared on it).
ICA_XMLNode* OFD_CreateElement(const char* name);
// A detached element without namespace; it takes its parent's when linked
// with OFD_Adopt.
ICA_XMLNode* OFD_CreateNode(const char* name);
// Links the detached node under parent (index -1 appends) in the parent's
// namespace.
void OFD_Adopt(ICA_XMLNode* parent, ICA_XMLNode* node, int index = -1);
// A new XML document whose root is a new OFD element; owned by the caller.
ICA_XMLDoc* OFD_CreateXmlDoc(const char* rootName);
// A new element linked under parent (index -1 appends) in the parent's
// namespace.
ICA_XMLNode* OFD_AppendChild(ICA_XMLNode* parent, const char* name);
ICA_XMLNode* OFD_InsertChild(ICA_XMLNode* parent, int index, const char* name);
// The named child, appended when missing.
ICA_XMLNode* OFD_GetOrAppendChild(ICA_XMLNode* parent, const char* name);
// The named child, made when missing before the first child named in
// later (a null-ended list of the names that must follow it).
ICA_XMLNode* OFD_GetOrInsertChildBefore(ICA_XMLNode* parent, const char* name, const char* const* later);
// Text of the named child; empty when missing.
CCA_String OFD_ChildText(ICA_XMLNode* parent, const char* name);
// Position of child among parent's children; -1 when it is not one.
int OFD_ChildIndex(ICA_XMLNode* parent, ICA_XMLNode* child);
