// The Page entries of a per-page index (annotations, forms): each entry's
// list is read from the file its FileLoc names, resolved against the
// index's folder, or from the entry itself. A later entry for the same page
// replaces an earlier one.
#pragma once

#include <map>
#include <memory>

#include "base/cca_string.h"
#include "base/ica_xml_node.h"
#include "ofd/ofd_package_path.h"

class COFD_Document;

template <class List>
void OFD_ReadPageIndex(COFD_Document* document, ICA_XMLNode* root, const CCA_String& folder,
                       std::map<int, std::unique_ptr<List>>& pages) {
  for (int i = 0; i < root->CountChildren("Page"); ++i) {
    ICA_XMLNode* page = root->GetChild("Page", i);
    const int pageID = page->GetAttributeInt("PageID", 0);
    if (ICA_XMLNode* loc = page->GetChild("FileLoc"))
      pages[pageID].reset(new List(document, ResolvePath(folder, loc->GetText()).GetCStr(), pageID));
    else
      pages[pageID].reset(new List(document, page, pageID));
  }
}
