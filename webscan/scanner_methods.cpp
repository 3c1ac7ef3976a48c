// The scanning methods over the TWAIN scanner library, and the reader of
// the business configuration.
#include "ctrl.h"
#include "device_names.h"
#include "file_helpers.h"
#include "module_state.h"
#include "page_paths.h"
#include "picture_dialog.h"
#include "scanner_library.h"
#include "scanner_log.h"
#include "workers.h"

#include <w32/error.h>
#include <w32/fs.h>
#include <w32/module.h>
#include <w32/path.h>
#include <w32/text.h>
#include <w32/unicode.h>
#include <w32/user.h>

#include <VelmoraScanner.h>
#include <tinyxml.h>

#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace velmora {
namespace {

const char kLogSource[] = "VelmoraScannerCtrl";
// Names and folders go to the library in 128-byte buffers.
const size_t kNameLimit = 127;

// Looks up one export and casts it to the slot's own function type. A missing export leaves the
// slot null, and one null slot is enough for Usable() to refuse the whole library.
template <typename Fn>
void Bind(HMODULE module, const char* name, Fn* slot) {
  *slot = reinterpret_cast<Fn>(GetProcAddress(module, name));
  if (!*slot) VLOG("export %s missing from VelmoraScannerLib.dll", name);
}

// Between a VM_InitScan that readied the library and the next end of the
// session (the device check's worker ends sessions too).
std::atomic<bool> g_sessionOpen{false};

// Shared by VM_EndScan and VM_OpenDevice, so the VM_EndScan log lines appear for a device check
// too. The flag is cleared even when the library cannot be called.
void EndSession() {
  VLOG("enter VM_EndScan");
  if (g_scanner.Usable()) g_scanner.EndScannSession();
  g_sessionOpen = false;
  VLOG("leave VM_EndScan");
}

// The page files a scan may write under a prefix: "<base>_<nn>.<ext>", or
// "<base>.<ext>" for one multi-page file, each with what tells a new or
// rewritten file from an old one.
using PageFileMarks = std::map<std::string, std::tuple<dev_t, ino_t, off_t, int64_t>>;

// With base "a", the names "a.jpg" and "a_01.jpg" match, while "ab.jpg", "a_.jpg", "a_1_2.jpg" and
// "a.b.jpg" do not: an underscore needs at least one digit after it, and the extension must be
// non-empty and free of further dots and underscores.
bool IsPageFileOf(const std::string& file, const std::string& base) {
  if (file.compare(0, base.size(), base) != 0) return false;
  size_t at = base.size();
  if (at < file.size() && file[at] == '_') {
    size_t digits = at + 1;
    while (digits < file.size() && std::isdigit(static_cast<unsigned char>(file[digits]))) ++digits;
    if (digits == at + 1) return false;
    at = digits;
  }
  return at + 1 < file.size() && file[at] == '.' && file.find_first_of("._", at + 1) == std::string::npos;
}

// A folder that cannot be opened gives an empty map; as the snapshot before a scan, that makes
// every page found afterwards count as new.
PageFileMarks PageFiles(const std::string& folder, const std::string& base) {
  PageFileMarks marks;
  std::string host = w32::ToHostPath(folder);
  DIR* dir = opendir(host.c_str());
  if (!dir) return marks;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (!IsPageFileOf(name, base)) continue;
    struct stat st;
    if (stat((host + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Nanoseconds let a rewrite within the same second and at the same size show up, as far as the
    // file system records them.
    int64_t modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    marks[name] = std::make_tuple(st.st_dev, st.st_ino, st.st_size, modified);
  }
  closedir(dir);
  return marks;
}

// Whether a page file appeared, or an old one was written again.
bool PageFileWritten(const PageFileMarks& before, const PageFileMarks& after) {
  // Only the later snapshot is walked, so a file that vanished during the scan does not count as a
  // page.
  for (const auto& [name, marks] : after) {
    auto old = before.find(name);
    if (old == before.end() || old->second != marks) return true;
  }
  return false;
}

}  // namespace

ScannerLibrary g_scanner;
// Controls holding the library; it is freed when the last one goes.
static int g_scannerHolders = 0;

// Each call that returns true adds a holder and needs one FreeScannerLibrary to match; a failed
// load adds none. Missing exports do not fail the call: the module stays bound and Usable()
// answers false.
bool BindScannerLibrary() {
  VLOG("loadDll.......................................................");
  if (g_scanner.module) {  // bound by an earlier control of the process
    ++g_scannerHolders;
    return true;
  }
  std::wstring path = theApp.moduleFolder + L"VelmoraScannerLib.dll";
  // Given a full path, this flag has the DLL's own dependencies searched for in its folder instead
  // of the host program's.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) {
    VLOG("加载动态库VelmoraScannerLib.dll失败");
    return false;
  }
  ScannerLibrary lib;
  lib.module = module;
  Bind(module, "InitScanner", &lib.InitScanner);
  Bind(module, "ListAvalibleScanner", &lib.ListAvalibleScanner);
  Bind(module, "OpenScanner", &lib.OpenScanner);
  Bind(module, "SetPicFormat", &lib.SetPicFormat);
  Bind(module, "SetPicColorMode", &lib.SetPicColorMode);
  Bind(module, "SetScanSide", &lib.SetScanSide);
  Bind(module, "SetPicResolution", &lib.SetPicResolution);
  Bind(module, "StartScan", &lib.StartScan);
  Bind(module, "EndScannSession", &lib.EndScannSession);
  g_scanner = lib;
  g_scannerHolders = 1;
  VLOG("加载动态库VelmoraScannerLib.dll成功");
  return true;
}

void FreeScannerLibrary() {
  // With two holders the first call counts down from 2 to 1 and returns; the second reaches 0 and
  // frees the module. Testing the module first keeps a call with nothing bound from lowering the
  // count.
  if (!g_scanner.module || --g_scannerHolders > 0) return;
  FreeLibrary(g_scanner.module);
  // Nulls every entry along with the handle, so Usable() turns false and no pointer into the
  // unloaded module remains here.
  g_scanner = ScannerLibrary();
}

// `value` is written on success only, so callers can keep a default through a missing file, a
// different root or an absent child.
bool ReadBusinessConfig(const char* key, std::wstring* value) {
  if (!g_configPath[0]) return false;
  std::string host = w32::ToHostPath(std::string(g_configPath));
  TiXmlDocument doc;
  if (!doc.LoadFile(host.c_str())) return false;
  TiXmlElement* root = doc.RootElement();
  if (!root || std::string(root->Value()) != "VM_bussiness") return false;
  TiXmlElement* item = root->FirstChildElement(key);
  if (!item || !item->GetText()) return false;  // an empty element is a failed read
  *value = w32::Utf8ToWide(item->GetText());
  return true;
}

// Answers -1 when the library cannot be called and -2 when the path is too long or InitScanner
// fails. The library's own answer is kept in lastResult as 1 or 0.
LONG CVelmoraScannerCtrl::VM_InitScan() {
  VLOG("enter VM_InitScan");
  if (!scannerBound || !g_scanner.Usable()) return -1;
  std::string dsm = ToAnsi(theApp.moduleFolder + L"TWAINDSM.dll");
  if (dsm.size() >= 1024) return -2;
  bool ready = g_scanner.InitScanner(dsm.c_str());
  lastResult = ready ? 1 : 0;
  g_sessionOpen = ready;
  if (!ready) return -2;
  VLOG("leave VM_InitScan");
  GetDevName(2);  // read as the page's scanner names are; the answer is not used
  return 0;
}

// The library writes its scanner names to a text file, one a line, which is read back here before
// the folder is handed to DeleteFolderTree. The first blank line ends the list, and a file that
// cannot be opened gives an empty one.
std::vector<std::wstring> CVelmoraScannerCtrl::VM_GetScanList() {
  VLOG("enter VM_GetScanList");
  std::vector<std::wstring> names;
  if (!scannerBound || !g_scanner.Usable()) return names;
  std::string folder = ToAnsi(theApp.moduleFolder + L"ScanTemp");
  SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
  std::string list = folder + "\\1.txt";
  lastResult = g_scanner.ListAvalibleScanner(list.c_str()) ? 1 : 0;
  if (FILE* in = std::fopen(w32::ToHostPath(list).c_str(), "rb")) {
    char line[1024];
    while (std::fgets(line, sizeof line, in)) {
      std::string text(line);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      if (text.empty()) break;
      VLOG("%d:%s", static_cast<int>(names.size()), text.c_str());
      names.push_back(w32::MultiByteToWide(text, CP_ACP));
    }
    std::fclose(in);
  }
  DeleteFolderTree(folder.c_str());
  VLOG("size is %d", static_cast<int>(names.size()));
  VLOG("leave VM_GetScanList");
  return names;
}

// Runs one whole scan: the arguments are checked, the source opened and set up, the folder made,
// the pages scanned and the session ended. Since a completed scan closes the session, the next
// call needs a new VM_InitScan. A result of -5 means that the scanner is unknown, -6 that it did
// not open, and -1 covers refused arguments and a folder that could not be made.
LONG CVelmoraScannerCtrl::VM_SetScanParam(const std::wstring& scannerName, LONG format, LONG color,
                                          LONG side, LONG resolution, const std::wstring& picName) {
  VLOG("enter VM_SetScanParam");
  // The pages go only inside the emulated drives.
  std::wstring confined;
  if (!ConfinePagePath(picName, &confined)) {
    VLOG("picName refused");
    return -1;
  }
  VLOG("format:[%d]", static_cast<int>(format));
  VLOG("color:[%d]", static_cast<int>(color));
  VLOG("side:[%d]", static_cast<int>(side));
  VLOG("resolution:[%d]", static_cast<int>(resolution));
  int checked = 0;
  Video().CountCheckedPictures(&checked);
  theApp.checkedCount = checked;
  // No picture or one checked goes on; two or more stop here, and the message box holds the call
  // until it is answered.
  if (checked > 1) {
    MessageBoxW(window(), L"图片替换时只能单张操作，请重新操作！", L"温馨提示", MB_OK);
    return -1;
  }
  if (!scannerBound || !g_scanner.Usable()) return -1;
  std::string name = w32::WideToMultiByte(scannerName, CP_ACP);
  if (name.size() > kNameLimit) {
    VLOG("scanner name too long (%d bytes)", static_cast<int>(name.size()));
    return -1;
  }
  VLOG("scannerName is:%s", name.c_str());
  int mode = 0;
  std::wstring modeText;
  if (ReadBusinessConfig("scanMode", &modeText)) {
    // atoi takes the leading number, so "4x" gives 4 and text without one gives 0, the same mode
    // as an unreadable configuration.
    mode = std::atoi(w32::WideToUtf8(modeText).c_str());
    VLOG("scanMode is:[%s]", w32::WideToUtf8(modeText).c_str());
  }
  VLOG("nScanMode is:[%d]", mode);
  // Must follow the configuration read, since these exact names override whatever mode it gave.
  if (name == "Canon DR-C240 TWAIN" || name == "FUJITSU fi-6130Zdj") {
    mode = 4;
    VLOG("set nScanMode 4");
  }
  if (name == "HP LJ M127128 Scan Drv TWAIN") {
    resolution = 100;
    VLOG("set resolution 100");
  }
  // The picture name is checked before the source is opened, so a name the
  // buffers cannot hold opens nothing.
  std::string pic = ToAnsi(confined);
  size_t cut = pic.find_last_of("\\/");
  if (pic.size() > kNameLimit || cut == std::string::npos) {
    VLOG("picName unusable: %s", pic.c_str());
    return -1;
  }
  int opened = g_scanner.OpenScanner(name.c_str(), mode);
  if (opened == 1) {
    VLOG("Error:不存在指定的扫描仪");
    return -5;
  }
  if (opened == 2) {
    VLOG("Error:打开设备失败");
    if (!g_sessionOpen)
      VLOG("the scanner session was ended: VM_InitScan must come first, before every VM_SetScanParam");
    return -6;
  }
  g_scanner.SetPicColorMode(color);
  g_scanner.SetScanSide(side);
  g_scanner.SetPicResolution(resolution);
  g_scanner.SetPicFormat(format);
  // For "C:\scan\a" cut is 7: the folder is "C:\scan" and the base taken further down is "a".
  std::string folder = pic.substr(0, cut);
  VLOG("picName is %s", pic.c_str());
  VLOG("picPath is %s", folder.c_str());
  if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // Makes missing parent folders too. 80 and 183 are ERROR_FILE_EXISTS and ERROR_ALREADY_EXISTS:
    // the path came into being after the check above, and the scan goes on.
    int made = SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    if (made == 0) VLOG("文件夹创建成功");
    else if (made == 80) VLOG("文件已经存在");
    else if (made == 183) VLOG("路径已经存在");
    else {
      VLOG("返回值为：%d", made);
      return -1;
    }
  }
  const std::string base = pic.substr(cut + 1);
  // Has to be taken before StartScan; afterwards the new pages would be in both snapshots and the
  // scan would look empty.
  PageFileMarks before = PageFiles(folder, base);
  g_scanner.StartScan(pic.c_str());
  g_scanner.EndScannSession();
  g_sessionOpen = false;
  // The library tells nothing of the scan: the files under the prefix do.
  if (!PageFileWritten(before, PageFiles(folder, base))) {
    VLOG("no page was scanned into %s", pic.c_str());
    VLOG("leave VM_SetScanParam");
    return VM_SCAN_NO_PAGE;
  }
  VLOG("leave VM_SetScanParam");
  return 0;
}

// Tries whether a scanner can be opened, in mode 0, and ends the session whatever the outcome of
// the open. A session the page had opened earlier is therefore gone too, and VM_InitScan must be
// called again before VM_SetScanParam.
LONG CVelmoraScannerCtrl::VM_OpenDevice(const std::wstring& scannerName) {
  VLOG("enter VM_OpenDevice");
  if (!scannerBound || !g_scanner.Usable()) return -1;
  std::string name = w32::WideToMultiByte(scannerName, CP_ACP);
  if (name.size() > kNameLimit) return -1;
  if (!StartErrorWindowWatcher()) return -1;
  VM_InitScan();
  VLOG("m_scannerName is %s", name.c_str());
  int opened = g_scanner.OpenScanner(name.c_str(), 0);
  if (opened == 1) {
    VLOG("-5");
    EndSession();
    return -5;
  }
  if (opened == 2) {
    VLOG("-6");
    EndSession();
    return -6;
  }
  EndSession();
  VLOG("leave VM_OpenDevice");
  return 0;
}

void CVelmoraScannerCtrl::VM_EndScan() { EndSession(); }

}  // namespace velmora
