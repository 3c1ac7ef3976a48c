// OleCreatePropertyFrame: a modal frame, answered by the window layer's
// prompt responder (kind "PropertyFrame"), and recorded in the frame
// journal.
#include "capture/debug.h"

#include <w32/capture/property_pages.h>
#include <w32/com/runtime.h>
#include <w32/user.h>

#include <mutex>

namespace w32 {
namespace {

// The mutex guards frames. Both are reached only through Journal().
struct FrameJournal {
  std::mutex mutex;
  std::vector<PropertyFrameRequest> frames;
};

// The object is never deleted, so a call made during static destruction still finds a live mutex.
FrameJournal& Journal() {
  static FrameJournal* journal = new FrameJournal();  // lives to process exit
  return *journal;
}

}  // namespace

// The copy is made before the lock is released, so the caller holds a snapshot that later frames
// do not change.
std::vector<PropertyFrameRequest> PropertyFrameJournal() {
  std::lock_guard<std::mutex> lock(Journal().mutex);
  return Journal().frames;
}

void ClearPropertyFrameJournal() {
  std::lock_guard<std::mutex> lock(Journal().mutex);
  Journal().frames.clear();
}

}  // namespace w32

extern "C" HRESULT OleCreatePropertyFrame(HWND owner, UINT x, UINT y, LPCOLESTR caption,
                                          ULONG objectCount, IUnknown** objects, ULONG pageCount,
                                          const CLSID* pages, LCID, DWORD, LPVOID) {
  // A null array is fine when its count is zero. The objects are counted but never read.
  if (objectCount > 0 && !objects) return E_POINTER;
  if (pageCount > 0 && !pages) return E_POINTER;
  w32::PropertyFrameRequest request;
  request.owner = owner;
  request.x = x;
  request.y = y;
  request.caption = caption ? caption : L"";
  request.objectCount = objectCount;
  request.pages.assign(pages, pages + pageCount);
  {
    // The request is recorded before the responder is asked, so it is in the journal whatever the
    // answer. The lock ends with this block, which lets a responder read or clear the journal
    // without deadlock.
    std::lock_guard<std::mutex> lock(w32::Journal().mutex);
    w32::Journal().frames.push_back(request);
  }

  w32::PromptRequest prompt;
  prompt.kind = L"PropertyFrame";
  prompt.owner = owner;
  prompt.caption = request.caption;
  for (const CLSID& page : request.pages) {
    wchar_t text[CHARS_IN_GUID];
    StringFromGUID2(page, text, CHARS_IN_GUID);
    // Separators go between pages only: two pages give "{first};{second}".
    if (!prompt.text.empty()) prompt.text += L";";
    prompt.text += text;
  }
  prompt.defaultAnswer = S_OK;  // the user closes the frame
  HRESULT answer = static_cast<HRESULT>(w32::AskResponder(prompt).answer);
  TRACE("frame \"%ls\" with %u pages: 0x%08x", request.caption.c_str(),
        static_cast<unsigned>(pageCount), static_cast<unsigned>(answer));
  return answer;
}
