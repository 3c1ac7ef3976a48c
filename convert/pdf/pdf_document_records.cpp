/*
 * Copies document-level data of a PDF into an OFD document through independent entry points that
 * share no state. Text, viewer settings and permissions are set through the OFD objects, and
 * values the PDF lacks are mostly left untouched. The outline is written directly as XML: a flat
 * list of entries with levels becomes nested elements, each given a click action by WriteItem and
 * OutlineGoto. Only when that tree is complete does the document load its outlines. A null target
 * makes each entry point return without doing anything.
 */
#include "pdf/pdf_document_records.h"

#include <cmath>

#include "base/ca_charset.h"
#include "ofd/cofd_action.h"
#include "ofd/cofd_content_writer.h"
#include "ofd/cofd_doc_info.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_vpreferences.h"
#include "ofd/ofd_xml.h"

namespace {

CCA_WString Wide(const std::wstring& text) {
  return CA_WCharToWide(text.c_str(), static_cast<int>(text.size()));
}

std::u16string U16(const std::wstring& text) {
  const CCA_WString wide = Wide(text);
  return std::u16string(wide.GetCStr(), static_cast<size_t>(wide.GetLength()));
}

// Names without a code of their own, UseNone among them, give 0. The caller skips an absent
// PageMode, so 0 is set only when the PDF names a mode.
int PageModeCode(const std::string& name) {
  if (name == "UseOutlines") return 2;
  if (name == "UseThumbs") return 3;
  if (name == "FullScreen") return 6;
  if (name == "UseAttachments") return 4;
  return 0;
}

// The codes do not follow the order of the names: TwoPageLeft is 2 and TwoColumnLeft is 3.
// SinglePage and unknown names give 0.
int PageLayoutCode(const std::string& name) {
  if (name == "OneColumn") return 1;
  if (name == "TwoColumnLeft") return 3;
  if (name == "TwoColumnRight") return 5;
  if (name == "TwoPageLeft") return 2;
  if (name == "TwoPageRight") return 4;
  return 0;
}

// OFD destination type of a PDF zoom mode; -1 keeps the action's default.
int GotoType(int zoomMode) {
  switch (zoomMode) {
    case 1: return 0;  // XYZ
    case 3: return 2;  // FitH
    case 4: return 3;  // FitV
    case 5: return 4;  // FitR
    case 2: case 6: case 7: case 8: return 1;  // Fit, FitB, FitBH, FitBV
    default: return -1;
  }
}

// The click action of one outline item, offsets in millimetres measured
// from the page's top.
COFD_ActionGoto* OutlineGoto(const pdf_engine::Document& pdf, const pdf_engine::Destination& dest,
                             COFD_Document* document) {
  const std::vector<double>& e = dest.numbers;
  // Destinations may be shorter than their mode calls for; a missing number reads as 0. The
  // indices count the whole PDF array, so the first coordinate after the page and the mode is at
  // 2.
  auto at = [&e](size_t i) { return i < e.size() ? e[i] : 0.0; };
  const double last = e.empty() ? 0.0 : e.back();
  double x = 0, y = 0, zoom = 0;
  switch (dest.zoom_mode) {
    case 1: x = at(2), y = at(3), zoom = std::floor(at(4)); break;
    case 3: y = last; break;
    case 4: x = last; break;
    case 5: x = at(2), y = at(3); break;
    default: break;
  }
  pdf_engine::PageSize size;
  // PDF measures y from the bottom, OFD from the top. For an XYZ destination with y 742 on a page
  // 842 high this gives 100 points, stored below as about 35.28 mm. It needs the target page's
  // size, so y stays as it was when that cannot be read.
  if (dest.page_index >= 0 && pdf.GetPageSize(dest.page_index, &size)) y = size.height - y;

  auto* action = new COFD_ActionGoto();
  action->m_event = OFD_EVENT_CLICK;
  action->m_left = static_cast<float>(x / 72 * 25.4);
  action->m_top = static_cast<float>(y / 72 * 25.4);
  action->m_zoom = static_cast<float>(zoom);
  // A negative index means no known page; the action then points to the first one.
  const int index = dest.page_index < 0 ? 0 : dest.page_index;
  action->m_pageNum = index;
  action->m_pageID = document->GetPageID(index);
  const int type = GotoType(dest.zoom_mode);
  // Must not store -1: an unknown zoom mode leaves m_destType as the constructor set it.
  if (type >= 0) action->m_destType = type;
  return action;
}

void WriteItem(const pdf_engine::Document& pdf, const pdf_engine::OutlineEntry& entry, COFD_Document* document,
               ICA_XMLNode* element) {
  const CCA_WString title = Wide(entry.title);
  element->SetAttributeW("Title", title.GetCStr());
  // A PDF outline count is positive only for an open item with children, so closed items and items
  // without children both get "false".
  if (entry.count <= 0) element->SetAttribute("Expanded", "false");  // "true" is the default
  COFD_ActionArray actions;
  actions.Add(OutlineGoto(pdf, entry.has_dest ? entry.dest : pdf_engine::Destination(), document));
  COFD_ContentWriter writer;
  if (document->GetPackage()) writer.SetVersion(document->GetPackage()->GetVersion());
  writer.WriteActions(&actions, OFD_AppendChild(element, "Actions"));
  // The actions are needed only while they are written, so they are deleted here and not handed to
  // the document.
  for (int i = 0; i < actions.GetSize(); ++i) delete actions[i];
}

}  // namespace

