// The child dialog's preview: the timer that paints camera frames into
// control 207, the crop rectangle the user drags over them, and the
// dialog's painting while no camera is open.
#include "video_preview.h"

#include "loadgpydevice.h"
#include "module_state.h"
#include "picture_dialog.h"
#include "scanner_log.h"

#include <w32/gdi.h>
#include <w32/user.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace velmora {
namespace {

const char kLogSource[] = "myvideo";
const int kPreviewId = 207;

// A bottom-up 24-bit DIB wants rows padded to four bytes; camera frames are
// packed. Gives the rows as StretchDIBits reads them.
const unsigned char* DibRows(const std::vector<unsigned char>& frame, int width, int height,
                             std::vector<unsigned char>* padded) {
  // Width 5 gives a row of 15 bytes and a stride of 16; width 4 gives 12 for both, and the frame
  // is used without a copy. The result points into frame or *padded, so both must outlive the
  // drawing.
  const size_t row = static_cast<size_t>(width) * 3;
  const size_t stride = (row + 3) & ~size_t{3};
  if (stride == row) return frame.data();
  padded->assign(stride * static_cast<size_t>(height), 0);
  for (int y = 0; y < height; ++y)
    std::memcpy(padded->data() + stride * y, frame.data() + row * y, row);
  return padded->data();
}

}  // namespace

// Tries the full control width first and falls back to the full height when that is too tall. A
// 1600 x 1200 frame in a 400 x 400 control becomes 400 x 300 at y 50; in 400 x 200 it becomes 266
// x 200 at x 67.
PreviewFit FitFrame(int frameWidth, int frameHeight, int controlWidth, int controlHeight) {
  PreviewFit fit;
  if (frameWidth <= 0 || frameHeight <= 0 || controlWidth <= 0 || controlHeight <= 0) return fit;
  // The products are 64-bit, so that a height times a width cannot overflow an int.
  const int64_t w = frameWidth, h = frameHeight, cw = controlWidth, ch = controlHeight;
  int64_t dh = h * cw / w, dw;
  if (ch < dh) {
    dh = ch;
    dw = w * ch / h;
    fit.x = static_cast<int>((cw - dw) / 2);
  } else {
    dw = cw;
    fit.y = static_cast<int>((ch - dh) / 2);
  }
  // A very flat or narrow frame can round to an empty side: 1000 x 1 in 100 x 100 gives height 0,
  // which OnTimer refuses to paint.
  fit.width = static_cast<int>(dw);
  fit.height = static_cast<int>(dh);
  fit.mode = (w < dw && h < dh) ? COLORONCOLOR : HALFTONE;
  return fit;
}

RECT SpanRect(POINT a, POINT b) {
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool ScaleCropToFrame(const RECT& crop, const RECT& image, int frameWidth, int frameHeight,
                      FrameCrop* out) {
  const float iw = static_cast<float>(image.right - image.left);
  const float ih = static_cast<float>(image.bottom - image.top);
  if (iw == 0 || ih == 0) return false;
  const float w = static_cast<float>(frameWidth), h = static_cast<float>(frameHeight);
  // The image's corner is subtracted first because the image may be centred in the control. With
  // an image of 400 x 300 at (0, 50) and a 1600 x 1200 frame, a crop from (100, 125) to (200, 200)
  // gives x 400, y 300, width 400 and height 300; fractions are cut off.
  out->x = static_cast<int>(static_cast<float>(crop.left - image.left) * w / iw);
  out->y = static_cast<int>(static_cast<float>(crop.top - image.top) * h / ih);
  out->width = static_cast<int>(static_cast<float>(crop.right - crop.left) * w / iw);
  out->height = static_cast<int>(static_cast<float>(crop.bottom - crop.top) * h / ih);
  return true;
}

// ---------------------------------------------------------------- messages

BOOL CMyVideo::OnPreviewMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The casts to short keep the sign: with the mouse captured, a drag past the left or top edge
  // gives negative coordinates.
  POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    case WM_TIMER:
      if (gpy.timerId != 0 && wParam == gpy.timerId) OnTimer(wParam);
      return FALSE;
    case WM_LBUTTONDOWN: OnCropButtonDown(point); return FALSE;
    case WM_MOUSEMOVE: OnCropMouseMove(point); return FALSE;
    case WM_LBUTTONUP: OnCropButtonUp(point); return FALSE;
    case WM_PAINT:
      OnPaint();
      *result = 0;
      return TRUE;
    default:
      return FALSE;
  }
}

