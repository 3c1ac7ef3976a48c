/*
 * Brings files into the dialog's picture list under UUID names, from a folder or from the file
 * dialog. ShowPic renames the found files themselves and calls the dialog directly, while
 * SelectFileWorker renames copies made in C:\VMTemp, so the user's originals stay as they are. The
 * worker reaches the list only through RunOnPageThread, whose sent message OnDialogMessage turns
 * back into a call on the window's thread. Both routes end in HandToDialog.
 */
#include "picture_intake.h"

#include "file_helpers.h"
#include "minimum_dpi.h"
#include "module_state.h"
#include "picture_dialog.h"
#include "picture_reports.h"
#include "scanner_log.h"

#include <w32/commdlg.h>
#include <w32/path.h>
#include <w32/user.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace velmora {
namespace {

const char kLogSource[] = "VelmoraScannerCtrl";

// The page-thread hop of the file-selection worker.
const UINT kRunTaskMessage = WM_APP + 0x129;

// UUID paths already taken; grows for the life of the process.
std::vector<std::wstring> g_seenPictures;

// AddThumbnail is given neither name nor path, so AddPicture has to come before it.
void HandToDialog(CMyVideo& dialog, const std::wstring& name, const std::wstring& path) {
  dialog.AddPicture(name, path);
  if (theApp.bSpecialEditFlag && theApp.checkedCount == 1) return;  // replaced in place
  dialog.AddThumbnail(false);
  dialog.UpdateCounter();
}

}  // namespace

LONG ShowPic(CMyVideo& dialog, const std::wstring& folder) {
  VLOG("enter VM_ShowPic");
  std::vector<std::wstring> files;
  ListFilesRecursive(folder, &files);
  // Read once before the loop, because a first run fills g_seenPictures as it goes; testing it
  // again for the second file would treat that file as part of a later call.
  const bool first = g_seenPictures.empty();
  std::vector<std::wstring> taken;
  for (const auto& file : files) {
    // The list holds the UUID paths, not the old names, so this skips files that an earlier call
    // renamed and left under the folder.
    if (!first && std::find(g_seenPictures.begin(), g_seenPictures.end(), file) != g_seenPictures.end())
      continue;
    std::string ansi = ToAnsi(file);
    VLOG("picName is %s", ansi.c_str());
    char uuid[1024];
    // A failure here or in the rename ends the whole call; files handed over before it stay in the
    // dialog.
    if (MakeUUIDName(ansi.c_str(), uuid) != 0) {
      VLOG("ERROR_UUIDPATH");
      return -1;
    }
    if (std::rename(w32::ToHostPath(ansi).c_str(), w32::ToHostPath(std::string(uuid)).c_str()) != 0) {
      VLOG("ERROR_RENAME");
      return -2;
    }
    VLOG("m_UUIDPicName is %s", uuid);
    std::wstring uuidPath = FromAnsi(uuid);
    if (first) {
      // Only the first run adjusts the resolution, and a failure is just logged: the picture is
      // still added.
      if (!EnsureMinimumDpi(w32::ToHostPath(std::string(uuid)))) VLOG("FreeImage_Load failed");
      g_seenPictures.push_back(uuidPath);
    } else {
      taken.push_back(uuidPath);
    }
    HandToDialog(dialog, file, uuidPath);
  }
  g_seenPictures.insert(g_seenPictures.end(), taken.begin(), taken.end());
  VLOG("leave VM_ShowPic");
  return 0;
}

bool CMyVideo::RunOnPageThread(const std::function<void()>& task) {
  if (!IsWindow(m_hWnd)) return false;
  // SendMessage returns only after the handler has run, so passing the address of the caller's
  // task is enough. A posted message would leave the pointer dangling once the caller moved on.
  SendMessageW(m_hWnd, kRunTaskMessage, 0, reinterpret_cast<LPARAM>(&task));
  return true;
}

BOOL CMyVideo::OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message != kRunTaskMessage) return OnPreviewMessage(message, wParam, lParam, result);
  (*reinterpret_cast<const std::function<void()>*>(lParam))();
  *result = 0;
  return TRUE;
}

