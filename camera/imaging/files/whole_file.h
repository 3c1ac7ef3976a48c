// Writing a file whole or not at all: the writer fills a temporary file
// beside the target, which replaces the target only when the writer
// succeeded. A failed capture or multi-page write so leaves neither a
// partial file nor a damaged old one behind.
#pragma once

#include <functional>

namespace mvcam {

// Runs `write` with the temporary path (the target's folder, a name of its
// own that keeps the target's extension); 0 from it moves the temporary
// file onto `path`, replacing what was there. Any other code deletes the
// temporary file and is the result; a failed move gives `moveFailed`.
int WriteWholeFile(const wchar_t* path, const std::function<int(const wchar_t* temporary)>& write,
                   int moveFailed);

}  // namespace mvcam
