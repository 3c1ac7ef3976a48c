/*
 * Runs the camera control: script calls arrive in CallMethod, which passes them to the kav
 * library, while a preview thread started by StartPlay2 keeps fetching frames and painting them
 * into the control's window. The frame, its size and the paintable flag are shared between that
 * thread and the window's message handler, and frameLock_ guards them. StopPlay ends the thread
 * before it closes the device, and both the destructor and WM_DESTROY rely on it. Page paths are
 * confined before they reach the library.
 */
#include "gpy_camera.h"

#include "dispatch_table.h"
#include "gpy_ids.h"

#include <kav.h>
#include <page_paths.h>

#include <w32/gdi.h>
#include <w32/text.h>
#include <w32/unicode.h>
#include <w32/user.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace kavctrl {
namespace {

// Posted by Repaint and handled in OnMessage.
constexpr UINT kRepaintMessage = 0x0400;
constexpr size_t kDefaultFrameBytes = 640 * 480;  // when the library knows no size yet
// Matches the four imgpath arguments of saveToPdf.
constexpr size_t kPdfSlots = 4;

w32::ControlClass MakeClass() {
  w32::ControlClass c;
  c.clsid = CLSID_GpyCamera;
  c.progId = kProgId;
  c.typeName = kTypeName;
  c.typeLib = LIBID_kavCtrlLib;
  c.typeLibHelp = kTypeLibName;
  c.miscStatus = kMiscStatus;
  c.windowClass = L"GpyCamera";
  c.methods = &GpyMethods();
  c.events = &GpyEvents();
  return c;
}

// Takes the length from the BSTR itself, so a null character inside the text does not cut it. A
// null BSTR counts as empty text.
std::wstring Text(const VARIANT& v) {
  return v.bstrVal ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : std::wstring();
}

// A null result means the caller wants no answer, so no string is allocated that nobody would
// free.
void SetText(VARIANT* result, const std::wstring& text) {
  if (!result) return;
  result->vt = VT_BSTR;
  result->bstrVal = SysAllocString(text.c_str());
}

// A page's path confined to the emulated drives, in the UTF-8 form the
// library takes; false when refused.
bool LibraryPath(const std::wstring& pagePath, std::string* out) {
  std::wstring clean;
  if (!velmora::ConfinePagePath(pagePath, &clean, false)) return false;
  *out = w32::WideToUtf8(clean);
  return true;
}

}  // namespace

w32::ModuleLife& ModuleLife() {
  static w32::ModuleLife life;
  return life;
}

const w32::ControlClass& GpyCamera::Class() {
  static const w32::ControlClass cls = MakeClass();
  return cls;
}

GpyCamera::GpyCamera() : ActiveControl(Class(), ModuleLife()) {}

// The preview thread uses this object, and destroying a std::thread that is still joinable ends
// the process, so it has to be joined first.
GpyCamera::~GpyCamera() { StopPlay(); }

// Locked because the preview thread resizes the buffer on each pass.
size_t GpyCamera::FrameBufferSize() {
  std::lock_guard<std::mutex> lock(frameLock_);
  return frame_.size();
}

// Fits the width first and falls back to the height when the picture would be too tall, then
// centres it. A 1600x1200 frame in an 800x500 client gives height 600, which exceeds 500, so
// height becomes 500, width 666 and x 67. The products are taken in 64 bits to avoid overflow, and
// a zero frame width yields height 0 instead of a division by zero.
GpyCamera::Placement GpyCamera::Fit(int frameWidth, int frameHeight, int clientWidth, int clientHeight) {
  Placement p{0, 0, clientWidth, 0, HALFTONE};
  p.height = frameWidth > 0 ? static_cast<int>(static_cast<long long>(frameHeight) * clientWidth / frameWidth) : 0;
  if (p.height > clientHeight) {
    p.height = clientHeight;
    p.width = frameHeight > 0 ? static_cast<int>(static_cast<long long>(frameWidth) * clientHeight / frameHeight) : 0;
    p.x = (clientWidth - p.width) / 2;
  } else {
    p.y = (clientHeight - p.height) / 2;
  }
  // Chosen only when the picture grows in both directions; other cases keep HALFTONE.
  if (frameWidth < p.width && frameHeight < p.height) p.stretchMode = COLORONCOLOR;
  return p;
}

