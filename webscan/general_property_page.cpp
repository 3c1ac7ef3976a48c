/*
 * Shows the page modally by prompt: DoModal creates the window from Template, hands its handle,
 * caption and ProgID to the responder, waits for the answer, then destroys the window and returns
 * what the responder chose.
 */
#include "general_property_page.h"

#include <w32/user.h>

namespace velmora {

w32::DialogTemplate GeneralPropertyPage::Template() {
  w32::DialogTemplate t;
  t.caption = L"General";
  t.style = WS_CHILD | DS_CONTROL;
  t.cx = 250, t.cy = 62;
  return t;
}

INT_PTR GeneralPropertyPage::DoModal(HWND owner) {
  if (!Create(Template(), owner)) return -1;
  w32::PromptRequest request;
  request.kind = L"PropertyPage";
  request.owner = m_hWnd;
  request.caption = GetWindowText();
  request.text = progId_;
  request.defaultAnswer = IDOK;
  INT_PTR answer = w32::AskResponder(request).answer;
  // The page's data exchange keeps no property, whatever the answer.
  DestroyWindow();
  return answer;
}

}  // namespace velmora
