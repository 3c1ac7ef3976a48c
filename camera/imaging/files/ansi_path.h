// The 8-bit form of a wide path, as the writers hand it to the image
// libraries: UTF-8 (the kit's file-name code page), limited to the buffer
// that holds it.
#pragma once

#include <cstddef>
#include <string>

namespace mvcam {

// Buffer sizes of the writers' 8-bit paths, terminator included.
constexpr size_t kTiffPathBuffer = 260;
constexpr size_t kImagePathBuffer = 261;
constexpr size_t kJpegPathBuffer = 560;

// False for a null path or one whose 8-bit form does not fit `bufferSize`
// bytes with its terminator (the path is refused instead of cut short).
bool ToAnsiPath(const wchar_t* path, size_t bufferSize, std::string* ansi);

// The host file name of an 8-bit Windows path.
std::string HostPathOf(const std::string& ansiPath);

}  // namespace mvcam
