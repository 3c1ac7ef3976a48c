// The scripting methods of the page's server traffic: upload parameters,
// uploads, what became of each file, and downloads into the picture list.
#pragma once

#include <w32/com.h>

#include <string>
#include <vector>

namespace velmora {

class CMyVideo;

LONG SetUploadParam(IDispatch* array, LONG count);
// Every picture with a local path, whatever its state, sent at once.
LONG UploadPicMulti();
// Local paths of the new pictures (states 1 and 4), for the upload worker.
std::vector<std::wstring> NewPicturePaths();
std::vector<std::wstring> ReturnFileInfo();
std::vector<std::wstring> ReturnFileType();
// Removes the files of C:\VMTempDown\ that no picture record uses.
void ClearUnusedDownloads();
LONG ShowDownloadPic(CMyVideo& dialog);

}  // namespace velmora
