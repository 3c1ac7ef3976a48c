// The preview canvas.
#include "imaging/canvas/object_container.h"

#include "imaging/canvas/canvas_geometry.h"
#include "imaging/canvas/image_dc.h"
#include "imaging/canvas/view_shrink.h"

#include <w32/error.h>
#include <w32/module.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mvcam {

namespace {

// Runs the preview canvas as a window built on the static control, whose messages pass through
// CanvasProc to WindowProc. SetImage keeps a frame in m_picture; Layout then works out
// m_viewWindow, the part of the zoomed picture on show, and m_destination, its place in the client
// area. The rendering methods draw that part into m_viewImage and copy it to m_viewCache, which
// holds the picture without objects. OnPaint starts from the cache, draws the objects over it and
// sends the result to the screen through m_memDC. OnSize creates both view images, and rendering
// returns early while they are null.
constexpr wchar_t kCanvasClass[] = L"MVCamPreviewCanvas";

// The canvas class belongs to the module this code lives in: each library
// that carries the canvas registers a class of its own, and the class goes
// when the library is unloaded. A class left registered would send the
// next canvas's messages into code that is gone.
HINSTANCE CanvasModule() {
  static const HINSTANCE module = [] {
    static const char anchor = 0;
    HMODULE found = nullptr;
    // The address of a static variable in this code finds the module that holds it, even when that
    // is a DLL and not the program. UNCHANGED_REFCOUNT keeps the lookup from holding the library
    // loaded.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&anchor), &found);
    return found;
  }();
  return module;
}

// The destructor runs when the module's static objects are destroyed. Windows refuses to
// unregister a class that still has windows, so canvases must be gone by then. The flag is set
// only once RegisterCanvasClass has registered the class itself.
struct CanvasClassRegistration {
  bool registered = false;
  ~CanvasClassRegistration() {
    if (registered) UnregisterClassW(kCanvasClass, CanvasModule());
  }
};
CanvasClassRegistration g_canvasClass;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Frames come as 8-bit BGR; a one-channel frame shows as grey and a
// four-channel one without its alpha.
cv::Mat AsBgr(const cv::Mat& m) {
  // A three-channel frame comes back as a second header on the same pixels, without a copy; the
  // other two cases allocate new ones. The depth is not changed, so callers test it on the result.
  if (m.channels() == 1) {
    cv::Mat bgr;
    cv::cvtColor(m, bgr, cv::COLOR_GRAY2BGR);
    return bgr;
  }
  if (m.channels() == 4) {
    cv::Mat bgr;
    cv::cvtColor(m, bgr, cv::COLOR_BGRA2BGR);
    return bgr;
  }
  return m;
}

// Copies BGR rows into a 24-bit picture of the same size.
void CopyRows(const cv::Mat& m, w32::Image* image) {
  // Rows are copied one at a time because the rows of a 24-bit bitmap are padded to a multiple of
  // four bytes: five pixels take 15 bytes in a row of 16.
  for (int y = 0; y < m.rows; ++y)
    memcpy(image->GetPixelAddress(0, y), m.ptr(y), static_cast<size_t>(m.cols) * 3);
}

// The fitted view of a frame, shrunk by averaging the area each view
// pixel covers (as halftone stretching does) into the top left w x h of
// `view`: halved by 2 x 2 averages (the area filter's quick case; a
// trailing odd column or row is left out, less than a view pixel) while
// the picture is at least twice the view, then bilinear for the rest, less
// than a factor of two. The general area filter costs many times more.
// False, with nothing drawn, for a size that is no shrink or does not fit
// the view, or for pictures that are not 24-bit top-down.
bool ShrinkToView(const w32::Image& picture, int w, int h, w32::Image* view) {
  const int W = picture.GetWidth(), H = picture.GetHeight();
  if (w < 1 || h < 1 || w > W || h > H) return false;
  if (w > view->GetWidth() || h > view->GetHeight()) return false;
  if (picture.GetBPP() != 24 || view->GetBPP() != 24) return false;
  // A bottom-up picture has a negative pitch, which the casts to size_t below would turn into a
  // huge row step.
  if (picture.GetPitch() <= 0 || view->GetPitch() <= 0) return false;
  // Both matrices are headers over the pictures' own pixels, so the result lands directly in the
  // view. The target header covers only w x h, with the view's full pitch as its step.
  cv::Mat source(H, W, CV_8UC3, const_cast<void*>(picture.GetBits()),
                 static_cast<size_t>(picture.GetPitch()));
  cv::Mat target(h, w, CV_8UC3, view->GetBits(), static_cast<size_t>(view->GetPitch()));
  return ShrinkByArea(source, target);
}

}  // namespace

CObjectContainer::CObjectContainer() = default;

CObjectContainer::~CObjectContainer() {
  // The window goes first, because destroying it sends messages that still use this object. The
  // bitmap must then leave the memory context before that context is deleted.
  DestroyWindow();
  ReleaseCanvasBitmap();
  if (m_memDC) DeleteDC(m_memDC);
}

// ------------------------------------------------------------------ window

bool CObjectContainer::RegisterCanvasClass() {
  HINSTANCE module = CanvasModule();
  WNDCLASSW existing{};
  // A class of the same name counts as ours only if the procedure matches too; otherwise
  // registration is tried below, and the old class is replaced if it is in the way.
  if (GetClassInfoW(module, kCanvasClass, &existing) && existing.hInstance == module &&
      existing.lpfnWndProc == CanvasProc)
    return true;
  // A superclass of the static control: its look and data, our procedure.
  WNDCLASSW wc{};
  // Starting from the static control's whole class record keeps its extra window bytes, which its
  // own procedure relies on when Default forwards messages to it.
  if (!GetClassInfoW(nullptr, L"Static", &wc)) return false;
  wc.lpfnWndProc = CanvasProc;
  wc.hInstance = module;
  wc.lpszClassName = kCanvasClass;
  // Without the global flag the class is found only together with this module's handle, so another
  // library's canvas class of the same name does not clash with it.
  wc.style &= ~CS_GLOBALCLASS;
  if (!RegisterClassW(&wc)) {
    // A class under this module's handle left by an earlier load of the library.
    if (GetLastError() != ERROR_CLASS_ALREADY_EXISTS || !UnregisterClassW(kCanvasClass, module) ||
        !RegisterClassW(&wc))
      return false;
  }
  g_canvasClass.registered = true;
  return true;
}

