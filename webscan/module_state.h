// State the control keeps once per process: the module object theApp and
// the module globals that every control instance of the process shares.
#pragma once

#include <w32/com/control.h>

#include <atomic>
#include <string>
#include <vector>

namespace velmora {

struct DownloadItem {
  std::wstring address;
  std::wstring type;
  std::wstring fileId;
  std::wstring m_picName;
  std::wstring m_UUIDPicName;
  int state = 0;
};

struct CVelmoraScannerApp {
  std::wstring moduleFolder;  // folder of the control's file, with its '\'
  std::vector<std::wstring> m_uploadParam;
  std::vector<DownloadItem> downloadItems;
  int m_globleEditFlag = 1;
  int uploadHadFiles = 0;
  std::wstring lastPicture;
  int picLimitCopy = 2048, fileLimitCopy = 2048;
  std::vector<std::wstring> m_fileTypeList;
  int bSpecialEditFlag = 0;
  int checkedCount = 0;
  int checkedId = 0;
  int bShowpicFlag = 1;
  // What a resize opens again: the camera-library family with the numbers
  // it was opened with; family -1 while there is nothing to reopen.
  struct ReopenRecord {
    int family = -1;
    int cameraNum = 0;
    int resolutionNum = 0;
  } reopen;
};

extern CVelmoraScannerApp theApp;

// The completion record of the workers: a done flag and a result per kind,
// and the event that ends the waiting method's block.
enum class WorkKind { kUpload = 0, kDownload = 1, kCheck = 2 };
struct Completion {
  std::atomic<int> done{0};
  std::atomic<int> result{0};
  std::atomic<bool> waiting{false};  // a method of this kind is waiting
  HANDLE signal = nullptr;           // auto-reset event set by the worker
};
Completion& CompletionOf(WorkKind kind);

// 255 ANSI bytes and a NUL; empty when the path did not fit.
extern char g_configPath[256];
// Device-check items and the indexes of the items that passed.
extern std::vector<std::wstring> g_deviceItems;
extern std::vector<std::wstring> g_passedIndexes;
extern std::wstring g_lastErrorText;

// Objects, server locks and running workers, for DllCanUnloadNow.
w32::ModuleLife& ModuleLife();

// Sets the module folder from the control's own file (once).
void InitInstance();

}  // namespace velmora
