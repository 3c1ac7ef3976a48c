// The store functions on the client folder's two XML files: VMconfig.xml
// (root "VM_bussiness", one element per key) and UpdateInfo.xml (root
// "UpdateInfo", "config" elements named by their "name" attribute).
//
// Every call loads the file afresh and keeps nothing open. The two paths
// are process-wide Windows paths held in 128-byte buffers; a read or write
// before its path is set fails, and a path that does not fit is refused
// (never cut).
#pragma once

#include <string>

namespace update {

constexpr size_t kStorePathSize = 128;

// False (and the old path kept) when `path` does not fit the buffer.
bool SetBusinessConfigPath(const std::string& path);
bool SetUpdateConfigPath(const std::string& path);
std::string BusinessConfigPath();
std::string UpdateConfigPath();

// Sets both paths from the client folder `dir` (ending with a backslash).
bool SetStorePathsFromClientFolder(const std::string& dir);

// An element without text reads as a failure.
bool ReadBusinessConfig(const std::string& key, std::string* value);
// Sets every root child named `key`; never adds an element.
bool WriteBusinessConfig(const std::string& key, const std::string& value);
// The first "config" element whose name equals `key` (case-sensitive).
bool ReadUpdateConfig(const std::string& key, std::string* value);

// The leading decimal number of the text (blanks and a sign may come
// first); text without one gives 0. The result is the read's.
bool ReadBusinessConfigInt(const std::string& key, int* value);
bool ReadUpdateConfigInt(const std::string& key, int* value);

// The leading decimal number of `text` as above.
int LeadingInt(const std::string& text);

}  // namespace update