BOOL CObjectContainer::Create(HWND parent, const RECT& rect, UINT id, DWORD style) {
  if (m_hwnd) return FALSE;
  WNDCLASSW st{};
  if (!GetClassInfoW(nullptr, L"Static", &st) || !RegisterCanvasClass()) return FALSE;
  // This must be set before CreateWindowExW, which sends messages while it runs; Default would
  // otherwise pass them to DefWindowProcW instead of the static control.
  m_staticProc = st.lpfnWndProc;
  // The last argument carries this object to CanvasProc, which stores it with the window at
  // WM_NCCREATE. m_hwnd is set there too, so it is already valid in OnCreate, before this call
  // returns.
  HWND hwnd = CreateWindowExW(0, kCanvasClass, L"", style, rect.left, rect.top,
                              rect.right - rect.left, rect.bottom - rect.top, parent,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), CanvasModule(), this);
  return hwnd != nullptr;
}

void CObjectContainer::DestroyWindow() {
  if (m_hwnd && IsWindow(m_hwnd) && !::DestroyWindow(m_hwnd)) {
    // Only the window's own thread can destroy it; from another thread the
    // canvas at least lets go of it, so no later message reaches this object.
    SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
  }
  // After a successful destroy CanvasProc has already cleared the handle; this line covers the
  // refused destroy and a handle whose window no longer exists.
  m_hwnd = nullptr;
}

LRESULT CALLBACK CObjectContainer::CanvasProc(HWND hwnd, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  auto* self = reinterpret_cast<CObjectContainer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self && message == WM_NCCREATE && lParam) {
    self = static_cast<CObjectContainer*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    if (self) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      self->m_hwnd = hwnd;
    }
  }
  // Messages that arrive before WM_NCCREATE, or after the link has been cut, have no object and
  // get the system's default treatment.
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  LRESULT r = self->WindowProc(message, wParam, lParam);
  // WM_NCDESTROY is the last message a window gets. The link is cut only after WindowProc has
  // returned, since Default needs m_hwnd. This also means that no handler may delete the canvas
  // object: self is still used here.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->m_hwnd = nullptr;
  }
  return r;
}

LRESULT CObjectContainer::Default(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_hwnd) return 0;
  return m_staticProc ? CallWindowProcW(m_staticProc, m_hwnd, message, wParam, lParam)
                      : DefWindowProcW(m_hwnd, message, wParam, lParam);
}

LRESULT CObjectContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const UINT flags = static_cast<UINT>(wParam);
  // These macros keep the sign, so a captured mouse to the left of or above the client area gives
  // negative positions. The values mean something only for mouse messages.
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_MOUSEMOVE:
      OnMouseMove(flags, x, y);
      break;
    case WM_LBUTTONUP:
      OnLButtonUp(flags, x, y);
      break;
    case WM_LBUTTONDOWN:
      OnLButtonDown(flags, x, y);
      break;
    case WM_SIZE: {
      LRESULT r = Default(message, wParam, lParam);
      OnSize(static_cast<int>(LOWORD(lParam)), static_cast<int>(HIWORD(lParam)));
      return r;
    }
    // The static control's own painting is left out, as it would draw over the canvas; OnPaint
    // does the BeginPaint and EndPaint that the message requires.
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_CREATE:
      return OnCreate(reinterpret_cast<const CREATESTRUCTW*>(lParam));
    case kCanvasPullFrame:
      return OnPullFrame();
    // The parameters of this message and the next carry plain pointers, so the sender must keep
    // the objects alive until the message has been handled, as SendMessage does by waiting.
    case kCanvasDrawObjects:
      return DrawObjectsToImage(reinterpret_cast<w32::Image*>(lParam));
    case kCanvasFrameOrSubImage:
      return OnSetFrameOrSubImage(wParam, lParam);
    case WM_CHAR:
      break;
    // Unlike the other mouse messages, the wheel gives its position in screen coordinates.
    case WM_MOUSEWHEEL:
      OnMouseWheel(GET_KEYSTATE_WPARAM(wParam), GET_WHEEL_DELTA_WPARAM(wParam),
                   POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      break;
    case WM_LBUTTONDBLCLK:
      OnLButtonDblClk(flags, x, y);
      break;
    case WM_RBUTTONDOWN:
      if (!OnRButtonDown(flags, x, y)) return 0;  // without a crop box not even the default
      break;
    case WM_RBUTTONUP:
      OnRButtonUp(flags, x, y);
      break;
    case WM_DESTROY: {
      LRESULT r = Default(message, wParam, lParam);
      // m_selected points into one of the three objects without owning it, so it is cleared before
      // they are deleted.
      m_selected = nullptr;
      m_cropBox.reset();
      m_subImageBox.reset();
      m_waterMark.reset();
      return r;
    }
    default:
      break;
  }
  return Default(message, wParam, lParam);
}

int CObjectContainer::OnCreate(const CREATESTRUCTW* cs) {
  // A result of -1 makes window creation fail, so the static control's refusal is passed on before
  // any drawing resource is made.
  if (Default(WM_CREATE, 0, reinterpret_cast<LPARAM>(cs)) == -1) return -1;
  HDC windowDC = GetDC(m_hwnd);
  m_memDC = CreateCompatibleDC(windowDC);
  RECT client{};
  GetClientRect(m_hwnd, &client);
  // The bitmap is made for the window's context because a new memory context holds a one-pixel
  // monochrome bitmap, and a bitmap compatible with that would be monochrome too.
  m_canvasBitmap = CreateCompatibleBitmap(windowDC, std::max<int>(client.right, 1),
                                          std::max<int>(client.bottom, 1));
  m_oldBitmap = SelectObject(m_memDC, m_canvasBitmap);
  // The mode stays with the context and inverts what pens and brushes draw, so the background
  // brush value 0xF3 comes out as 0xFF - 0xF3 = 0x0C. Bitmap copies are not affected.
  SetROP2(m_memDC, R2_NOTCOPYPEN);
  ReleaseDC(m_hwnd, windowDC);
  return 0;
}

