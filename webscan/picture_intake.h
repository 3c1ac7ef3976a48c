// Pictures taken from a folder the page names, under UUID names.
#pragma once

#include <w32/types.h>
#include <w32/user.h>

#include <string>

namespace velmora {

class CMyVideo;

// Takes the files under `folder` into the picture list: every file on the
// first call of the process, later only files not taken before. 0, -1 for
// a UUID name that cannot be made, -2 for a failed rename.
LONG ShowPic(CMyVideo& dialog, const std::wstring& folder);

}  // namespace velmora

namespace velmora {

// Limits and mode the file-selection worker takes from the page's thread.
struct SelectFileRequest {
  HWND owner = nullptr;
  int picMaxKB = 2048;
  int fileMaxKB = 2048;
  bool replaceMode = false;
};

// The file dialog, size checks and copies into C:\VMTemp\ under UUID names,
// on the calling worker; the name check and the adds run on the dialog's
// thread. 0, -1 for the folder, -14 for a UUID name, -25 for a rename; the
// result reaches nobody.
int SelectFileWorker(CMyVideo& dialog, const SelectFileRequest& request);

}  // namespace velmora
