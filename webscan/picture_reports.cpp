/*
 * Turns the shared picture lists into entry texts and answers the checks before an upload. A
 * record's state decides which report it enters, and the text joins path, type tag, the file id
 * for server pictures, and state. The deleted and replaced reports also write to the records they
 * walk, putting back the tag from the server snapshot.
 */
#include "picture_reports.h"

#include "file_helpers.h"
#include "module_state.h"
#include "picture_dialog.h"
#include "scanner_log.h"

#include <algorithm>

namespace velmora {
namespace {

const char kLogSource[] = "MyVideo";

// Path P with tag T[1] and state 1 becomes "P-T[1]*1".
std::wstring NewEntry(const PictureRecord& r) {
  return r.path + L"-" + r.typeTag + L"*" + std::to_wstring(r.state);
}

// With file id F and state 0 the same picture becomes "P-T[1]|~|F*0".
std::wstring ServerEntry(const PictureRecord& r) {
  return r.path + L"-" + r.typeTag + L"|~|" + r.fileId + L"*" + std::to_wstring(r.state);
}

// The result points into the snapshot vector, so it must not be kept across a change of that list;
// null when no path matches.
const PictureRecord* SnapshotOf(const std::wstring& path) {
  for (const auto& r : Pictures().serverSnapshot)
    if (r.path == path) return &r;
  return nullptr;
}

}  // namespace

void BuildNewEntries() {
  auto& lists = Pictures();
  // Cleared first, so repeated calls do not pile up entries. Unbound pictures are listed too, with
  // an empty tag.
  lists.newEntries.clear();
  for (const auto& r : lists.pictures)
    if ((r.state == kNewPicture || r.state == kReplacingCapture) && !r.path.empty())
      lists.newEntries.push_back(NewEntry(r));
}

void BuildKeptEntries(std::vector<std::wstring>* out) {
  out->clear();
  for (const auto& r : Pictures().pictures)
    if ((r.state == kServerKept || r.state == kServerRebound) && !r.path.empty())
      out->push_back(ServerEntry(r));
}

void BuildDeletedEntries(std::vector<std::wstring>* out) {
  out->clear();
  for (auto& d : Pictures().deleted) {
    // The loop runs by reference, so the stored record itself gets the server's tag; one without a
    // snapshot keeps its own.
    if (const PictureRecord* server = SnapshotOf(d.path)) d.typeTag = server->typeTag;
    out->push_back(ServerEntry(d));
  }
}

void BuildReplacedEntries(std::vector<std::wstring>* out) {
  out->clear();
  const auto& deleted = Pictures().deleted;
  for (auto& p : Pictures().replaced) {
    bool alsoDeleted = std::any_of(deleted.begin(), deleted.end(),
                                   [&](const PictureRecord& d) { return d.path == p.path; });
    // A picture that was both replaced and deleted is reported only as deleted.
    if (alsoDeleted || p.path.empty()) continue;
    if (p.state != kBeforeReplacement && p.state != kBeforeRebinding) continue;
    if (const PictureRecord* server = SnapshotOf(p.path)) p.typeTag = server->typeTag;
    out->push_back(ServerEntry(p));
  }
}

bool CheckPicturesBound() {
  const auto& pictures = Pictures().pictures;
  if (pictures.empty()) {
    VLOG("m_fileNameAndType.size() == 0");
    return false;
  }
  for (const auto& r : pictures)
    if (r.typeTag.empty()) {
      VLOG("filename is %s", ToAnsi(r.name).c_str());
      return false;
    }
  return true;
}

bool CheckAllTypesBound(const CMyVideo& dialog) {
  for (const auto& name : dialog.typeNames) {
    // One entry with this type is enough, whatever its numbers.
    bool bound = std::any_of(dialog.mainEntries.begin(), dialog.mainEntries.end(),
                             [&](const std::wstring& e) { return ParseTag(e).type == name; });
    if (!bound) return false;
  }
  return true;
}

bool CheckNewFileTypes() {
  if (Pictures().pictures.empty()) {
    VLOG("m_fileNameAndType.size() == 0");
    return false;
  }
  if (theApp.m_fileTypeList.empty()) {
    VLOG("theApp.m_fileTypeList.size() == 0");
    return false;
  }
  for (const auto& r : Pictures().pictures) {
    // Pictures in other states pass unchecked. A new picture with an empty tag contains no type
    // name and so fails the check.
    if (r.state != kNewPicture) continue;
    // A page may pass part of a type name: this check keeps "contains".
    bool allowed = std::any_of(theApp.m_fileTypeList.begin(), theApp.m_fileTypeList.end(),
                               [&](const std::wstring& t) { return r.typeTag.find(t) != std::wstring::npos; });
    if (!allowed) {
      VLOG("type is %s", ToAnsi(r.typeTag).c_str());
      return false;
    }
  }
  return true;
}

// Stops at the first picture over its limit and hands out its type tag; with result 0 the output
// is left untouched.
int FindOversizedPicture(int pictureLimitKB, int otherLimitKB, std::wstring* out) {
  for (const auto& r : Pictures().pictures) {
    if (r.state != kNewPicture && r.state != kReplacingCapture) continue;
    int limit = IsPictureFile(r.path) ? pictureLimitKB : otherLimitKB;
    if (GetFileSizeKB(r.path) > limit) {
      *out = r.typeTag;
      return 1;
    }
  }
  return 0;
}

// True means the total is over the limit, the opposite sense of the checks above, where true means
// passed.
bool CheckAllPic(int allowedTotalKB) {
  long long total = 0;
  // Negative sizes count as 0, so they cannot lower the total.
  for (const auto& r : Pictures().pictures)
    if (r.state == kNewPicture && !r.path.empty()) total += std::max(0, GetFileSizeKB(r.path));
  VLOG("nAllSize is %d", static_cast<int>(std::min<long long>(total, 2147483647)));
  VLOG("allowed allSize is %d", allowedTotalKB);
  return total > allowedTotalKB;
}

bool NameExists(const std::wstring& name) {
  for (const auto& r : Pictures().pictures)
    if (r.name == name) return true;
  return false;
}

}  // namespace velmora