void CObjectContainer::ReleaseCanvasBitmap() {
  if (!m_canvasBitmap) return;
  // A bitmap cannot be deleted while it is selected into a context, so the context's original one
  // is put back first.
  if (m_memDC) SelectObject(m_memDC, m_oldBitmap);
  DeleteObject(m_canvasBitmap);
  m_canvasBitmap = nullptr;
}

// ------------------------------------------------------------- rendering

void CObjectContainer::CopyViewImageToCache(int width, int height) {
  if (m_viewImage.IsNull() || m_viewCache.IsNull()) return;
  ImageDC cache(m_viewCache);
  m_viewImage.BitBlt(cache, 0, 0, width, height, 0, 0, SRCCOPY);
}

// Draws the part v of the zoomed picture, given in view coordinates, at (dx, dy) of the view
// image. The cache is left alone, so callers copy to it once all their regions are drawn.
void CObjectContainer::RenderViewRegion(float z, const RECT& v, int dx, int dy) {
  if (!IsZoomLevel(z) || m_picture.IsNull() || m_viewImage.IsNull()) return;
  ImageDC view(m_viewImage);
  // A picture reduced by r at zoom z is the reduced one at z * r.
  z *= static_cast<float>(m_reduction);
  if (z <= 1) {
    SetStretchBltMode(view, HALFTONE);
    // Each edge is truncated by itself and the size is taken from the edges, so neighbouring
    // regions meet without a gap. With z = 0.75, view columns 10 to 20 take source columns 13 to
    // 26, and a region starting at 20 begins at source column 26.
    const int sx = static_cast<int>(v.left / z), sy = static_cast<int>(v.top / z);
    const int sw = static_cast<int>(v.right / z) - sx, sh = static_cast<int>(v.bottom / z) - sy;
    m_picture.StretchBlt(view, dx, dy, Width(v), Height(v), sx, sy, sw, sh, SRCCOPY);
  } else {
    // Whole source pixels, each a (int)z-wide block aligned to the view.
    SetStretchBltMode(view, COLORONCOLOR);
    // The start is truncated and the end rounded up so that partly visible source pixels are drawn
    // whole. With z = 4 and columns 10 to 30, x0 = 2, x1 = 8 and ox = -2: six blocks of 4 cover -2
    // to 22, enough for the 20 columns wanted.
    const int x0 = static_cast<int>(v.left / z), y0 = static_cast<int>(v.top / z);
    const int ox = -RoundHalfAway(z * (v.left / z - x0)), oy = -RoundHalfAway(z * (v.top / z - y0));
    const int x1 = static_cast<int>(std::ceil(v.right / z));
    const int y1 = static_cast<int>(std::ceil(v.bottom / z));
    const int n = x1 - x0, m = y1 - y0, block = static_cast<int>(z);
    m_picture.StretchBlt(view, dx + ox, dy + oy, block * n, block * m, x0, y0, n, m, SRCCOPY);
  }
}

void CObjectContainer::RenderViewWindow(float z, const RECT& v) {
  if (!IsZoomLevel(z)) return;
  RenderViewRegion(z, v, 0, 0);
  CopyViewImageToCache(Width(v), Height(v));
}

void CObjectContainer::StretchToCanvas(float z) {
  // A canvas without a client area (a hidden 0 x 0 preview) shows nothing;
  // the next size change draws the picture it keeps.
  if (m_picture.IsNull() || m_viewImage.IsNull() || IsRectEmpty(&m_clientRect)) return;
  // The view size comes from the full frame size, not from m_picture, so a reduced copy fills the
  // same area as the whole frame would.
  const int W = m_width, H = m_height;
  const int w = static_cast<int>(W * z), h = static_cast<int>(z * H);
  if (ShrinkToView(m_picture, w, h, &m_viewImage)) {
    CopyViewImageToCache(w, h);
    return;
  }
  {
    ImageDC view(m_viewImage);
    SetStretchBltMode(view, z * m_reduction <= 1 ? HALFTONE : COLORONCOLOR);
    // This is the way for enlargements and whatever else ShrinkToView refuses. With a constant
    // alpha of 255 the blend is a plain opaque stretch.
    m_picture.AlphaBlend(view, 0, 0, w, h, 0, 0, m_picture.GetWidth(), m_picture.GetHeight(), 255,
                         AC_SRC_OVER);
  }
  CopyViewImageToCache(w, h);
}

void CObjectContainer::Redraw() {
  // RenderViewWindow draws nothing at a zoom that IsZoomLevel refuses, so the fitted view, whose
  // scale follows from the window size, goes through StretchToCanvas.
  if (m_fitMode)
    StretchToCanvas(m_zoom);
  else
    RenderViewWindow(m_zoom, m_viewWindow);
}

// Callers pass a client point (ax, ay) and the picture point (px, py) that belongs under it. The
// frame size, zoom and client rectangle are read from the members, so they must be up to date
// before the call.
void CObjectContainer::Layout(int ax, int ay, int px, int py) {
  ViewLayout l = LayoutView(m_width, m_height, m_zoom, ax, ay, px, py, m_clientRect);
  m_viewWindow = l.viewWindow;
  m_destination = l.destination;
}

void CObjectContainer::SetImage(const cv::Mat& frame) { SetImage(frame, frame.cols, frame.rows); }

