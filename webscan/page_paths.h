// Paths that a page hands the control. The control is marked safe for
// untrusted callers while some of its methods delete, rename and rewrite
// files, so those methods take only paths that stay inside the emulated
// drives: a drive letter other than Z:, ".." never above the drive, and no
// link that leads out of it.
#pragma once

#include <string>

namespace velmora {

// The path in clean Windows form ("C:\a\b") when it is confined, else
// false. `allowRoot` false refuses the drive's root itself.
bool ConfinePagePath(const std::wstring& path, std::wstring* clean, bool allowRoot = true);

}  // namespace velmora
