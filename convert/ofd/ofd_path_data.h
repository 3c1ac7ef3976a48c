// The outline texts of OFD: abbreviated path data ("M 0 0 L 10 0 C") and
// Region elements (Areas of lines, Béziers and arcs), read into and written
// from CCA_Path.
#pragma once

#include "base/cca_path.h"
#include "base/cca_string.h"
#include "base/ica_xml_node.h"

// Appends to path; 0 for an empty text, else 1.
int ParseAbbreviatedData(const char* text, CCA_Path* path);
CCA_String FormatAbbreviatedData(const CCA_Path* path);

// Appends to path; 0 when the element is missing or not a Region.
int ParseRegion(ICA_XMLNode* region, CCA_Path* path);
// A new detached Region element in the OFD namespace, owned by the caller.
ICA_XMLNode* WriteRegion(const CCA_Path* path);