void CObjectContainer::SetImage(const cv::Mat& frame, int width, int height) {
  if (frame.empty()) return;
  // Each pixel of the copy covers r x r pixels of the frame, the last
  // column and row perhaps fewer.
  int reduction = 1;
  // Tries reductions 1, 2, 4 and 8, rounding up. A 4001 x 3000 frame given as 2001 x 1500 fails at
  // 1 and matches at 2, since (4001 + 1) / 2 = 2001. With no match the loop ends at 16 and the
  // frame is ignored.
  while (reduction <= 8 && ((width + reduction - 1) / reduction != frame.cols ||
                            (height + reduction - 1) / reduction != frame.rows))
    reduction *= 2;
  if (reduction > 8) return;
  cv::Mat m = AsBgr(frame);
  if (m.depth() != CV_8U) return;
  // The bitmap is reused while the size stays the same, so a steady stream of frames allocates
  // nothing here. The negative height makes it top-down, as ShrinkToView requires.
  if (m_picture.IsNull() || m_picture.GetWidth() != m.cols || m_picture.GetHeight() != m.rows ||
      m_picture.GetBPP() != 24) {
    if (!m_picture.Create(m.cols, -m.rows, 24)) return;
  }
  // A frame of another size is fitted anew; the same frame reduced more
  // or less keeps the view.
  if (width != m_width || height != m_height) m_zoom = -1.0f;
  m_width = width;
  m_height = height;
  m_reduction = reduction;
  CopyRows(m, &m_picture);
  if (m_zoom < 0) {
    m_fitScale = m_zoom = FitScale(width, height, m_clientRect);
    m_fitMode = true;
    Layout((m_clientRect.left + m_clientRect.right) / 2, (m_clientRect.top + m_clientRect.bottom) / 2,
           width / 2, height / 2);
    StretchToCanvas(m_zoom);
    Invalidate(&m_clientRect, true);
  } else {
    // The same frame size keeps zoom, scroll position and fit mode; only the pixels are drawn
    // again.
    Redraw();
  }
  Invalidate(&m_clientRect, false);
}

void CObjectContainer::OnSize(int cx, int cy) {
  {
    HDC windowDC = GetDC(m_hwnd);
    // Releasing first puts the context's original bitmap back, so the SelectObject below returns
    // that original again and m_oldBitmap never refers to a deleted canvas bitmap.
    ReleaseCanvasBitmap();
    m_canvasBitmap = CreateCompatibleBitmap(windowDC, cx, cy);
    if (m_memDC) m_oldBitmap = SelectObject(m_memDC, m_canvasBitmap);
    ReleaseDC(m_hwnd, windowDC);
  }
  m_clientRect = RECT{0, 0, cx, cy};
  m_canvasWidth = cx;
  m_canvasHeight = cy;
  // A bitmap cannot have a zero side, so a canvas without area still gets 1 x 1 images.
  m_viewImage.Create(std::max(cx, 1), -std::max(cy, 1), 24);
  m_viewCache.Create(std::max(cx, 1), -std::max(cy, 1), 24);
  if (m_picture.IsNull()) return;
  const int W = m_width, H = m_height;
  if (m_fitMode) {
    m_fitScale = m_zoom = FitScale(W, H, m_clientRect);
    Layout(cx / 2, cy / 2, W / 2, H / 2);
    StretchToCanvas(m_zoom);
    return;
  }
  // A zoom chosen by the user survives resizing, but the fit scale must follow the window because
  // zooming out stops there.
  m_fitScale = FitScale(W, H, m_clientRect);
  const int sw = static_cast<int>(W * m_zoom), sh = static_cast<int>(H * m_zoom);
  // A picture narrower than the canvas is centred: 500 zoomed pixels in a canvas of 800 go from
  // 150 to 650. A wider one fills the full width. The height is handled alike.
  if (sw < cx) {
    m_destination.left = (cx - sw) / 2;
    m_destination.right = m_destination.left + sw;
  } else {
    m_destination.left = 0;
    m_destination.right = cx;
  }
  if (sh < cy) {
    m_destination.top = (cy - sh) / 2;
    m_destination.bottom = m_destination.top + sh;
  } else {
    m_destination.top = 0;
    m_destination.bottom = cy;
  }
  // The top left of the visible part is kept and its size matched to the destination; a larger
  // window could then reach past the picture, which is why the clamp follows.
  m_viewWindow.right = m_viewWindow.left + Width(m_destination);
  m_viewWindow.bottom = m_viewWindow.top + Height(m_destination);
  ClampViewWindow(&m_viewWindow, W, H, m_zoom);
  RenderViewWindow(m_zoom, m_viewWindow);
}

void CObjectContainer::OnPaint() {
  PAINTSTRUCT ps;
  // BeginPaint also marks the window as painted, so it has to run even without a memory context,
  // or Windows would keep sending WM_PAINT.
  HDC dc = BeginPaint(m_hwnd, &ps);
  if (m_memDC) {
    {
      // Under R2_NOTCOPYPEN the 0xF3F3F3 brush shows near black and the
      // black pen as a white border line.
      ScopedSelect brush(m_memDC, CreateSolidBrush(0xF3F3F3));
      ScopedSelect pen(m_memDC, CreatePen(PS_SOLID, 1, 0x000000));
      Rectangle(m_memDC, 0, 0, m_canvasWidth, m_canvasHeight);
    }
    if (!m_picture.IsNull() && !m_viewImage.IsNull()) {
      const int dw = Width(m_destination), dh = Height(m_destination);
      {
        ImageDC view(m_viewImage);
        // Copying the plain picture back wipes the objects drawn by the previous paint, so they
        // can move without the picture being scaled again.
        m_viewCache.BitBlt(view, 0, 0, dw, dh, 0, 0, SRCCOPY);
      }
      const RECT& v = m_viewWindow;
      // Later objects cover earlier ones, so the crop box ends up on top. The view image's top
      // left stands for view point (v.left, v.top), whatever the scroll position.
      if (m_subImageBox) m_subImageBox->DrawToImage(m_viewImage, v.left, v.top, v.right, v.bottom, m_zoom);
      if (m_waterMark) m_waterMark->DrawToImage(m_viewImage, v.left, v.top, v.right, v.bottom, m_zoom);
      if (m_cropBox) m_cropBox->DrawToImage(m_viewImage, v.left, v.top, v.right, v.bottom, m_zoom);
      m_viewImage.BitBlt(m_memDC, m_destination.left, m_destination.top, dw, dh, 0, 0, SRCCOPY);
      // The overlay is stretched over the finished view, objects included, and combined by its
      // raster operation in the memory context; m_viewImage does not receive it.
      if (!m_overlay.IsNull())
        m_overlay.StretchBlt(m_memDC, m_destination.left, m_destination.top, dw, dh, 0, 0,
                             m_overlay.GetWidth(), m_overlay.GetHeight(), m_overlayRop);
    }
    // The screen is touched once, with the complete picture, so the stages above do not flicker.
    BitBlt(dc, 0, 0, m_canvasWidth, m_canvasHeight, m_memDC, 0, 0, SRCCOPY);
  }
  EndPaint(m_hwnd, &ps);
}