// "a; b;;c;" gives "a", "b", "" and "c": the blank after the first ';' is skipped, the doubled ';'
// leaves an empty piece, and nothing follows the last one.
std::vector<std::u16string> PdfSplitKeywords(const std::u16string& text) {
  std::vector<std::u16string> keywords;
  size_t start = 0;
  for (;;) {
    const size_t separator = text.find(u';', start);
    if (separator == std::u16string::npos) break;
    keywords.push_back(text.substr(start, separator - start));
    start = separator + 1;
    // Skips a single blank only; a second one stays at the front of the keyword.
    if (start < text.size() && text[start] == u' ') ++start;
  }
  if (start < text.size()) keywords.push_back(text.substr(start));
  return keywords;
}

void PdfFillDocInfoText(const pdf_engine::Document& pdf, COFD_DocInfo* info) {
  if (!info) return;
  const std::wstring author = pdf.MetaText("Author");
  if (!author.empty()) info->SetAuthor(Wide(author).GetCStr());
  const std::wstring title = pdf.MetaText("Title");
  if (!title.empty()) info->SetTitle(Wide(title).GetCStr());
  const std::wstring subject = pdf.MetaText("Subject");
  if (!subject.empty()) info->SetSubject(Wide(subject).GetCStr());
  const std::vector<std::u16string> pieces = PdfSplitKeywords(U16(pdf.MetaText("Keywords")));
  // Without keywords the setter is not called, so what info already holds stays.
  if (pieces.empty()) return;
  CCA_ArrayTemplate<CCA_WString> keywords;
  for (const std::u16string& piece : pieces) keywords.Add(CCA_WString(piece.c_str()));
  info->SetKeywords(keywords);
}

void PdfFillViewerPreferences(const pdf_engine::Document& pdf, COFD_VPreferences* prefs) {
  if (!prefs) return;
  const std::string mode = pdf.CatalogName("PageMode");
  if (!mode.empty()) prefs->SetPageMode(PageModeCode(mode));
  const std::string layout = pdf.CatalogName("PageLayout");
  if (!layout.empty()) prefs->SetPageLayout(PageLayoutCode(layout));
  bool value = false;
  // The code is the reverse of the flag: true gives 0 and false gives 1. As with the flags below,
  // a key the PDF lacks leaves the setting alone.
  if (pdf.ViewerPreference("DisplayDocTitle", &value)) prefs->SetTabDisplay(value ? 0 : 1);
  if (pdf.ViewerPreference("HideToolbar", &value)) prefs->SetHideToolbar(value);
  if (pdf.ViewerPreference("HideMenubar", &value)) prefs->SetHideMenubar(value);
  if (pdf.ViewerPreference("HideWindowUI", &value)) prefs->SetHideWindowUI(value);
  prefs->m_modified = true;
}

void PdfApplyPermissions(long flags, COFD_Document* document) {
  // In -1 every bit is set, so nothing is withheld and no permissions record is created.
  if (!document || flags == -1) return;
  // Fetched at each use so that the record is created only when something is actually withheld.
  auto permissions = [document] { return document->GetOrCreatePermissions(); };
  // Without the modify bit 0x8, all three rights go, whatever 0x20 says. With it, a missing 0x20
  // withholds only signing and annotating. Flags -44 lack 0x8 and 0x20, so editing, signing and
  // annotating are withheld while printing and copying stay.
  if (!(flags & 0x8)) {
    permissions()->SetEdit(false);
    permissions()->SetSignature(false);
    permissions()->SetAnnot(false);
  } else if (!(flags & 0x20)) {
    permissions()->SetSignature(false);
    permissions()->SetAnnot(false);
  }
  // Printing is withheld only when both of its bits are clear; either one is enough to keep it.
  // Copying below works the same way with 0x10 and 0x200.
  if (!(flags & 0x4) && !(flags & 0x800)) permissions()->SetPrint(false);
  if (!(flags & 0x10) && !(flags & 0x200)) permissions()->SetCopyText(false);
}

void PdfBuildOutlines(const pdf_engine::Document& pdf, COFD_Document* document) {
  if (!document || !document->GetRoot()) return;
  const std::vector<pdf_engine::OutlineEntry> entries = pdf.Outlines();
  // Returns before the element is inserted, so a PDF without an outline leaves no empty Outlines
  // behind.
  if (entries.empty()) return;
  // Outlines follows Pages, before the records Document.xml lists later.
  static const char* const kLater[] = {"Permissions", "Actions",     "VPreferences", "Bookmarks", "Attachments",
                                       "Annotations", "CustomTags", "Extensions",   nullptr};
  ICA_XMLNode* root = OFD_GetOrInsertChildBefore(document->GetRoot(), "Outlines", kLater);
  struct Open {
    ICA_XMLNode* element;
    int level;
  };
  // Holds the path from the root to the latest item, with levels strictly rising. Items at the
  // same or a deeper level are popped before a new one is placed. For levels 0, 1, 1, 0, the
  // second and third items become children of the first and the fourth goes under the root.
  std::vector<Open> stack;
  for (const pdf_engine::OutlineEntry& entry : entries) {
    while (!stack.empty() && stack.back().level >= entry.level) stack.pop_back();
    ICA_XMLNode* parent = stack.empty() ? root : stack.back().element;
    ICA_XMLNode* element = OFD_AppendChild(parent, "OutlineElem");
    WriteItem(pdf, entry, document, element);
    stack.push_back({element, entry.level});
  }
  // Has to come after the loop, when all the elements are in the XML.
  document->LoadOutlines();
}
