/*
 * Turns the children of an Actions element into typed action objects, and copies or frees arrays
 * of them. LoadActions picks the class from the kind element it finds, Make builds it, and the
 * class's Load reads the shared event and region through LoadCommon before its own attributes.
 * Attributes are mostly read with the member's current value as the fallback, so the defaults in
 * the class declarations hold for whatever the XML omits.
 */
#include "ofd/cofd_action.h"

#include "ofd/ofd_path_data.h"

// An Event text other than PO or CLICK, or none, leaves m_event as it was, which is OFD_EVENT_DO
// for a new action.
void LoadCommon(COFD_Action* action, ICA_XMLNode* actionElement) {
  if (!action || !actionElement) return;
  const CCA_String event = actionElement->GetAttribute("Event");
  if (event == "PO") action->m_event = OFD_EVENT_PO;
  else if (event == "CLICK") action->m_event = OFD_EVENT_CLICK;
  if (ICA_XMLNode* region = actionElement->GetChild("Region")) ParseRegion(region, &action->m_region);
}

// actionElement carries the event and region, kind is its Goto child. Without kind only the common
// part is read.
void COFD_ActionGoto::Load(ICA_XMLNode* actionElement, ICA_XMLNode* kind) {
  LoadCommon(this, actionElement);
  if (!kind) return;
  if (ICA_XMLNode* dest = kind->GetChild("Dest")) {
    const CCA_String type = dest->GetAttribute("Type");
    // No branch for XYZ: it and unknown texts keep the initial 0.
    if (type == "Fit") m_destType = 1;
    else if (type == "FitH") m_destType = 2;
    else if (type == "FitV") m_destType = 3;
    else if (type == "FitR") m_destType = 4;
    m_left = dest->GetAttributeFloat("Left", m_left);
    m_top = dest->GetAttributeFloat("Top", m_top);
    m_right = dest->GetAttributeFloat("Right", m_right);
    m_bottom = dest->GetAttributeFloat("Bottom", m_bottom);
    m_zoom = dest->GetAttributeFloat("Zoom", m_zoom);
    m_pageNum = dest->GetAttributeInt("PageNum", m_pageNum);
    m_pageID = dest->GetAttributeInt("PageID", m_pageID);
  }
  // Read independently of Dest, so an action may end up with both.
  if (ICA_XMLNode* bookmark = kind->GetChild("Bookmark")) m_bookmark = bookmark->GetAttributeW("Name");
}

void COFD_ActionURI::Load(ICA_XMLNode* actionElement, ICA_XMLNode* kind) {
  LoadCommon(this, actionElement);
  if (!kind) return;
  kind->TryGetAttributeW("URI", m_uri);
  kind->TryGetAttributeW("Base", m_base);
}

void COFD_ActionSound::Load(ICA_XMLNode* actionElement, ICA_XMLNode* kind) {
  LoadCommon(this, actionElement);
  if (!kind) return;
  m_resourceID = kind->GetAttributeInt("ResourceID", m_resourceID);
  m_volume = kind->GetAttributeInt("Volume", m_volume);
  m_repeat = kind->GetAttributeBool("Repeat", m_repeat);
  m_synchronous = kind->GetAttributeBool("Synchronous", m_synchronous);
}

void COFD_ActionMovie::Load(ICA_XMLNode* actionElement, ICA_XMLNode* kind) {
  LoadCommon(this, actionElement);
  if (!kind) return;
  m_resourceID = kind->GetAttributeInt("ResourceID", m_resourceID);
  // Play, like a missing or unknown operator, stays at the initial 0.
  const CCA_String op = kind->GetAttribute("Operator");
  if (op == "Stop") m_operator = 1;
  else if (op == "Pause") m_operator = 2;
  else if (op == "Resume") m_operator = 3;
}

void COFD_ActionGotoA::Load(ICA_XMLNode* actionElement, ICA_XMLNode* kind) {
  LoadCommon(this, actionElement);
  if (!kind) return;
  m_attachID = kind->GetAttributeInt("AttachID", m_attachID);
  m_newWindow = kind->GetAttributeBool("NewWindow", m_newWindow);
}

namespace {

// Load is neither virtual nor declared in COFD_Action, so it has to be called on the concrete T
// before the pointer is returned as the base. The caller owns the result.
template <class T>
COFD_Action* Make(ICA_XMLNode* actionElement, ICA_XMLNode* kind) {
  T* action = new T();
  action->Load(actionElement, kind);
  return action;
}

}  // namespace

void LoadActions(COFD_ActionArray* actions, COFD_Document* /*document*/, ICA_XMLNode* actionsElement) {
  if (!actions || !actionsElement) return;
  for (int i = 0; i < actionsElement->GetChildCount(); ++i) {
    ICA_XMLNode* element = actionsElement->GetChild(i);
    COFD_Action* action = nullptr;
    if (ICA_XMLNode* k = element->GetChild("Goto")) action = Make<COFD_ActionGoto>(element, k);
    else if (ICA_XMLNode* k = element->GetChild("URI")) action = Make<COFD_ActionURI>(element, k);
    else if (ICA_XMLNode* k = element->GetChild("Sound")) action = Make<COFD_ActionSound>(element, k);
    else if (ICA_XMLNode* k = element->GetChild("Movie")) action = Make<COFD_ActionMovie>(element, k);
    else if (ICA_XMLNode* k = element->GetChild("GotoA")) action = Make<COFD_ActionGotoA>(element, k);
    // A child with none of the five kinds adds nothing, so array indices need not match child
    // indices.
    if (action) actions->Add(action);
  }
}

// Returns a new array even for null input. Null entries are dropped, which moves later ones
// forward. The caller frees the result with ReleaseActions.
COFD_ActionArray* CloneActions(const COFD_ActionArray* actions) {
  auto* copy = new COFD_ActionArray();
  if (!actions) return copy;
  for (int i = 0; i < actions->GetSize(); ++i)
    if ((*actions)[i]) copy->Add((*actions)[i]->Clone());
  return copy;
}

// Both the entries and the array must come from new; the pointer is invalid afterwards.
void ReleaseActions(COFD_ActionArray* actions) {
  if (!actions) return;
  for (int i = 0; i < actions->GetSize(); ++i) delete (*actions)[i];
  delete actions;
}
