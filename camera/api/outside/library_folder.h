// The folder the camera library's own file lies in: the outside recognition
// libraries and the liveness model are loaded from there.
#pragma once

#include <string>

namespace mvcam {

// Windows form with a trailing '\' ("Z:\opt\kit\").
std::wstring LibraryFolder();

// `folder` followed by `fileName`, with one separator between them.
std::wstring PathInFolder(const std::wstring& folder, const std::wstring& fileName);

}  // namespace mvcam