// ----------------------------------------------------------------- mouse

POINT CObjectContainer::ToView(int x, int y) const {
  // With the destination at 0 and the view window starting at 300, client x = 200 becomes 500. For
  // a centred picture with the destination at 150 and the window at 0, it becomes 50.
  return POINT{x - m_destination.left + m_viewWindow.left, y - m_destination.top + m_viewWindow.top};
}

void CObjectContainer::DeselectAllBut(CDrawObject* keep) {
  for (CDrawObject* o : {static_cast<CDrawObject*>(m_subImageBox.get()),
                         static_cast<CDrawObject*>(m_waterMark.get()),
                         static_cast<CDrawObject*>(m_cropBox.get())})
    if (o && o != keep) o->SetSelected(false);
}

void CObjectContainer::OnLButtonDown(UINT flags, int x, int y) {
  m_lastMouseX = x;
  m_lastMouseY = y;
  m_panning = true;
  const POINT s = ToView(x, y);
  const bool inClient = InRect(m_clientRect, x, y);
  for (CDrawObject* o : {static_cast<CDrawObject*>(m_subImageBox.get()),
                         static_cast<CDrawObject*>(m_waterMark.get()),
                         static_cast<CDrawObject*>(m_cropBox.get())}) {
    if (!o || !inClient) continue;
    // The first object to accept the press gets it. The loop stops there, so DeselectAllBut also
    // has to clear the objects that were not asked yet.
    if (o->OnLButtonDown(flags, s.x, s.y, m_zoom)) {
      DeselectAllBut(o);
      m_selected = o;
      break;
    }
    o->SetSelected(false);
    Invalidate(&m_destination, false);
  }
  // Capture keeps moves and the button release coming when the mouse leaves the window. Wheel
  // messages go to the window with the focus, which is therefore taken only while zooming is on.
  SetCapture(m_hwnd);
  if (m_zoomEnabled) SetFocus(m_hwnd);
}

void CObjectContainer::OnMouseMove(UINT flags, int x, int y) {
  const POINT s = ToView(x, y);
  if (m_selected) m_selected->OnMouseMove(flags, s.x, s.y, m_zoom);
  // The object has already handled the move, so it is tested where it is now. While the mouse is
  // on it, the view does not pan.
  if (!(m_selected && m_selected->HitTest(s.x, s.y, m_zoom))) {
    SendMessageW(m_hwnd, STM_SETIMAGE, IMAGE_CURSOR,
                 reinterpret_cast<LPARAM>(LoadCursorW(nullptr, IDC_ARROW)));
    if (m_panning && !m_fitMode) {
      const RECT old = m_viewWindow;
      // The window moves against the mouse so that the picture follows it: a drag 10 pixels to the
      // right lowers left and right by 10.
      m_viewWindow.left += m_lastMouseX - x;
      m_viewWindow.right += m_lastMouseX - x;
      m_viewWindow.top += m_lastMouseY - y;
      m_viewWindow.bottom += m_lastMouseY - y;
      if (!m_picture.IsNull())
        ClampViewWindow(&m_viewWindow, m_width, m_height, m_zoom);
      // When the clamp undoes the whole move, as at the picture's border, nothing is redrawn.
      if (memcmp(&old, &m_viewWindow, sizeof(RECT)) != 0) {
        PanView(old);
        Invalidate(&m_destination, false);
      }
    }
  }
  // Kept on every move, not just while dragging, because OnMouseWheel takes its anchor from here.
  m_lastMouseX = x;
  m_lastMouseY = y;
}

void CObjectContainer::PanView(const RECT& old) {
  if (!IsZoomLevel(m_zoom) || m_picture.IsNull() || m_viewImage.IsNull()) return;
  const int a = old.left, b = old.top, c = old.right, d = old.bottom;
  // The distance the old contents travel in the view image: from left 300 to 290, e = 10 and they
  // shift right by 10.
  const int e = old.left - m_viewWindow.left, f = old.top - m_viewWindow.top;
  {
    ImageDC view(m_viewImage);
    m_viewCache.BitBlt(view, e, f, m_viewCache.GetWidth(), m_viewCache.GetHeight(), 0, 0, SRCCOPY);
  }
  // Only the strips that the shift uncovers are drawn from the picture. With e = 10 and old left
  // 300 that is view columns 290 to 300, placed at column 0; with e = -10 in a view 500 wide it is
  // the last ten columns, placed at 490. On a diagonal move the corner belongs to both strips and
  // is drawn twice.
  if (e > 0) RenderViewRegion(m_zoom, RECT{a - e, b - f, a, d - f}, 0, 0);
  if (e < 0) RenderViewRegion(m_zoom, RECT{c, b - f, c - e, d - f}, c - a + e, 0);
  if (f > 0) RenderViewRegion(m_zoom, RECT{a - e, b - f, c - e, b}, 0, 0);
  if (f < 0) RenderViewRegion(m_zoom, RECT{a - e, d, c - e, d - f}, 0, d - b + f);
  // The cache must match the new position, as the next pan shifts it again and OnPaint copies from
  // it.
  CopyViewImageToCache(m_viewImage.GetWidth(), m_viewImage.GetHeight());
}

