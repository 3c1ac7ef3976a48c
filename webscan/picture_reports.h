// What the page learns of the pictures: entry texts of new, kept, deleted
// and replaced files, and the checks before an upload.
#pragma once

#include <string>
#include <vector>

namespace velmora {

class CMyVideo;

void BuildNewEntries();
void BuildKeptEntries(std::vector<std::wstring>* out);
void BuildDeletedEntries(std::vector<std::wstring>* out);
void BuildReplacedEntries(std::vector<std::wstring>* out);
bool CheckPicturesBound();
bool CheckAllTypesBound(const CMyVideo& dialog);
bool CheckNewFileTypes();
int FindOversizedPicture(int pictureLimitKB, int otherLimitKB, std::wstring* out);
bool CheckAllPic(int allowedTotalKB);
bool NameExists(const std::wstring& name);

}  // namespace velmora
