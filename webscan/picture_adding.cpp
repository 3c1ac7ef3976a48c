// Pictures entering the list: new captures (auto-bound or replacing a
// checked server picture), downloaded server pictures, and their
// thumbnails; rotations of pictures in place.
#include "picture_dialog.h"
#include "picture_reports.h"
#include "picture_thumbnails.h"

#include <w32/picture_ops.h>

#include "file_helpers.h"
#include "module_state.h"
#include "scanner_log.h"

#include <w32/user.h>

#include <algorithm>
#include <cwchar>

namespace velmora {
namespace {

const char kLogSource[] = "MyVideo";

// Records are appended with growing ids, so the last one holds the highest: after 0, 1, 4 comes 5.
// An empty list starts again at 0.
int NextId() {
  const auto& pictures = Pictures().pictures;
  return pictures.empty() ? 0 : pictures.back().id + 1;
}

}  // namespace

// Adds a capture or puts it in the place of the one checked picture. The replacement route returns
// early and leaves the list's length alone; otherwise the record is bound as a main picture, bound
// as a secondary one or left without a tag, and then appended unless its name is already listed.
void CMyVideo::AddPicture(const std::wstring& name, const std::wstring& path) {
  PictureRecord record;
  record.name = name;
  record.path = path;
  record.state = kNewPicture;
  auto& lists = Pictures();

  if (theApp.bSpecialEditFlag && theApp.checkedCount == 1) {
    if (PictureRecord* slot = RecordById(theApp.checkedId)) {
      // The order matters: the copy pushed to replaced must take the old name and path, marked
      // kBeforeReplacement, before the slot gets the new ones. Id, type tag and file id are not
      // touched, so the capture inherits them.
      slot->state = kBeforeReplacement;
      lists.replaced.push_back(*slot);
      slot->state = kReplacingCapture;
      slot->name = name;
      slot->path = path;
      RebuildThumbnails();
      return;
    }
    // No record under the checked id: the capture becomes a new picture.
  }

  if (autoBindMain) {
    std::wstring type = StripLineNumber(CaptionChoice(check205.GetWindowText()));
    if (!type.empty()) {
      // With two main pictures of this type in the list, v is 3.
      int v = 1 + static_cast<int>(std::count_if(
                      lists.pictures.begin(), lists.pictures.end(),
                      [&](const PictureRecord& r) { return IsMainOf(r.typeTag, type); }));
      record.typeTag = MainTag(type, v);
      record.mainIndex = v;
      record.kind = 1;
      mainEntries.push_back(SecondaryTag(type, v, 0));
      RebuildSecondTypeList(false);
      for (int i = 0; i < list208.GetItemCount(); ++i) list208.SetCheck(i, FALSE);
    }
  } else if (autoBindSecondary) {
    ParsedTag entry = ParseTag(StripLineNumber(CaptionChoice(check206.GetWindowText())));
    if (entry.valid && entry.secondary) {
      // One above the number in the caption: an entry with sub 0 gives 1.
      record.subIndex = entry.sub + 1;
      record.typeTag = SecondaryTag(entry.type, entry.main, record.subIndex);
      record.kind = 2;
    }
  }

  if (!NameExists(record.name)) {
    record.id = NextId();
    lists.pictures.push_back(record);
  }
  firstTypeSelection = list203.GetCurSel();
  secondTypeSelection = list204.GetCurSel();
  RebuildSecondTypeList(true);
  UpdateBindChecks();
}

void CMyVideo::RenderThumbnail(const std::wstring& file, int index) {
  w32::Image thumb;
  // The velmora:: qualifier is needed: inside the class the plain name finds this member, which
  // hides the free function.
  velmora::RenderThumbnail(file, kThumbWidth, kThumbHeight, &thumb);
  images.Replace(index, thumb);
}

// Shows the last record only, so it has to be called after that record is appended.
void CMyVideo::AddThumbnail(bool highlight) {
  const auto& pictures = Pictures().pictures;
  if (pictures.empty()) return;
  list208.SetRedraw(false);
  const PictureRecord& record = pictures.back();
  images.SetImageCount(images.GetImageCount() + 1);
  // The item index repeats what NextId computed: one above the id of the record before, or 0 for a
  // lone picture.
  int i = pictures.size() == 1 ? 0 : pictures[pictures.size() - 2].id + 1;
  list208.InsertItem(i, record.typeTag, i);
  list208.SetItemColor(i, record.state == kServerKept ? kBlue : kBlack);
  RenderThumbnail(record.File(), i);
  if (highlight) list208.SetItemColor(i, kRed);
  list208.SetRedraw(true);
  list208.Invalidate();
}

// Returns 0 when the picture was added, -1 when its name is already listed.
int CMyVideo::AddDownloadedPicture(const std::wstring& name, const std::wstring& typeTag,
                                   const std::wstring& path, int state,
                                   const std::wstring& fileId) {
  PictureRecord record;
  record.name = name;
  record.typeTag = typeTag;
  record.path = path;
  record.state = state;
  record.fileId = fileId;
  // An underscore marks a secondary tag: "T[3]_2" gives kind 2 and subIndex 2, and mainIndex isn't
  // set. "T[3]" gives kind 1 and mainIndex 3, as wcstol stops at the bracket. An empty tag leaves
  // the kind at its default.
  size_t under = typeTag.find(L'_');
  if (under != std::wstring::npos) {
    record.kind = 2;
    record.subIndex = static_cast<int>(std::wcstol(typeTag.c_str() + under + 1, nullptr, 10));
  } else if (!typeTag.empty()) {
    record.kind = 1;
    size_t open = typeTag.rfind(L'[');
    if (open != std::wstring::npos)
      record.mainIndex = static_cast<int>(std::wcstol(typeTag.c_str() + open + 1, nullptr, 10));
  }
  if (NameExists(name)) return -1;
  auto& lists = Pictures();
  record.id = NextId();
  lists.pictures.push_back(record);
  AddThumbnail(theApp.m_globleEditFlag == 0 && state == kServerKept);
  // Copied after the append, so the snapshot includes this picture.
  lists.serverSnapshot = lists.pictures;
  RebuildMainEntries();
  RebuildSecondTypeList(false);
  return 0;
}

// Brings mainEntries up to date with the records without clearing it first, so entries that match
// no record stay.
void CMyVideo::RebuildMainEntries() {
  for (const auto& record : Pictures().pictures) {
    ParsedTag tag = ParseTag(record.typeTag);
    if (!tag.valid || record.kind == 0) continue;
    std::wstring entry = SecondaryTag(tag.type, tag.main, 0);
    auto sameSlot = [&](const std::wstring& e) {
      ParsedTag p = ParseTag(e);
      return p.type == tag.type && p.main == tag.main;
    };
    if (record.kind == 1) {
      if (std::none_of(mainEntries.begin(), mainEntries.end(), sameSlot)) mainEntries.push_back(entry);
      continue;
    }
    if (record.kind != 2) continue;
    bool unchanged = false;
    for (auto it = mainEntries.begin(); it != mainEntries.end(); ++it) {
      if (!sameSlot(*it)) continue;
      int number = ParseTag(*it).sub;
      // An entry numbered 3 stays as it is against a secondary record numbered 2, and nothing is
      // added.
      if (number > record.subIndex) {
        unchanged = true;
        break;
      }
      if (number == 0) {
        // erase invalidates the iterator, so the loop must end here; the push below puts the slot
        // back at the end of the list.
        mainEntries.erase(it);
        break;
      }
    }
    if (!unchanged) mainEntries.push_back(entry);
  }
}

void CMyVideo::RebuildThumbnails() {
  const auto& pictures = Pictures().pictures;
  images.RemoveAll();
  list208.DeleteAllItems();
  list208.ClearColors();
  // Makes the image slots first, since RenderThumbnail replaces the image at an index.
  images.SetImageCount(static_cast<int>(pictures.size()));
  list208.SetRedraw(false);
  for (size_t k = 0; k < pictures.size(); ++k) {
    int i = static_cast<int>(k);
    list208.InsertItem(i, pictures[k].typeTag, i);
    list208.SetItemColor(i, pictures[k].state == kServerKept ? kBlue : kBlack);
    RenderThumbnail(pictures[k].File(), i);
  }
  list208.SetRedraw(true);
  list208.Invalidate();
}

void CMyVideo::ReplaceThumbnail(const std::wstring& path, int index) {
  RenderThumbnail(path, index);
  list208.SetRedraw(true);
  list208.Invalidate();
}

namespace {

// Rotates a picture file in place, in its own format. False when the file
// is not a picture or does not load.
bool RotateFile(const std::wstring& path, int type) {
  if (!IsPictureFile(path)) return false;
  w32::Image picture, turned;
  if (FAILED(picture.Load(path.c_str())) || !w32::RotateQuarterTurn(picture, type, &turned)) return false;
  return SUCCEEDED(w32::SaveInOwnFormat(turned, path.c_str()));
}

}  // namespace

int CMyVideo::RotateCheckedPictures(int type) {
  auto& pictures = Pictures().pictures;
  bool any = false;
  for (int i = 0; i < list208.GetItemCount(); ++i) {
    if (!list208.GetCheck(i)) continue;
    any = true;
    if (static_cast<size_t>(i) >= pictures.size()) continue;
    PictureRecord& record = pictures[i];
    // Ends the whole pass: checked pictures after this one aren't turned.
    if (record.path.empty()) return 0;
    if (RotateFile(record.path, type)) ReplaceThumbnail(record.path, record.id);
  }
  if (!any) MessageBoxW(m_hWnd, L"请先选择缩略图！", L"提示", MB_OK);
  return 1;
}

bool CMyVideo::RotateLastPicture(int type) {
  auto& pictures = Pictures().pictures;
  if (pictures.empty()) return false;
  // In special edit mode with one picture checked, a capture takes over the record checkedId, so
  // that item's thumbnail is redrawn instead of the last one's.
  int index = theApp.bSpecialEditFlag && theApp.checkedCount == 1 ? theApp.checkedId
                                                                    : pictures.back().id;
  if (theApp.lastPicture.empty()) return false;
  RotateFile(theApp.lastPicture, type);  // not a picture: left alone
  ReplaceThumbnail(theApp.lastPicture, index);
  return true;
}

}  // namespace velmora
