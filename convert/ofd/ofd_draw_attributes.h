// Line attributes shared by DrawParam resources and page objects, and the
// Relative chains of DrawParams.
#pragma once

#include "base/cca_array_template.h"
#include "base/ica_xml_node.h"

class COFD_ResourceContainer;

struct OFD_LineAttributes {
  float& width;
  int& join;
  int& cap;
  float& dashOffset;
  CCA_ArrayTemplate<float>& dashPattern;
  float& miterLimit;
};

// Reads the element's line attributes over the current values: a negative
// width and a dash pattern without a visible step keep what was there.
// True when the element set a new dash pattern.
bool OFD_ReadLineAttributes(ICA_XMLNode* element, const OFD_LineAttributes& out);

// element, then the DrawParams its Relative chain names, nearest first; the
// chain ends at an unknown ID or at the first DrawParam already on it.
void OFD_RelativeChain(COFD_ResourceContainer* container, ICA_XMLNode* element,
                       CCA_ArrayTemplate<ICA_XMLNode*>& chain);
