// The text of an INI file, shared by the profile readers and the writer.
#pragma once

#include <optional>
#include <string>

namespace w32 {
namespace fs {

// How the file's bytes were (and are written back) encoded.
enum class ProfileEncoding { kAnsi, kUtf8, kUtf16Le, kUtf16Be };

// A file name without a folder lives in the Windows folder.
std::wstring ProfileFileName(const std::wstring& file);

// The file's text: UTF-16 by its byte order mark, UTF-8 by its mark, else
// the ANSI code page. Nothing when the file cannot be read.
std::optional<std::wstring> ReadProfileText(const std::wstring& file, ProfileEncoding* encoding = nullptr);

}  // namespace fs
}  // namespace w32
