/*
 * Converts viewer preferences between XML text and small integer codes. A code is the index of its
 * name in one of the tables below; Load searches them and Write indexes them, so both directions
 * depend on the same order. Write leaves out codes that have no name, apart from zoom mode 0,
 * which it writes as a number.
 */
#include "ofd/cofd_vpreferences.h"

#include "ofd/ofd_codecs.h"
#include "ofd/ofd_xml.h"

namespace {

// The null slot keeps code 0 free for "none". Reordering names changes the meaning of codes set by
// callers.
const char* const kPageModes[] = {nullptr,      "UseLayers",     "UseOutlines", "UseThumbs",
                                  "UseAttachs", "UseCustomTags", "FullScreen",  "UseBookmarks"};
const char* const kPageLayouts[] = {"OnePage", "OneColumn", "TwoPageL", "TwoColumnL", "TwoPageR", "TwoColumnR"};
const char* const kZoomModes[] = {nullptr, "FitWidth", "FitPage", "FitHeight", "FitRect"};

// The match is exact and case-sensitive: "FitPage" gives 2, "fitpage" gives unknown.
template <size_t N>
int Code(const CCA_String& text, const char* const (&names)[N], int unknown) {
  for (size_t i = 0; i < N; ++i)
    if (names[i] && text == names[i]) return static_cast<int>(i);
  return unknown;
}

bool IsTrue(const CCA_String& text) { return text == "True" || text == "true"; }

CCA_String ZoomText(float zoom) {
  CCA_String s;
  s.Format("%f", zoom);
  return s;
}

}  // namespace

// A missing child leaves its field as it was, so loading into a used record merges the two.
// m_modified is not touched.
void COFD_VPreferences::Load(ICA_XMLNode* e) {
  if (!e) return;
  if (ICA_XMLNode* c = e->GetChild("PageMode")) m_pageMode = Code(c->GetText(), kPageModes, 0);
  if (ICA_XMLNode* c = e->GetChild("PageLayout")) m_pageLayout = Code(c->GetText(), kPageLayouts, 1);
  if (ICA_XMLNode* c = e->GetChild("TabDisplay")) {
    const CCA_String t = c->GetText();
    if (t == "FileName") m_tabDisplay = 1;
    else if (t == "DocTitle") m_tabDisplay = 0;
  }
  if (ICA_XMLNode* c = e->GetChild("HideToolbar")) m_hideToolbar = IsTrue(c->GetText());
  if (ICA_XMLNode* c = e->GetChild("HideMenubar")) m_hideMenubar = IsTrue(c->GetText());
  if (ICA_XMLNode* c = e->GetChild("HideWindowUI")) m_hideWindowUI = IsTrue(c->GetText());
  if (ICA_XMLNode* c = e->GetChild("ZoomMode")) m_zoomMode = Code(c->GetText(), kZoomModes, 0);
  if (ICA_XMLNode* c = e->GetChild("Zoom")) m_zoom = OFD_TextToFloat(c->GetText());
}

ICA_XMLNode* COFD_VPreferences::Write(ICA_XMLNode* parent) const {
  ICA_XMLNode* e = OFD_AppendChild(parent, "VPreferences");
  if (!e) return nullptr;
  // The setters accept any int, so these range checks keep the table index valid.
  if (m_pageMode >= 1 && m_pageMode <= 7) OFD_AppendChild(e, "PageMode")->SetText(kPageModes[m_pageMode]);
  if (m_pageLayout >= 0 && m_pageLayout <= 5) OFD_AppendChild(e, "PageLayout")->SetText(kPageLayouts[m_pageLayout]);
  if (m_tabDisplay == 0 || m_tabDisplay == 1)
    OFD_AppendChild(e, "TabDisplay")->SetText(m_tabDisplay ? "FileName" : "DocTitle");
  OFD_AppendChild(e, "HideToolbar")->SetText(m_hideToolbar ? "True" : "False");
  OFD_AppendChild(e, "HideMenubar")->SetText(m_hideMenubar ? "True" : "False");
  OFD_AppendChild(e, "HideWindowUI")->SetText(m_hideWindowUI ? "True" : "False");
  // Mode 0 puts the zoom number here, such as "1.500000". Load finds no such name and returns to
  // mode 0, taking the value from Zoom.
  if (m_zoomMode >= 1 && m_zoomMode <= 4) OFD_AppendChild(e, "ZoomMode")->SetText(kZoomModes[m_zoomMode]);
  else if (m_zoomMode == 0) OFD_AppendChild(e, "ZoomMode")->SetText(ZoomText(m_zoom));
  OFD_AppendChild(e, "Zoom")->SetText(ZoomText(m_zoom));
  return e;
}
