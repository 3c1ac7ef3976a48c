// Paths that a page hands the control. The control is marked safe for
// untrusted callers while some of its methods delete, rename and rewrite
// files, so those methods take only paths that stay inside the emulated
// drives: a drive letter other than Z:, ".." never above the drive, and no
// link that leads out of it.
#pragma once

#include <w32/types.h>

#include <string>

namespace velmora {

// The path in clean Windows form ("C:\a\b") when it is confined, else
// false. `allowRoot` false refuses the drive's root itself.
bool ConfinePagePath(const std::wstring& path, std::wstring* clean, bool allowRoot = true);

// A scripting method that takes a file or folder path from the page: which
// argument, and what the method answers when the path is refused (a long,
// or for a method answering a bool, nonzero for true). The dispatcher
// confines the path before the method runs; every method that takes a path
// is listed here.
struct PagePathArgument {
  LONG id;  // the DISPID
  unsigned index;
  bool allowRoot;
  LONG refusal;
};

// The method's path argument, or null when it takes none.
const PagePathArgument* PagePathArgumentOf(LONG id);

}  // namespace velmora
