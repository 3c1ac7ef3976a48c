#include "picture_intake.h"

#include "file_helpers.h"
#include "minimum_dpi.h"
#include "module_state.h"
#include "picture_dialog.h"
#include "scanner_log.h"

#include <w32/path.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace velmora {
namespace {

const char kLogSource[] = "VelmoraScannerCtrl";

// UUID paths already taken; grows for the life of the process.
std::vector<std::wstring> g_seenPictures;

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
  const bool first = g_seenPictures.empty();
  std::vector<std::wstring> taken;
  for (const auto& file : files) {
    if (!first && std::find(g_seenPictures.begin(), g_seenPictures.end(), file) != g_seenPictures.end())
      continue;
    std::string ansi = ToAnsi(file);
    VLOG("picName is %s", ansi.c_str());
    char uuid[1024];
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

}  // namespace velmora
