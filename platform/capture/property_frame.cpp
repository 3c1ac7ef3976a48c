// OleCreatePropertyFrame, answered by the property-frame responder; frames
// it has no answer for go to the window layer's prompt responder when that
// layer is built.
#include "capture/debug.h"

#include <w32/capture/property_pages.h>
#include <w32/com/runtime.h>

#if __has_include(<w32/user.h>)
#include <w32/user.h>
#define W32_CAPTURE_PROMPT_RESPONDER 1
#endif

#include <deque>
#include <mutex>

namespace w32 {
namespace {

struct ResponderState {
  std::mutex mutex;
  PropertyFrameResponder responder;
  std::deque<HRESULT> scripted;
  std::vector<PropertyFrameRequest> journal;
};

ResponderState& State() {
  static ResponderState* state = new ResponderState();  // lives to process exit
  return *state;
}

}  // namespace

void SetPropertyFrameResponder(PropertyFrameResponder responder) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().responder = std::move(responder);
}

void PushPropertyFrameAnswer(HRESULT answer) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().scripted.push_back(answer);
}

std::vector<PropertyFrameRequest> PropertyFrameJournal() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().journal;
}

void ClearPropertyFrameJournal() {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().journal.clear();
}

}  // namespace w32

extern "C" HRESULT OleCreatePropertyFrame(HWND owner, UINT x, UINT y, LPCOLESTR caption,
                                          ULONG objectCount, IUnknown** objects, ULONG pageCount,
                                          const CLSID* pages, LCID, DWORD, LPVOID) {
  if (objectCount > 0 && !objects) return E_POINTER;
  if (pageCount > 0 && !pages) return E_POINTER;
  w32::PropertyFrameRequest request;
  request.owner = owner;
  request.x = x;
  request.y = y;
  request.caption = caption ? caption : L"";
  request.objectCount = objectCount;
  request.pages.assign(pages, pages + pageCount);

  w32::PropertyFrameResponder responder;
  bool scripted = false;
  HRESULT answer = S_OK;
  {
    auto& state = w32::State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.journal.push_back(request);
    if (!state.scripted.empty()) {
      answer = state.scripted.front();
      state.scripted.pop_front();
      scripted = true;
    } else {
      responder = state.responder;
    }
  }
  if (!scripted && responder) {
    answer = responder(request);
  } else if (!scripted) {
#ifdef W32_CAPTURE_PROMPT_RESPONDER
    w32::PromptRequest prompt;
    prompt.kind = L"PropertyFrame";
    prompt.owner = owner;
    prompt.caption = request.caption;
    for (const CLSID& page : request.pages) {
      wchar_t text[CHARS_IN_GUID];
      StringFromGUID2(page, text, CHARS_IN_GUID);
      if (!prompt.text.empty()) prompt.text += L";";
      prompt.text += text;
    }
    prompt.defaultAnswer = S_OK;
    answer = static_cast<HRESULT>(w32::AskResponder(prompt).answer);
#endif
  }
  TRACE("frame \"%ls\" with %u pages: 0x%08x", request.caption.c_str(),
        static_cast<unsigned>(pageCount), static_cast<unsigned>(answer));
  return answer;
}
