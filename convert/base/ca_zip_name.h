// Entry names are confined to the package: in both directions a name loses
// its drive ("C:"), its leading separators, and every ".." component (with
// what precedes an inner one), so no name can point outside its folder.
//   "../../x.xml" -> "x.xml", "C:\x.xml" -> "x.xml", "a/../b" -> "b".
// A name that is nothing but climbing ("..", "../") becomes empty; empty
// names are refused by the zip.
#pragma once

#include "base/cca_string.h"

CCA_String CA_SanitizeEntryName(const CCA_String& name);