void CObjectContainer::OnLButtonUp(UINT flags, int x, int y) {
  m_panning = false;
  if (m_selected) {
    const POINT s = ToView(x, y);
    m_selected->OnLButtonUp(flags, s.x, s.y, m_zoom);
    Invalidate(&m_destination, false);
  }
  ReleaseCapture();
}

void CObjectContainer::OnRButtonUp(UINT flags, int x, int y) {
  if (m_selected) {
    const POINT s = ToView(x, y);
    // The right button drags out a crop box through the same object calls as the left one, so its
    // release ends the drag with OnLButtonUp.
    m_selected->OnLButtonUp(flags, s.x, s.y, m_zoom);
    Invalidate(&m_destination, false);
  }
  ReleaseCapture();
}

bool CObjectContainer::OnRButtonDown(UINT flags, int x, int y) {
  if (!m_cropBox) return false;
  // A right press drops the existing crop box and starts a new one at the mouse. NewCropRectangle
  // also makes it the selected object, so the moves that follow reach it.
  NewCropRectangle();
  m_lastMouseX = x;
  m_lastMouseY = y;
  const POINT s = ToView(x, y);
  m_cropBox->OnLButtonDown(flags, s.x, s.y, m_zoom);
  SetCapture(m_hwnd);
  SetFocus(m_hwnd);
  return true;
}

void CObjectContainer::OnLButtonDblClk(UINT, int, int) {
  if (m_cropBox) m_cropBox->SetSelected(false);
  // Posted, not sent, so the parent acts on it after this handler has returned.
  PostMessageW(GetParent(m_hwnd), kCanvasDoubleClick, 0, 0);
}

// ------------------------------------------------------------------ zoom

POINT CObjectContainer::PictureCentreUnderView() const {
  // Depends on the zoom the view window was laid out with, so callers take it before changing
  // m_zoom. A window from 300 to 800 at zoom 0.5 has its centre at 550, which is picture column
  // 1100.
  return POINT{RoundHalfAway(((m_viewWindow.left + m_viewWindow.right) / 2) / m_zoom),
               RoundHalfAway(((m_viewWindow.top + m_viewWindow.bottom) / 2) / m_zoom)};
}

void CObjectContainer::ZoomStep(bool in) {
  if (m_picture.IsNull()) return;
  const POINT anchor = PictureCentreUnderView();
  if (in) {
    if (m_zoom >= kMaxZoom) return;
    m_zoom = ZoomInStep(m_zoom);
  } else {
    // There is no step out from the fitted view, nor from the smallest zoom unless the fit scale
    // is larger and the step would end there.
    if (m_fitMode || (m_zoom <= kMinZoom && m_fitScale <= m_zoom)) return;
    m_zoom = ZoomOutStep(m_zoom);
  }
  // Zooming out ends at the fitted view: if the fit scale is 0.3 and a step gave 0.25, the zoom
  // becomes 0.3 and fit mode is switched on.
  if (m_fitScale > m_zoom) {
    m_zoom = m_fitScale;
    m_fitMode = true;
  } else {
    m_fitMode = false;
  }
  Layout((m_clientRect.left + m_clientRect.right) / 2, (m_clientRect.top + m_clientRect.bottom) / 2,
         anchor.x, anchor.y);
  Redraw();
  Invalidate(&m_clientRect, true);
  for (CDrawObject* o : {static_cast<CDrawObject*>(m_cropBox.get()),
                         static_cast<CDrawObject*>(m_subImageBox.get()),
                         static_cast<CDrawObject*>(m_waterMark.get())})
    if (o) o->OnZoomChanged(m_zoom);
}

void CObjectContainer::ZoomIn() { ZoomStep(true); }

void CObjectContainer::ZoomOut() { ZoomStep(false); }

void CObjectContainer::OnMouseWheel(UINT, short delta, POINT screen) {
  if (!m_zoomEnabled || m_picture.IsNull()) return;
  RECT client = m_clientRect;
  POINT topLeft{0, 0};
  ClientToScreen(m_hwnd, &topLeft);
  OffsetRect(&client, topLeft.x, topLeft.y);
  // Both the wheel's position and the last mouse position seen must lie on the canvas, since the
  // second one serves as the anchor.
  if (!InRect(client, screen.x, screen.y) || !InRect(m_clientRect, m_lastMouseX, m_lastMouseY))
    return;
  const int W = m_width, H = m_height;
  int ax, ay, px, py;
  if (InRect(m_destination, m_lastMouseX, m_lastMouseY)) {
    ax = m_lastMouseX;
    ay = m_lastMouseY;
    // Worked out with the old zoom, so that Layout can put the same picture point under the mouse
    // at the new one. With the window starting at 300, the destination at 0, the mouse at 200 and
    // zoom 0.5, it is picture column 1000.
    px = RoundHalfAway((m_lastMouseX - m_destination.left + m_viewWindow.left) / m_zoom);
    py = RoundHalfAway((m_lastMouseY - m_destination.top + m_viewWindow.top) / m_zoom);
  } else {
    ax = (m_clientRect.left + m_clientRect.right) / 2;
    ay = (m_clientRect.top + m_clientRect.bottom) / 2;
    px = W / 2;
    py = H / 2;
  }
  bool stepped = false;
  if (delta > 0 && m_zoom < kMaxZoom) {
    m_zoom = ZoomInStep(m_zoom);
    stepped = true;
  } else if (delta < 0 && !m_fitMode && !(m_zoom <= kMinZoom && m_fitScale <= m_zoom)) {
    m_zoom = ZoomOutStep(m_zoom);
    stepped = true;
  }
  if (stepped) {
    if (m_fitScale > m_zoom) {
      m_zoom = m_fitScale;
      m_fitMode = true;
    } else {
      m_fitMode = false;
    }
  }
  Layout(ax, ay, px, py);
  Redraw();
  Invalidate(&m_clientRect, true);
}

