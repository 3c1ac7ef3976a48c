// File and folder helpers of the control: UUID names, folders, listings,
// sizes, the picture test and text conversions. 8-bit paths are UTF-8.
#pragma once

#include <string>
#include <vector>

namespace velmora {

// The path with its base name replaced by a new GUID: 0, -2 when the
// extension with its dot is longer than 5 characters, -1 without a GUID.
// `out` holds 1024 bytes.
int MakeUUIDName(const char* path, char* out);
// 0 when the folder of the file path exists or was made, else the
// creation's error code.
int CreateFolderOfFile(const char* filePath);
// Removes the folder and everything in it; links are removed, never
// followed. 0 when the folder is gone, -1 otherwise.
int DeleteFolderTree(const char* folder);
// Every file under the folder, depth first; links to folders are not
// entered.
void ListFilesRecursive(const std::wstring& folder, std::vector<std::wstring>* out);
// Size in KB from the whole 64-bit size, capped at 2147483647; -1 when the
// file cannot be read.
int GetFileSizeKB(const std::wstring& path);
// "jpg", "tif", "tiff", "bmp" or "png" after the last dot, exact case.
bool IsPictureFile(const std::wstring& path);

// Text of the control to the 8-bit form of paths, and back.
std::string ToAnsi(const std::wstring& text);
std::wstring FromAnsi(const std::string& text);

}  // namespace velmora
