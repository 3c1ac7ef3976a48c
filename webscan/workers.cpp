/*
 * Carries out uploads, downloads and the device check, and leaves each outcome in the completion
 * record of its kind. Other input and results travel through theApp, g_deviceItems and
 * g_passedIndexes. Before the device check opens a scanner, it starts a detached thread that
 * closes the scanner's error window if one appears.
 */
#include "workers.h"
#include "scanner_library.h"

#include "ctrl.h"
#include "file_helpers.h"
#include "file_transfer.h"
#include "module_state.h"
#include "scanner_log.h"

#include <w32/sync.h>
#include <w32/text.h>
#include <w32/user.h>

#include <memory>
#include <thread>

namespace velmora {
namespace {

const char kLogSource[] = "VelmoraScannerCtrl_thread";

void Finish(WorkKind kind, int result) { CompletionOf(kind).result = result; }

}  // namespace

void WaitUpload(const std::vector<std::wstring>& paths) {
  VLOG("enter WaitUpload");
  // uploadHadFiles lets ReturnFileInfo tell an upload with nothing to send from one that sent
  // files but got no ids back.
  if (paths.empty()) {
    theApp.uploadHadFiles = 0;
    Finish(WorkKind::kUpload, 0);
    return;
  }
  theApp.uploadHadFiles = 1;
  int result = upload_multi(paths);
  VLOG("upload_multi result is %d", result);
  Finish(WorkKind::kUpload, result);
}

void WaitDownloadPic() {
  VLOG("enter WaitDownloadPic");
  int n = 0;
  for (auto& item : theApp.downloadItems) {
    ++n;
    std::string target = CutGbk("C:\\VMTempDown\\" + std::to_string(n) + ".tif", 1023);
    std::string address = w32::WideToMultiByte(item.address);
    std::string name;
    int result = download2(target, address, &name);
    // The first failure ends the run; items before it keep the names they were given.
    if (result != 0) {
      Finish(WorkKind::kDownload, result);
      VLOG("download2 failed, result is %d", result);
      return;
    }
    if (name.empty()) {
      item.m_picName = FromAnsi(target);
      VLOG("iter->m_picName = strPath");
    } else {
      item.m_picName = FromAnsi(name);
      VLOG("iter->m_picName = strName");
    }
  }
  Finish(WorkKind::kDownload, 0);
}

void CheckDevWorker(CVelmoraScannerCtrl* ctrl) {
  g_passedIndexes.clear();
  ctrl->VM_InitScan();
  int i = 0;
  for (const auto& item : g_deviceItems) {
    std::string text = w32::WideToMultiByte(item, CP_ACP);
    VLOG("html set param:%s", text.c_str());
    // The first star splits the name from the type: cam*1 gives cam and 1. An item with no star or
    // an empty name is malformed.
    size_t star = item.find(L'*');
    if (star == std::wstring::npos || star == 0) {
      // A malformed item ends the check; the page learns it from the event.
      Finish(WorkKind::kCheck, -1);
      return;
    }
    std::string name = w32::WideToMultiByte(item.substr(0, star), CP_ACP);
    std::string type = w32::WideToMultiByte(item.substr(star + 1), CP_ACP);
    if (name.size() > 127) name.resize(127);
    if (type.size() > 127) type.resize(127);
    VLOG("strType is:%s", type.c_str());
    VLOG("strDevName, type is:%s", name.c_str());
    bool checked = true;
    int result = -1;
    if (type == "1") {
      result = ctrl->VM_CheckCamera(name);
    } else if (type == "2") {
      VLOG("enter VM_OpenScanner");
      // Never through an unbound scanner slot.
      if (!ctrl->scannerBound || !g_scanner.Usable() || !StartErrorWindowWatcher()) result = -1;
      else result = g_scanner.OpenScanner(name.c_str(), 0) == 0 ? 0 : -1;
    } else {
      // An unknown type is neither opened nor passed, but i still counts it, so the indexes match
      // positions in g_deviceItems.
      checked = false;
    }
    if (checked && result == 0) g_passedIndexes.push_back(std::to_wstring(i));
    ++i;
  }
  ctrl->VM_EndScan();
  Finish(WorkKind::kCheck, 0);
}

WatchClock SystemWatchClock() {
  return WatchClock{[] { return GetTickCount(); }, [](DWORD ms) { Sleep(ms); }};
}

void CloseScannerErrorWindow(const WatchClock& clock) {
  DWORD start = clock.now();
  for (;;) {
    if (HWND w = FindWindowW(nullptr, L"扫描仪错误")) {
      SendMessageW(w, WM_CLOSE, 0, 0);
      return;
    }
    // Unsigned subtraction stays right when the tick count wraps: start 0xFFFFFF00 and now 0x100
    // give 512. The test follows the search, so the window is looked for at least once.
    if (clock.now() - start >= 10000) return;
    clock.sleep(100);
  }
}

bool StartErrorWindowWatcher() {
  try {
    // The thread's copy of the pointer keeps the hold until the watcher ends, though nothing joins
    // the thread.
    auto hold = std::make_shared<w32::ModuleHold>(ModuleLife());
    std::thread([hold] { CloseScannerErrorWindow(SystemWatchClock()); }).detach();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace velmora