void CObjectContainer::ZoomToFit() {
  if (m_picture.IsNull()) return;
  m_zoom = m_fitScale;
  m_fitMode = true;
  Layout((m_clientRect.left + m_clientRect.right) / 2, (m_clientRect.top + m_clientRect.bottom) / 2,
         m_width / 2, m_height / 2);
  StretchToCanvas(m_zoom);
  Invalidate(&m_clientRect, false);
  for (CDrawObject* o : {static_cast<CDrawObject*>(m_cropBox.get()),
                         static_cast<CDrawObject*>(m_subImageBox.get()),
                         static_cast<CDrawObject*>(m_waterMark.get())})
    if (o) o->OnZoomChanged(m_zoom);
}

void CObjectContainer::EnableZoom(bool enable) {
  m_zoomEnabled = enable;
  // Switching zoom off also returns to the fitted view, so the canvas is not left at a
  // magnification the wheel can no longer change.
  if (!enable) ZoomToFit();
}

// -------------------------------------------------------------- rotation

namespace {

// Turns a 24-bit picture: clockwise (x, y) -> (H - 1 - y, x),
// counter-clockwise (x, y) -> (y, W - 1 - x), half (x, y) ->
// (W - 1 - x, H - 1 - y).
bool TurnPicture(w32::Image* picture, int rotateCode) {
  const int W = picture->GetWidth(), H = picture->GetHeight();
  w32::Image topDown;
  const w32::Image* from = picture;
  // The matrix below needs rows in increasing memory order, so a bottom-up picture is first copied
  // into a top-down one.
  if (!picture->IsTopDown()) {
    if (!topDown.Create(W, -H, 24)) return false;
    for (int y = 0; y < H; ++y)
      memcpy(topDown.GetPixelAddress(0, y), picture->GetPixelAddress(0, y), static_cast<size_t>(W) * 3);
    from = &topDown;
  }
  cv::Mat src(H, W, CV_8UC3, const_cast<void*>(from->GetBits()), static_cast<size_t>(from->GetPitch()));
  cv::Mat dst;
  cv::rotate(src, dst, rotateCode);
  // The result is built in a picture of its own and moved over at the end, so a failed allocation
  // leaves the old picture untouched.
  w32::Image turned;
  if (!turned.Create(dst.cols, -dst.rows, 24)) return false;
  CopyRows(dst, &turned);
  *picture = std::move(turned);
  return true;
}

}  // namespace

bool CObjectContainer::Rotate(int degrees) {
  // The total is kept even without a picture: 270 followed by 180 gives 450 % 360 = 90.
  m_rotation = (m_rotation + degrees) % 360;
  if (m_picture.IsNull()) return true;
  const int W = m_width, H = m_height;
  // Centre, crop points and anchor all refer to the picture before the turn, so they are computed
  // before the sides are swapped below.
  const POINT c = PictureCentreUnderView();
  POINT anchor{};
  int code;
  if (degrees == 90) {
    if (m_cropBox) m_cropBox->RotatePoints90(0, 0, W, H);
    // The same mapping TurnPicture applies to pixels, so the spot in the middle of the view stays
    // there. In a 1000 x 600 picture, (100, 50) goes to (549, 100).
    anchor = POINT{H - 1 - c.y, c.x};
    code = cv::ROTATE_90_CLOCKWISE;
  } else if (degrees == 270) {
    if (m_cropBox) m_cropBox->RotatePoints270(0, 0, W, H);
    anchor = POINT{c.y, W - 1 - c.x};
    code = cv::ROTATE_90_COUNTERCLOCKWISE;
  } else {
    if (m_cropBox) m_cropBox->RotatePoints180(0, 0, W, H);
    anchor = POINT{W - 1 - c.x, H - 1 - c.y};
    code = cv::ROTATE_180;
  }
  if (!TurnPicture(&m_picture, code)) return true;
  // Quarter turns exchange the sides of the full frame size, and the fit scale has to be computed
  // from the new ones.
  if (degrees != 180) std::swap(m_width, m_height);
  m_fitScale = FitScale(m_width, m_height, m_clientRect);
  if (m_fitMode) m_zoom = m_fitScale;
  // The view images are redrawn by the next frame or resize.
  Layout((m_clientRect.left + m_clientRect.right) / 2, (m_clientRect.top + m_clientRect.bottom) / 2,
         anchor.x, anchor.y);
  return true;
}

bool CObjectContainer::Rotate90() { return Rotate(90); }

bool CObjectContainer::Rotate270() { return Rotate(270); }

bool CObjectContainer::Rotate180() { return Rotate(180); }

// --------------------------------------------------------------- overlay

bool CObjectContainer::SetOverlayImage(DWORD rop, const cv::Mat& overlay) {
  if (overlay.empty()) {
    m_overlay.Destroy();
    return true;
  }
  m_overlay.Destroy();
  cv::Mat m = AsBgr(overlay);
  // An overlay that cannot be used leaves the canvas with none, since the old one is already gone;
  // the result is true either way.
  if (m.depth() != CV_8U || !m_overlay.Create(m.cols, -m.rows, 24)) return true;
  CopyRows(m, &m_overlay);
  m_overlayRop = rop;
  return true;
}

// --------------------------------------------------------------- objects

void CObjectContainer::ForgetSelection(CDrawObject* object) {
  // Must run before an object is deleted, or the next mouse message would go through a dangling
  // pointer.
  if (m_selected == object) m_selected = nullptr;
}

void CObjectContainer::NewCropRectangle() {
  ForgetSelection(m_cropBox.get());
  m_cropBox = std::make_unique<CTrackRectangle>();
  m_cropBox->SetOwner(this);
  m_selected = m_cropBox.get();
}