void CMyVideo::OnTimer(UINT_PTR) {
  // The library may have been swapped or failed to load since the timer
  // started: never call into a table that is not bound.
  if (!gpy.bLoadDllFlag) return;
  const GpyEntryPoints& e = gpy.Entries();
  int size = e.GetSize();
  if (size < 0) size = 0;
  if (gpy.frame.size() != static_cast<size_t>(size)) gpy.frame.resize(static_cast<size_t>(size));
  if (gpy.frame.empty()) {
    // No point lies inside an empty image rectangle, so no crop drag can start until a frame is
    // painted again.
    gpy.imageRect = RECT{};
    return;
  }
  if (e.GetPreviewImage(gpy.frame.data(), 0) != 1) return;
  HWND control = ::GetDlgItem(m_hWnd, kPreviewId);
  if (!control) return;
  const int width = e.GetWidth(), height = e.GetHeight();
  // A frame smaller than its stated size would be read past its end.
  if (width <= 0 || height <= 0 ||
      static_cast<int64_t>(width) * height * 3 > static_cast<int64_t>(gpy.frame.size()))
    return;
  RECT client{};
  ::GetClientRect(control, &client);
  PreviewFit fit = FitFrame(width, height, std::abs(client.right - client.left),
                            std::abs(client.bottom - client.top));
  if (fit.width == 0 || fit.height == 0) return;
  HDC dc = ::GetDC(control);
  if (!dc) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<unsigned char> padded;
  SetStretchBltMode(dc, fit.mode);
  StretchDIBits(dc, fit.x, fit.y, fit.width, fit.height, 0, 0, width, height,
                DibRows(gpy.frame, width, height, &padded), &info, DIB_RGB_COLORS, SRCCOPY);
  // The mouse handlers test their points against this rectangle, which is in the control's client
  // pixels.
  gpy.imageRect = RECT{fit.x, fit.y, fit.x + fit.width, fit.y + fit.height};
  if (gpy.deskewMode == 2) {
    // Drawn after the frame, which has just painted over the previous outline; the last rectangle
    // is null because there is nothing left to erase.
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    DrawDragRect(dc, &gpy.cropRect, SIZE{2, 2}, nullptr, SIZE{2, 2}, red, red);
    DeleteObject(red);
  }
  ::ReleaseDC(control, dc);
}

namespace {

// A point of the dialog's client area in control 207's client pixels.
POINT ToPreview(HWND dialog, POINT point) {
  // Mouse points arrive in dialog pixels, while imageRect and cropRect are in control pixels.
  // Without the control the point is returned as it came.
  HWND control = ::GetDlgItem(dialog, kPreviewId);
  if (control) ::MapWindowPoints(dialog, control, &point, 1);
  return point;
}

}  // namespace

void CMyVideo::OnCropButtonDown(POINT point) {
  if (gpy.deskewMode != 2) return;
  POINT p = ToPreview(m_hWnd, point);
  gpy.dragOrigin = p;
  // Capture is taken only for a press on the image, and the move and release handlers take it as
  // the sign that a drag is running.
  if (!::PtInRect(&gpy.imageRect, p)) return;
  ::SetCapture(m_hWnd);
  gpy.cropRect = RECT{p.x, p.y, p.x, p.y};
}

void CMyVideo::OnCropMouseMove(POINT point) {
  if (gpy.deskewMode != 2 || ::GetCapture() != m_hWnd) return;
  POINT p = ToPreview(m_hWnd, point);
  // While the mouse is outside the image the rectangle stays as it was. Nothing is painted here;
  // the next frame the timer paints shows the change.
  if (::PtInRect(&gpy.imageRect, p)) gpy.cropRect = SpanRect(gpy.dragOrigin, p);
}

void CMyVideo::OnCropButtonUp(POINT point) {
  if (gpy.deskewMode != 2 || ::GetCapture() != m_hWnd) return;
  POINT p = ToPreview(m_hWnd, point);
  // A release outside the image ends the drag without applying the crop; the capture is given up
  // either way.
  if (::PtInRect(&gpy.imageRect, p)) {
    gpy.cropRect = SpanRect(gpy.dragOrigin, p);
    gpy.ApplyCropRect();
  }
  ::ReleaseCapture();
}

void CMyVideo::OnPaint() {
  PAINTSTRUCT ps{};
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (!dc) return;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  HBRUSH white = CreateSolidBrush(0xFFFFFF);
  FillRect(dc, &client, white);
  DeleteObject(white);
  // Items wider than a list widen its horizontal extent, so it scrolls.
  for (CColorListBox* list : {&list203, &list204}) {
    if (!list->m_hWnd) continue;
    for (int i = 0; i < list->GetCount(); ++i) {
      std::wstring text = list->GetText(i);
      SIZE extent{};
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
      // The extent only grows, so removing a long item does not shrink it here.
      if (extent.cx > list->GetHorizontalExtent()) list->SetHorizontalExtent(extent.cx);
    }
  }
  if (HWND control = ::GetDlgItem(m_hWnd, kPreviewId)) {
    // The control paints its own background first, so that its pending
    // paint does not wipe the picture drawn over it.
    ::UpdateWindow(control);
    HDC preview = ::GetDC(control);
    // This works once: the current paint skips the picture, and the next one may draw it again.
    if (clearPreview) {
      clearPreview = false;
    } else if (theApp.bShowpicFlag == 1) {
      RECT area{};
      ::GetClientRect(control, &area);
      DrawChosenPicture(preview, area.right - area.left, area.bottom - area.top, Clicks().m_loadPicName);
    }
    ::ReleaseDC(control, preview);
  }
  ::EndPaint(m_hWnd, &ps);
}

}  // namespace velmora
