// Pictures taken from a folder the page names, under UUID names.
#pragma once

#include <w32/types.h>

#include <string>

namespace velmora {

class CMyVideo;

// Takes the files under `folder` into the picture list: every file on the
// first call of the process, later only files not taken before. 0, -1 for
// a UUID name that cannot be made, -2 for a failed rename.
LONG ShowPic(CMyVideo& dialog, const std::wstring& folder);

}  // namespace velmora
