// Viewer preferences of a document: a record read from VPreferences and
// rebuilt into a new element when the document is saved.
#pragma once

#include "base/cca_object.h"
#include "base/ica_xml_node.h"

class COFD_VPreferences : public CCA_Object {
 public:
  COFD_VPreferences() = default;

  void Load(ICA_XMLNode* element);
  // Appends a new VPreferences element to parent and returns it.
  ICA_XMLNode* Write(ICA_XMLNode* parent) const;

  void SetPageMode(int mode) { m_pageMode = mode, m_modified = true; }
  void SetPageLayout(int layout) { m_pageLayout = layout, m_modified = true; }
  void SetTabDisplay(int tab) { m_tabDisplay = tab, m_modified = true; }
  void SetHideToolbar(bool on) { m_hideToolbar = on, m_modified = true; }
  void SetHideMenubar(bool on) { m_hideMenubar = on, m_modified = true; }
  void SetHideWindowUI(bool on) { m_hideWindowUI = on, m_modified = true; }
  void SetZoomMode(int mode) { m_zoomMode = mode, m_modified = true; }
  void SetZoom(float zoom) { m_zoom = zoom, m_modified = true; }

  int m_pageMode = 0;    // 1 UseLayers ... 7 UseBookmarks; 0 none
  int m_pageLayout = 1;  // 0 OnePage ... 5 TwoColumnR
  int m_tabDisplay = 1;  // 0 DocTitle, 1 FileName
  bool m_hideToolbar = false;
  bool m_hideMenubar = false;
  bool m_hideWindowUI = false;
  int m_zoomMode = 0;  // 1 FitWidth ... 4 FitRect; 0 a zoom value
  float m_zoom = 0;
  bool m_modified = false;
};
