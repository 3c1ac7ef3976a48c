// Property pages of capture filters and pins, and the modal property frame
// that shows them. Headless, the frame is answered at once by the window
// layer's prompt responder (kind "PropertyFrame", the pages' class ids as
// its text; default answer S_OK), and each frame is journalled here with
// its position and pages.
#pragma once

#include <w32/com/bstr.h>
#include <w32/com/unknown.h>

#include <string>
#include <vector>

W32_DEFINE_GUID(IID_ISpecifyPropertyPages, 0xB196B28B, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA,
                0x00, 0x34, 0x1D, 0x07);

// Pages of the capture filters: image controls, camera controls, and the
// capture pin's format page.
W32_DEFINE_GUID(CLSID_VideoProcAmpPropertyPage, 0x71F96464, 0x78F3, 0x11d0, 0xA1, 0x8C, 0x00, 0xA0,
                0xC9, 0x11, 0x89, 0x56);
W32_DEFINE_GUID(CLSID_CameraControlPropertyPage, 0x71F96465, 0x78F3, 0x11d0, 0xA1, 0x8C, 0x00,
                0xA0, 0xC9, 0x11, 0x89, 0x56);
W32_DEFINE_GUID(CLSID_VideoStreamConfigPropertyPage, 0x71F96467, 0x78F3, 0x11d0, 0xA1, 0x8C, 0x00,
                0xA0, 0xC9, 0x11, 0x89, 0x56);

// pElems is task memory the caller frees with CoTaskMemFree.
struct CAUUID {
  ULONG cElems;
  GUID* pElems;
};

struct ISpecifyPropertyPages : IUnknown {
  STDMETHOD(GetPages)(CAUUID* pages) PURE;

 protected:
  ~ISpecifyPropertyPages() = default;
};
W32_DECLARE_IID(ISpecifyPropertyPages, IID_ISpecifyPropertyPages);

extern "C" {
// Shows the pages of `objects` in a modal frame owned by `owner` and
// returns when the frame is closed: the responder's answer.
W32API HRESULT OleCreatePropertyFrame(HWND owner, UINT x, UINT y, LPCOLESTR caption,
                                      ULONG objectCount, IUnknown** objects, ULONG pageCount,
                                      const CLSID* pages, LCID locale, DWORD reserved,
                                      LPVOID reserved2);
}

namespace w32 {

// One property frame as it was asked for.
struct PropertyFrameRequest {
  HWND owner = nullptr;
  UINT x = 0;
  UINT y = 0;
  std::wstring caption;
  ULONG objectCount = 0;
  std::vector<CLSID> pages;
};

// Every frame asked for since the last clear, oldest first.
W32API std::vector<PropertyFrameRequest> PropertyFrameJournal();
W32API void ClearPropertyFrameJournal();

}  // namespace w32
