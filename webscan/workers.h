// The worker bodies of the waiting methods and the error-window watcher.
#pragma once

#include <w32/types.h>

#include <functional>
#include <string>
#include <vector>

namespace velmora {

class CVelmoraScannerCtrl;

// Upload worker: sends the new pictures (states 1 and 4) of the list,
// collected on the page's thread.
void WaitUpload(const std::vector<std::wstring>& paths);
// Download worker: fetches the download items into C:\VMTempDown\.
void WaitDownloadPic();
// Device-check worker over the device items.
void CheckDevWorker(CVelmoraScannerCtrl* ctrl);

// The watcher's clock: the tick count, and a pause between looks.
struct WatchClock {
  std::function<DWORD()> now;
  std::function<void(DWORD)> sleep;
};
WatchClock SystemWatchClock();
// Looks for the top-level window titled "扫描仪错误" until it is found (and
// sent WM_CLOSE) or 10000 ms have passed.
void CloseScannerErrorWindow(const WatchClock& clock);
// Starts the watcher on a thread of its own; false when it cannot start.
bool StartErrorWindowWatcher();

}  // namespace velmora
