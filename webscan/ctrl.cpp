#include "ctrl.h"
#include "camera_methods.h"
#include "picture_dialog.h"
#include "property_page.h"
#include "scanner_library.h"

#include "dispatch_tables.h"
#include "scanner_ids.h"
#include "scanner_log.h"

#include <w32/error.h>
#include <w32/sync.h>
#include <w32/text.h>
#include <w32/unicode.h>
#include <w32/user.h>

#include <cstring>
#include <memory>
#include <thread>

namespace velmora {
namespace {

const char kLogSource[] = "VelmoraScannerCtrl";

w32::ControlClass MakeClass() {
  w32::ControlClass c;
  c.clsid = CLSID_VelmoraScanner;
  c.progId = kProgId;
  c.typeName = kTypeName;
  c.typeLib = LIBID_VelmoraScannerLib;
  c.typeLibMajor = 1;
  c.typeLibMinor = 0;
  c.typeLibHelp = kTypeLibHelp;
  c.miscStatus = kMiscStatus;
  c.windowClass = L"VelmoraScannerCtrl";
  c.methods = &ScannerMethods();
  c.events = &ScannerEvents();
  return c;
}

// The configuration file beside the control, into the 256-byte buffer; a
// path that does not fit is not cut short, the control then reads none.
void SetConfigPath() {
  std::string path = w32::WideToUtf8(theApp.moduleFolder + L"config\\VMconfig.xml");
  if (path.size() >= sizeof g_configPath) {
    g_configPath[0] = '\0';
    VLOG("config path too long (%d bytes), no configuration is read", static_cast<int>(path.size()));
    return;
  }
  std::memcpy(g_configPath, path.c_str(), path.size() + 1);
  VLOG("SetPLQBConfigName:%s", g_configPath);
}

}  // namespace

const w32::ControlClass& CVelmoraScannerCtrl::Class() {
  static const w32::ControlClass cls = MakeClass();
  return cls;
}

CVelmoraScannerCtrl::CVelmoraScannerCtrl() : ActiveControl(Class(), ModuleLife()) {
  InitInstance();
  theApp.bShowpicFlag = 1;
  nFileMaxSize = 2048;
  nPicMaxSize = 2048;
  nAllPicSize = 51200;
  theApp.picLimitCopy = 2048;
  theApp.fileLimitCopy = 2048;
  PurgeOldLogs();
  m_cameraType = -1;
  cameraOpenCount = 0;
  cameraOpenCounter = 0;
  for (auto kind : {WorkKind::kUpload, WorkKind::kDownload, WorkKind::kCheck})
    if (!CompletionOf(kind).waiting) CompletionOf(kind).done = 0;
  theApp.m_globleEditFlag = 1;
  SetConfigPath();
  scannerBound = BindScannerLibrary() ? 1 : 0;
}

CMyVideo& CVelmoraScannerCtrl::Video() {
  if (!video_) video_ = std::make_unique<CMyVideo>();
  if (!video_->m_hWnd) {
    // A child of the control's window once it has one; a hidden popup
    // for a control that was never placed on a page. A dialog made again
    // (its window went with the control's) shows the list it had.
    bool again = video_->images.m_hImageList != nullptr;
    if (!video_->Create(window()))
      VLOG("the picture dialog could not be made: %u", static_cast<unsigned>(GetLastError()));
    else if (again)
      video_->RebuildThumbnails();
  }
  return *video_;
}

CVelmoraScannerCtrl::~CVelmoraScannerCtrl() {
  CloseOwnCamera(*this);
  if (scannerBound) FreeScannerLibrary();
  theApp.bShowpicFlag = 1;
  cameraOpenCount = 0;
  cameraOpenCounter = 0;
  m_cameraType = -1;
}

HRESULT CVelmoraScannerCtrl::OnProperties(HWND parent) {
  CVelmoraScannerPropPage page;
  return page.DoModal(parent) < 0 ? E_FAIL : S_OK;
}

LRESULT CVelmoraScannerCtrl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = ActiveControl::OnMessage(message, wParam, lParam);
  if (message == WM_CREATE && result != -1) {
    // The picture dialog becomes the control's child and shows; one made
    // before the control had a window moves in.
    CMyVideo& video = Video();
    if (video.m_hWnd && GetParent(video.m_hWnd) != window()) {
      video.ModifyStyle(WS_POPUP, WS_CHILD);
      SetParent(video.m_hWnd, window());
    }
    video.ShowWindow(SW_SHOW);
  }
  if (message == WM_SIZE) LayOutVideo();
  return result;
}

LONG CVelmoraScannerCtrl::RunWaiting(WorkKind kind, const char* name, DISPID event,
                                     std::function<void()> work) {
  Completion& c = CompletionOf(kind);
  if (c.waiting.exchange(true)) {
    VLOG("%s is already waiting", name);
    return -1;
  }
  c.done = 0;
  // The worker holds the control and the module for as long as it works.
  w32::ComPtr<IDispatch> self(static_cast<IDispatch*>(this));
  auto hold = std::make_shared<w32::ModuleHold>(moduleLife());
  try {
    std::thread([self, hold, work = std::move(work), &c]() mutable {
      work();
      self = nullptr;  // released before the page may go on
      c.done = 1;
      SetEvent(c.signal);
    }).detach();
  } catch (...) {
    c.waiting = false;
    VLOG("%s failed", name);
    return -1;
  }
  bool quit = false;
  int quitCode = 0;
  while (!c.done) {
    MSG msg;
    while (!quit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;  // handed back to the thread's own loop after the wait
        quitCode = static_cast<int>(msg.wParam);
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (c.done) break;
    if (quit) WaitForSingleObject(c.signal, INFINITE);
    else MsgWaitForMultipleObjects(1, &c.signal, FALSE, INFINITE, QS_ALLINPUT);
  }
  int result = c.result;
  c.done = 0;
  c.waiting = false;
  FireEvent(event, result);
  VLOG("leave %s", name);
  if (quit) PostQuitMessage(quitCode);
  return 0;
}


}  // namespace velmora
