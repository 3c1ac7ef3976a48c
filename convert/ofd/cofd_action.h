// Actions of documents, pages, outline items and annotations: what a reader
// does on an event (go to a destination, open a URI, play a sound or a
// movie, open an attachment). The system only keeps them.
#pragma once

#include "base/cca_array_template.h"
#include "base/cca_object.h"
#include "base/cca_path.h"
#include "base/cca_wstring.h"
#include "base/ica_xml_node.h"

class COFD_Document;

enum { OFD_ACTION_GOTO = 1, OFD_ACTION_URI = 2, OFD_ACTION_SOUND = 3, OFD_ACTION_MOVIE = 4, OFD_ACTION_GOTOA = 5 };
enum { OFD_EVENT_DO = 1, OFD_EVENT_PO = 2, OFD_EVENT_CLICK = 3 };

class COFD_Action : public CCA_Object {
 public:
  explicit COFD_Action(int type) : m_type(type) {}
  // A new, independent copy of the whole action.
  virtual COFD_Action* Clone() const = 0;

  int m_type;
  int m_event = OFD_EVENT_DO;
  CCA_Path m_region;
};

// Reads the event and the region of an action element.
void LoadCommon(COFD_Action* action, ICA_XMLNode* actionElement);

class COFD_ActionGoto : public COFD_Action {
 public:
  COFD_ActionGoto() : COFD_Action(OFD_ACTION_GOTO) {}
  COFD_Action* Clone() const override { return new COFD_ActionGoto(*this); }
  void Load(ICA_XMLNode* actionElement, ICA_XMLNode* kindElement);

  int m_destType = 0;  // 0 XYZ, 1 Fit, 2 FitH, 3 FitV, 4 FitR
  float m_left = 0, m_top = 0, m_right = 0, m_bottom = 0, m_zoom = 0;
  int m_pageNum = 0;
  int m_pageID = 0;
  CCA_WString m_bookmark;
};

class COFD_ActionURI : public COFD_Action {
 public:
  COFD_ActionURI() : COFD_Action(OFD_ACTION_URI) {}
  COFD_Action* Clone() const override { return new COFD_ActionURI(*this); }
  void Load(ICA_XMLNode* actionElement, ICA_XMLNode* kindElement);

  CCA_WString m_uri;
  CCA_WString m_base;
};

class COFD_ActionSound : public COFD_Action {
 public:
  COFD_ActionSound() : COFD_Action(OFD_ACTION_SOUND) {}
  COFD_Action* Clone() const override { return new COFD_ActionSound(*this); }
  void Load(ICA_XMLNode* actionElement, ICA_XMLNode* kindElement);

  int m_resourceID = 0;
  int m_volume = 100;
  bool m_repeat = false;
  bool m_synchronous = false;
};

class COFD_ActionMovie : public COFD_Action {
 public:
  COFD_ActionMovie() : COFD_Action(OFD_ACTION_MOVIE) {}
  COFD_Action* Clone() const override { return new COFD_ActionMovie(*this); }
  void Load(ICA_XMLNode* actionElement, ICA_XMLNode* kindElement);

  int m_resourceID = 0;
  int m_operator = 0;  // 0 Play, 1 Stop, 2 Pause, 3 Resume
};

class COFD_ActionGotoA : public COFD_Action {
 public:
  COFD_ActionGotoA() : COFD_Action(OFD_ACTION_GOTOA) {}
  COFD_Action* Clone() const override { return new COFD_ActionGotoA(*this); }
  void Load(ICA_XMLNode* actionElement, ICA_XMLNode* kindElement);

  int m_attachID = 0;
  bool m_newWindow = true;
};

// An array that owns its actions.
using COFD_ActionArray = CCA_ArrayTemplate<COFD_Action*>;

// Appends one action per child of the Actions element that holds a Goto,
// URI, Sound, Movie or GotoA element (the first of these found decides).
void LoadActions(COFD_ActionArray* actions, COFD_Document* document, ICA_XMLNode* actionsElement);
// A new array with a copy of each action, in order.
COFD_ActionArray* CloneActions(const COFD_ActionArray* actions);
// Destroys every action and the array.
void ReleaseActions(COFD_ActionArray* actions);
