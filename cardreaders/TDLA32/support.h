// Helpers of the library: the debug log line, whole-file reads and Base64.
#pragma once

#include <cstddef>
#include <string>

namespace tdla32 {

// Appends "YYYY-mm-dd HH:MM:SS-->" + text + line end to the file; false
// when it cannot be opened.
bool WriteDebugLog(const char* text, const char* path);

// Size of the file (-1 when it cannot be opened).
long FileSize(const std::string& path);
// Reads the whole file into `buffer` (capacity bytes) and NUL-terminates
// it; -1 when it cannot be opened, was not read whole, or does not fit
// with its terminator.
long ReadWholeFile(const std::string& path, char* buffer, size_t capacity);
// Standard Base64 with '=' padding, NUL-terminated; the text length, or -1
// for count <= 0.
int Base64Encode(const unsigned char* bytes, int count, char* out);
// Writes the Base64 text of `source` to `target` (no terminator); 1, or -1
// when a file cannot be opened.
int Base64EncodeFile(const std::string& source, const std::string& target);

}  // namespace tdla32