namespace {

// The chosen paths of the dialog's buffer: one full path, or the folder
// followed by the file names.
std::vector<std::wstring> ChosenPaths(const std::vector<wchar_t>& buffer, WORD offset) {
  std::vector<std::wstring> paths;
  std::wstring first(buffer.data());
  // For one file the offset points inside the first string: "C:\a\b.jpg" has 10 characters and
  // offset 5. With several files the folder "C:\a" ends after 4 characters and offset 5 lies past
  // its terminator, where the names begin.
  if (offset == 0 || offset <= first.size()) {
    if (!first.empty()) paths.push_back(first);
    return paths;
  }
  for (size_t at = offset; at < buffer.size() && buffer[at]; ) {
    std::wstring name(buffer.data() + at);
    paths.push_back(first + L"\\" + name);
    // Steps over the name and its terminator; an empty string at that place ends the list.
    at += name.size() + 1;
  }
  return paths;
}

}  // namespace

int SelectFileWorker(CMyVideo& dialog, const SelectFileRequest& request) {
  VLOG("enter SelectFileWorker");
  static const wchar_t kFilter[] =
      L"*.jpg;*.jpeg;*.tif;*.tiff;*.png;*.bmp;*.doc;*.docx;*.xls;*xlsx;*ppt;*pptx;*zip;*.txt;*.pdf\0"
      L"*.jpg;*.jpeg;*.tif;*.tiff;*.png;*.bmp;*.doc;*.docx;*.xls;*xlsx;*ppt;*pptx;*zip;*.txt;*.pdf\0";
  std::vector<wchar_t> buffer(261001, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = request.owner;
  ofn.lpstrFilter = kFilter;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.Flags = request.replaceMode ? OFN_HIDEREADONLY
                                  : OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_OVERWRITEPROMPT;
  // A cancelled dialog gives 0, the same as a finished run.
  if (!GetOpenFileNameW(&ofn)) return 0;
  for (const std::wstring& chosen : ChosenPaths(buffer, ofn.nFileOffset)) {
    bool known = false;
    // The name check reads the shared picture list, so it runs on the dialog's thread; it compares
    // the full chosen path, which is also what HandToDialog passes as the name.
    dialog.RunOnPageThread([&] { known = NameExists(chosen); });
    if (known) continue;
    int size = GetFileSizeKB(chosen);
    // A file exactly at the limit passes. One over it ends the loop, leaving later choices
    // untouched and earlier ones added; the text shows the limit divided by 1000, so 2048 reads as
    // 2.
    if (IsPictureFile(chosen) && size > request.picMaxKB) {
      wchar_t text[128];
      swprintf(text, 128, L"温馨提示：该图片大小超过[%d]MB，请重新选择！\n", request.picMaxKB / 1000);
      ShowMessage(text, request.owner);
      return 0;
    }
    if (!IsPictureFile(chosen) && size > request.fileMaxKB) {
      wchar_t text[128];
      swprintf(text, 128, L"温馨提示：该文件大小超过[%d]MB，请重新选择！\n", request.fileMaxKB / 1000);
      ShowMessage(text, request.owner);
      return 0;
    }
    struct stat st;
    if (stat(w32::ToHostPath(std::string("C:\\VMTemp")).c_str(), &st) != 0) {
      int rc = CreateFolderOfFile("C:\\VMTemp\\x");
      if (rc == 0) {
        VLOG("文件夹创建成功");
      } else {
        if (rc == 80) VLOG("文件已经存在");
        if (rc == 80 || rc == 183) VLOG("路径已经存在");
        VLOG("返回值为：%d", rc);
        return -1;
      }
    }
    size_t slash = chosen.rfind(L'\\');
    std::wstring copy = L"C:\\VMTemp\\" + (slash == std::wstring::npos ? chosen : chosen.substr(slash + 1));
    std::error_code error;
    // The copy bears its plain name only until the rename below, so an older file of that name in
    // the folder is simply overwritten.
    std::filesystem::copy_file(w32::ToHostPath(chosen), w32::ToHostPath(copy),
                               std::filesystem::copy_options::overwrite_existing, error);
    // A failed copy skips this file alone, unlike the UUID and rename failures below, which end
    // the run.
    if (error) {
      VLOG("copy file failed");
      continue;
    }
    char uuid[1024];
    if (MakeUUIDName(ToAnsi(copy).c_str(), uuid) != 0) {
      VLOG("ERROR_UUIDPATH");
      return -14;
    }
    if (std::rename(w32::ToHostPath(copy).c_str(), w32::ToHostPath(std::string(uuid)).c_str()) != 0) {
      VLOG("ERROR_RENAME");
      return -25;
    }
    std::wstring uuidPath = FromAnsi(uuid);
    // Capturing locals by reference works because RunOnPageThread waits for the task to finish.
    dialog.RunOnPageThread([&] { HandToDialog(dialog, chosen, uuidPath); });
  }
  return 0;
}

}  // namespace velmora