// Reads each argument through the union member that matches its type in GpyMethods, without
// checking vt here.
HRESULT GpyCamera::CallMethod(const w32::DispatchEntry& entry, VARIANT* args, VARIANT* result) {
  const int device = device_;
  switch (entry.id) {
    case 1: {
      const char* version = kavSDKVersion();
      SetText(result, version ? w32::MultiByteToWide(version, CP_ACP) : std::wstring());
      return S_OK;
    }
    case 2:
      return StartPlay2(args[0].lVal, args[1].lVal);
    case 3:
      StopPlay();
      return S_OK;
    case 4:
      kavOpenPropertyPage(device);
      return S_OK;
    case 5:
      kavSetRotate(device, args[0].lVal);
      Repaint();
      return S_OK;
    case 6:
      kavSetColorMode(device, args[0].lVal);
      return S_OK;
    case 7:
      return TakePictures(args[0].lVal, Text(args[1]));
    case 8:
      // Skips pdfPath and imgCount, so the callee sees the four image paths from index 0.
      return SaveToPdf(Text(args[0]), args[1].lVal, args + 2);
    case 9:
      return ScanQr(Text(args[0]), result);
    case 10:
      kavSetRotateCrop(device, args[0].lVal);
      return S_OK;
    case 11:
      // Kept as given until TakePictures clamps it. StartPlay2 sets it back to 75, so a script's
      // own value has to come after the start.
      jpegQuality_ = args[0].lVal;
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

HRESULT GpyCamera::StartPlay2(LONG vertical, LONG device) {
  device_ = device;
  if (static_) {
    SetWindowTextW(static_, L"");
    InvalidateRect(static_, nullptr, TRUE);
  }
  // With two devices listed, 0 and 1 pass and 2 is refused before anything is opened.
  if (device < 0 || device >= kavListDevices()) return E_FAIL;
  if (!kavOpenDevice(device, nullptr)) return E_FAIL;
  // The frames are painted into the control's own window; on a screen they
  // show over the emptied text window, which draws nothing of its own. A
  // window tree composed for a presenter lays children over their parent,
  // so the text window steps aside while the picture plays.
  if (static_) ShowWindow(static_, SW_HIDE);
  jpegQuality_ = 75;
  kavSetColorMode(device, 0);
  kavSetRotate(device, vertical ? 90 : 0);
  if (!preview_.joinable()) {
    // Set before the thread starts, or the loop could find 0 and end at once.
    running_ = 1;
    preview_ = std::thread([this, device] { PreviewLoop(device); });
  }
  return S_OK;
}

// The order matters: clear the flag, wait for the loop, then close the device, so no frame is
// fetched from a closed one. A caller must not hold frameLock_, which the loop needs to finish its
// pass. A second call finds no thread and device -1, and closes nothing.
void GpyCamera::StopPlay() {
  running_ = 0;
  if (preview_.joinable()) preview_.join();
  if (device_ >= 0) kavCloseDevice(device_);
  device_ = -1;
  if (static_ && IsWindow(static_)) ShowWindow(static_, SW_SHOWNA);
}

void GpyCamera::PreviewLoop(int device) {
  while (running_) {
    bool paintable;
    {
      std::lock_guard<std::mutex> lock(frameLock_);
      int size = kavGetSize(device);
      frame_.resize(size > 0 ? static_cast<size_t>(size) : kDefaultFrameBytes, 0);
      const int fetched = kavGetPreviewImage(device, frame_.data(), 0);
      frameWidth_ = kavGetWidth(device);
      frameHeight_ = kavGetHeight(device);
      // Painting reads three bytes per pixel, so a 640x480 frame needs 921,600 bytes in the buffer
      // before it counts as paintable.
      paintable_ = fetched == 1 && frameWidth_ > 0 && frameHeight_ > 0 &&
                   frame_.size() >= static_cast<size_t>(frameWidth_) * frameHeight_ * 3;
      paintable = paintable_;
    }
    HWND hwnd = window();
    if (paintable && hwnd) {
      HDC dc = GetDC(hwnd);
      RECT client{};
      GetClientRect(hwnd, &client);
      if (dc) {
        std::lock_guard<std::mutex> lock(frameLock_);
        PaintFrameLocked(dc, client);
        ReleaseDC(hwnd, dc);
      }
    }
    // Also bounds the rate to at most 100 passes a second and adds up to this pause to the wait in
    // StopPlay.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The caller holds frameLock_, since the frame and its size must not change between the fit and
// the blit.
void GpyCamera::PaintFrameLocked(HDC dc, const RECT& client) {
  if (!paintable_) return;
  const Placement p = Fit(frameWidth_, frameHeight_, client.right - client.left, client.bottom - client.top);
  // The library's frames are tightly packed rows; a DIB's rows are padded
  // to four bytes, so odd widths go through a padded copy.
  const size_t row = static_cast<size_t>(frameWidth_) * 3;
  // Rounds up to a multiple of four: width 641 gives a row of 1923 bytes and a stride of 1924,
  // while width 640 stays at 1920 and needs no copy.
  const size_t stride = (row + 3) & ~static_cast<size_t>(3);
  std::vector<unsigned char> padded;
  const unsigned char* bits = frame_.data();
  if (stride != row) {
    padded.assign(stride * frameHeight_, 0);
    for (int y = 0; y < frameHeight_; ++y) std::memcpy(&padded[y * stride], &frame_[y * row], row);
    bits = padded.data();
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = frameWidth_;
  // A positive height marks a bottom-up DIB: the first row in the buffer is the lowest on screen.
  info.bmiHeader.biHeight = frameHeight_;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  SetStretchBltMode(dc, p.stretchMode);
  StretchDIBits(dc, client.left + p.x, client.top + p.y, p.width, p.height, 0, 0, frameWidth_, frameHeight_, bits,
                &info, DIB_RGB_COLORS, SRCCOPY);
}

// Posting returns at once, and the painting happens later when the window's thread handles the
// message.
void GpyCamera::Repaint() {
  if (window()) PostMessageW(window(), kRepaintMessage, 0, 0);
}

HRESULT GpyCamera::TakePictures(LONG colorMode, const std::wstring& path) {
  std::string target;
  // Refused before any camera setting is touched.
  if (!LibraryPath(path, &target)) return E_ACCESSDENIED;
  const int device = device_;
  kavSetColorMode(device, colorMode);
  const int size = kavGetSize(device);
  std::vector<unsigned char> scratch(size > 0 ? static_cast<size_t>(size) : 0);
  if (!scratch.empty()) kavGetPreviewImage(device, scratch.data(), 1);
  // Written back to the member: a quality of 10 becomes 30 and stays so for later pictures.
  jpegQuality_ = std::clamp(jpegQuality_, 30, 100);
  kavSaveImage(device, target.c_str(), jpegQuality_);
  return S_OK;
}

HRESULT GpyCamera::SaveToPdf(const std::wstring& pdfPath, LONG count, VARIANT* paths) {
  std::string pdf;
  if (!LibraryPath(pdfPath, &pdf)) return E_ACCESSDENIED;
  char slots[kPdfSlots][VISTREL_PATH_SLOT] = {};
  // A count of 0 or less still checks the first path; a count of 9 is held to the four slots.
  const size_t used = count <= 1 ? 1 : std::min<size_t>(static_cast<size_t>(count), kPdfSlots);
  for (size_t i = 0; i < used; ++i) {
    std::string path;
    if (!LibraryPath(Text(paths[i]), &path)) return E_ACCESSDENIED;
    // Leaves room for the terminator that the copy below includes.
    if (path.size() >= VISTREL_PATH_SLOT) return E_INVALIDARG;
    std::memcpy(slots[i], path.c_str(), path.size() + 1);
  }
  // The library reads no more slots than are filled.
  kavSaveToPDF(pdf.c_str(), std::min<LONG>(count, static_cast<LONG>(kPdfSlots)), slots);
  return S_OK;
}

HRESULT GpyCamera::ScanQr(const std::wstring& path, VARIANT* result) {
  std::string picture;
  if (!LibraryPath(path, &picture)) return E_ACCESSDENIED;
  char text[2048] = {};
  if (kavQRScan(picture.c_str(), text)) {
    // Ends the text inside the buffer even if the library filled it completely.
    text[sizeof(text) - 1] = '\0';
    SetText(result, w32::MultiByteToWide(text, CP_ACP));
    return S_OK;
  }
  SetText(result, L"nothing");
  // S_FALSE is a success code in COM, so the call does not count as failed and the text "nothing"
  // can reach the script.
  return S_FALSE;
}

LRESULT GpyCamera::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      RECT client{};
      GetClientRect(window(), &client);
      static_ = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE, 0, 0,
                                client.right, client.bottom, window(), nullptr, nullptr, nullptr);
      const char* version = kavSDKVersion();
      std::string shown = version ? version : "";
      // Shows the version up to its first comma; without one, find gives npos and the whole text
      // stays.
      shown = shown.substr(0, shown.find(','));
      if (static_) SetWindowTextW(static_, w32::MultiByteToWide(shown, CP_ACP).c_str());
      return 0;
    }
    case WM_DESTROY:
      // The preview thread must stop painting before the window is gone. Clearing static_
      // afterwards keeps a later StopPlay from touching the destroyed text window.
      if (device_ >= 0) StopPlay();
      static_ = nullptr;
      break;
    case kRepaintMessage: {
      HDC dc = GetDC(window());
      RECT client{};
      GetClientRect(window(), &client);
      if (dc) {
        // The same lock as in PreviewLoop, so a frame is never painted while it is being replaced.
        std::lock_guard<std::mutex> lock(frameLock_);
        PaintFrameLocked(dc, client);
        ReleaseDC(window(), dc);
      }
      return 0;
    }
    default:
      break;
  }
  return ActiveControl::OnMessage(message, wParam, lParam);
}

}  // namespace kavctrl
