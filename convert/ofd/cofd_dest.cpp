/*
 * Reads and writes destinations and the bookmark list that uses them. Loading turns a page ID into
 * an index through the document, so the document's page list must be in place first; writing goes
 * the other way and fills in a missing ID from the index. The bookmark list keeps names and
 * destinations in two parallel arrays and owns the destinations.
 */
#include "ofd/cofd_dest.h"

#include "ofd/cofd_document.h"
#include "ofd/ofd_xml.h"

namespace {
const char* const kDestTypes[] = {"XYZ", "Fit", "FitH", "FitV", "FitR"};
}

void COFD_Dest::Load(ICA_XMLNode* dest) {
  if (!dest) return;
  const CCA_String type = dest->GetAttribute("Type", "XYZ");
  m_type = 0;
  for (int i = 1; i < 5; ++i)
    if (type == kDestTypes[i]) m_type = i;
  m_pageID = static_cast<unsigned>(dest->GetAttributeInt("PageID", 0));
  m_left = dest->GetAttributeFloat("Left", 0);
  m_top = dest->GetAttributeFloat("Top", 0);
  m_right = dest->GetAttributeFloat("Right", 0);
  m_bottom = dest->GetAttributeFloat("Bottom", 0);
  m_zoom = dest->GetAttributeFloat("Zoom", 1);
  // ID 0 means no page, so m_pageIndex then keeps its earlier value, -1 in a new object.
  if (m_document && m_pageID != 0) m_pageIndex = m_document->GetPageIndexByID(static_cast<int>(m_pageID));
}

ICA_XMLNode* COFD_Dest::Write(ICA_XMLNode* parent) {
  ICA_XMLNode* dest = OFD_AppendChild(parent, "Dest");
  if (!dest) return nullptr;
  // A destination set up by page index alone gets its ID here, and m_pageID keeps it afterwards.
  if (m_pageID == 0 && m_pageIndex != -1 && m_document) {
    ICA_XMLNode* page = m_document->GetPageNode(m_pageIndex);
    if (page) m_pageID = static_cast<unsigned>(m_document->GetPageID(m_pageIndex));
  }
  // A type outside 0 to 4 is written as XYZ, which keeps the table index in range.
  dest->SetAttribute("Type", kDestTypes[m_type >= 0 && m_type < 5 ? m_type : 0]);
  dest->SetAttributeInt("PageID", static_cast<int>(m_pageID));
  // Load reads a missing offset as 0, so a value such as 0.0005 is left out.
  if (m_left > 0.001f) dest->SetAttributeFloat("Left", m_left);
  if (m_top > 0.001f) dest->SetAttributeFloat("Top", m_top);
  if (m_right > 0.001f) dest->SetAttributeFloat("Right", m_right);
  if (m_bottom > 0.001f) dest->SetAttributeFloat("Bottom", m_bottom);
  if (m_zoom - 1 > 0.001f || 1 - m_zoom > 0.001f) dest->SetAttributeFloat("Zoom", m_zoom);
  return dest;
}

COFD_Bookmarks::~COFD_Bookmarks() { RemoveAll(); }

void COFD_Bookmarks::Load(ICA_XMLNode* bookmarks) {
  if (!bookmarks) return;
  for (int i = 0; i < bookmarks->CountChildren("Bookmark"); ++i) {
    ICA_XMLNode* bookmark = bookmarks->GetChild("Bookmark", i);
    auto* dest = new COFD_Dest(m_document);
    // Load ignores null, so a bookmark without a Dest still gets a default destination and both
    // arrays stay equally long.
    dest->Load(bookmark->GetChild("Dest"));
    m_names.Add(bookmark->GetAttribute("Name"));
    m_dests.Add(dest);
  }
}

ICA_XMLNode* COFD_Bookmarks::Write(ICA_XMLNode* parent) {
  ICA_XMLNode* list = OFD_AppendChild(parent, "Bookmarks");
  if (!list) return nullptr;
  for (int i = 0; i < m_names.GetSize(); ++i) {
    ICA_XMLNode* bookmark = OFD_AppendChild(list, "Bookmark");
    bookmark->SetAttribute("Name", m_names[i]);
    m_dests[i]->Write(bookmark);
  }
  return list;
}

void COFD_Bookmarks::Add(const char* name, COFD_Dest* dest) {
  if (!dest) dest = new COFD_Dest(m_document);
  m_names.Add(CCA_String(name ? name : ""));
  m_dests.Add(dest);
  m_changed = true;
}

void COFD_Bookmarks::RemoveAll() {
  for (int i = 0; i < m_dests.GetSize(); ++i) delete m_dests[i];
  // Clearing an empty list does not count as a change.
  if (m_dests.GetSize()) m_changed = true;
  m_dests.RemoveAll();
  m_names.RemoveAll();
}

bool COFD_Bookmarks::IsChanged() const {
  if (m_changed) return true;
  for (int i = 0; i < m_dests.GetSize(); ++i)
    if (m_dests[i]->m_modified) return true;
  return false;
}

void COFD_Bookmarks::ClearChanged() {
  m_changed = false;
  for (int i = 0; i < m_dests.GetSize(); ++i) m_dests[i]->m_modified = false;
}