bool CObjectContainer::SetCropRectangle(const CropRectRecord& r) {
  // A new object is made each time, so nothing of the previous crop box carries over, and it
  // becomes the target of mouse moves at once.
  NewCropRectangle();
  m_cropBox->SetRect(r.left, r.top, r.right, r.bottom, r.keepAspect != 0);
  return true;
}

void CObjectContainer::RemoveCropRectangle() {
  ForgetSelection(m_cropBox.get());
  m_cropBox.reset();
}

bool CObjectContainer::AddSubImageBox(int left, int top, int right, int bottom) {
  // An existing box is kept and only given the new rectangle, so m_selected stays valid if it
  // points to it.
  if (!m_subImageBox) {
    m_subImageBox = std::make_unique<CSubImageBox>();
    m_subImageBox->SetOwner(this);
  }
  m_subImageBox->SetRect(left, top, right, bottom, false);
  return true;
}

void CObjectContainer::RemoveSubImageBox() {
  ForgetSelection(m_subImageBox.get());
  m_subImageBox.reset();
}

void CObjectContainer::SetSubImage(const uint8_t* pixels, int width, int height) {
  if (m_subImageBox) m_subImageBox->SetImage(pixels, width, height);
}

bool CObjectContainer::SetWaterMark(WaterMarkInfo info) {
  if (!m_waterMark) {
    m_waterMark = std::make_unique<CWaterMarkObject>();
    m_waterMark->SetOwner(this);
  }
  m_waterMark->Set(info);
  return true;
}

void CObjectContainer::RemoveWaterMark() {
  ForgetSelection(m_waterMark.get());
  m_waterMark.reset();
}

bool CObjectContainer::GetObjectInfo(int kind, void* out) {
  // The caller's buffer must fit the kind: a RECT for 0 and 1, a WaterMarkInfo for 2. On false
  // nothing is written to it.
  if (!out) return false;
  switch (kind) {
    case 0:
      if (!m_cropBox) return false;
      *static_cast<RECT*>(out) = m_cropBox->GetBoundingRect();
      return true;
    case 1:
      if (!m_subImageBox) return false;
      *static_cast<RECT*>(out) = m_subImageBox->GetBoundingRect();
      return true;
    case 2:
      if (!m_waterMark) return false;
      *static_cast<WaterMarkInfo*>(out) = m_waterMark->GetInfo();
      return true;
    default:
      return false;
  }
}

// Puts the sub-image and watermark into a full-size frame, not the view; the crop box is left out.
// Returns 1 when there is no frame to draw into, otherwise 0.
LRESULT CObjectContainer::DrawObjectsToImage(w32::Image* frame) {
  if (!frame || frame->IsNull()) return 1;
  if (m_subImageBox) m_subImageBox->DrawToFrame(*frame);
  if (m_waterMark) {
    // The watermark is drawn as not selected, at zoom 1 with the whole frame as its view window,
    // and then gets its earlier state back.
    bool was = m_waterMark->SetSelected(false);
    m_waterMark->DrawToImage(*frame, 0, 0, frame->GetWidth(), frame->GetHeight(), 1.0f);
    m_waterMark->SetSelected(was);
  }
  return 0;
}

void CObjectContainer::InvalidateImageRect(const RECT& viewRect) {
  RECT r = viewRect;
  // The reverse of ToView: with the view window starting at 300 and the destination at 0, view
  // column 500 is client column 200.
  OffsetRect(&r, -m_viewWindow.left, -m_viewWindow.top);
  OffsetRect(&r, m_destination.left, m_destination.top);
  Invalidate(&r, false);
}

// Without a window there is nothing to repaint (InvalidateRect with no
// window would mean every window).
void CObjectContainer::Invalidate(const RECT* rect, bool erase) {
  if (m_hwnd) InvalidateRect(m_hwnd, rect, erase ? TRUE : FALSE);
}

bool CObjectContainer::PictureSize(int* width, int* height) const {
  // The size reported is that of the full frame, even when the copy held is reduced; without a
  // picture the outputs are left untouched.
  if (m_picture.IsNull()) return false;
  *width = m_width;
  *height = m_height;
  return true;
}

int CObjectContainer::ReductionAllowed() const {
  // A preview of no size shows nothing: it is kept for capture (the
  // session hides its own window), whose frames are better decoded whole
  // ahead of it than while it waits.
  if (IsRectEmpty(&m_clientRect) || m_picture.IsNull() || m_zoom <= 0) return 1;
  // Finds the largest of 1, 2, 4 and 8 that the view does not have to enlarge again. At zoom 0.2
  // the products 0.4 and 0.8 pass and 1.6 does not, so the result is 4.
  int reduction = 1;
  while (reduction < 8 && m_zoom * static_cast<float>(2 * reduction) <= 1.0f) reduction *= 2;
  return reduction;
}

LRESULT CObjectContainer::OnPullFrame() {
  if (!m_frameProvider) return 1;
  cv::Mat frame;
  // A provider without a new frame leaves the current picture in place and still counts as
  // success; 1 is returned only when no provider is attached.
  if (m_frameProvider->PullFrame(frame)) SetImage(frame);
  return 0;
}

LRESULT CObjectContainer::OnSetFrameOrSubImage(WPARAM wParam, LPARAM lParam) {
  if (!wParam) return 1;
  // lParam decides what wParam points to: zero means a cv::Mat frame, anything else means raw
  // sub-image pixels with the width in the low word and the height in the high word, so neither
  // can exceed 65535. Pixels that arrive without a sub-image box are dropped.
  if (lParam == 0) {
    SetImage(*reinterpret_cast<const cv::Mat*>(wParam));
  } else if (m_subImageBox) {
    m_subImageBox->SetImage(reinterpret_cast<const uint8_t*>(wParam), LOWORD(lParam),
                            HIWORD(lParam));
  }
  return 0;
}

}  // namespace mvcam
