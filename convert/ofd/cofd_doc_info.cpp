/*
 * Gives access to document information and permissions without caching: getters read the XML node,
 * and setters change it at once, creating a missing child. Storing the changed tree is left to the
 * code that holds it. Information fields and most permissions are child texts, while printing is
 * an attribute of its own child.
 */
#include "ofd/cofd_doc_info.h"

#include "ofd/ofd_xml.h"

void COFD_DocInfo::FillEmpty(ICA_XMLNode* element) {
  static const char* const kChildren[] = {"DocID",    "Title", "Author",   "Subject", "Abstract",
                                          "CreationDate", "ModDate", "DocUsage", "Cover", "Keywords",
                                          "Creator",  "CreatorVersion", "CustomDatas"};
  for (const char* name : kChildren) OFD_AppendChild(element, name);
}

CCA_WString COFD_DocInfo::GetField(const char* name) {
  ICA_XMLNode* child = m_element ? m_element->GetChild(name) : nullptr;
  return child ? child->GetTextW() : CCA_WString();
}

void COFD_DocInfo::SetField(const char* name, const char16_t* text) {
  if (ICA_XMLNode* child = OFD_GetOrAppendChild(m_element, name)) child->SetTextW(text ? text : u"");
}

void COFD_DocInfo::SetKeywords(const CCA_ArrayTemplate<CCA_WString>& keywords) {
  ICA_XMLNode* list = OFD_GetOrAppendChild(m_element, "Keywords");
  if (!list) return;
  // The new keywords replace the old ones; without this, repeated calls would pile them up.
  list->RemoveAllChildren();
  for (int i = 0; i < keywords.GetSize(); ++i) OFD_AppendChild(list, "Keyword")->SetTextW(keywords[i]);
}

void COFD_DocInfo::SetCustomData(const char16_t* name, const char16_t* value) {
  // An empty value is refused as well, so this method cannot blank an existing entry.
  if (!name || !*name || !value || !*value || !m_element) return;
  ICA_XMLNode* list = OFD_GetOrAppendChild(m_element, "CustomDatas");
  const CCA_WString wanted(name);
  for (int i = 0; i < list->CountChildren("CustomData"); ++i) {
    ICA_XMLNode* data = list->GetChild("CustomData", i);
    // The first entry with this name is updated in place; a new one is appended only when none
    // matches.
    if (data->GetAttributeW("Name") == wanted) {
      data->SetTextW(value);
      return;
    }
  }
  ICA_XMLNode* data = OFD_AppendChild(list, "CustomData");
  data->SetAttributeW("Name", name);
  data->SetTextW(value);
}

void COFD_Permissions::SetFlag(const char* name, bool on) {
  if (ICA_XMLNode* child = OFD_GetOrAppendChild(m_element, name)) child->SetText(on ? "True" : "False");
}

void COFD_Permissions::SetPrint(bool on) {
  if (ICA_XMLNode* print = OFD_GetOrAppendChild(m_element, "Print")) print->SetAttributeBool("Printable", on);
}

bool COFD_Permissions::GetFlag(const char* name, bool def) {
  ICA_XMLNode* child = m_element ? m_element->GetChild(name) : nullptr;
  if (!child) return def;
  const CCA_String text = child->GetText();
  // Reading accepts two spellings, while SetFlag writes the capitalised one. Other text, such as 1
  // or TRUE, yields def.
  if (text == "True" || text == "true") return true;
  if (text == "False" || text == "false") return false;
  return def;
}

bool COFD_Permissions::GetPrint(bool def) {
  ICA_XMLNode* print = m_element ? m_element->GetChild("Print") : nullptr;
  return print ? print->GetAttributeBool("Printable", def) : def;
}
