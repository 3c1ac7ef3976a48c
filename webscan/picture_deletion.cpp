// Deleting pictures: the popup menu's "删除", the checked new pictures for
// the page, and the special-rights deletion of every related picture.
#include "picture_dialog.h"

#include "module_state.h"
#include "scanner_log.h"

#include <w32/fs.h>
#include <w32/user.h>

#include <algorithm>

namespace velmora {
namespace {

// Removes pictures from the shared records along with their files, and keeps ids and tag numbers
// dense afterwards. DeleteItem does this for one id, while the other deletion methods choose the
// ids and pass them on. It keeps no trace of a record, so server pictures that must be remembered
// are copied to Pictures().deleted beforehand. Each removal lowers the later ids by one, so a
// caller with several ids works upwards and subtracts the number already removed.
const char kLogSource[] = "MyVideo";

// The state is set before the copy, so the listed record and the filed one both read
// kServerDeleted.
void RecordDeleted(PictureRecord* record) {
  record->state = kServerDeleted;
  Pictures().deleted.push_back(*record);
}

}  // namespace

// subIndex keeps its old number; code that reads it first checks for a secondary tag or kind.
void CMyVideo::ClearRecord(PictureRecord* record) {
  record->typeTag.clear();
  record->name.clear();
  record->mainIndex = 0;
  record->kind = 0;
}

// The main pictures of `type` after v and their secondary pictures move
// down one number.
void CMyVideo::RenumberAfterMain(const std::wstring& type, int v) {
  for (auto& r : Pictures().pictures) {
    ParsedTag tag = ParseTag(r.typeTag);
    // Number v itself is left alone. Ordinary rebinding and DeleteItem release the secondary
    // pictures of slot v first, because those of slot v + 1 are about to take over its number.
    if (!tag.valid || tag.type != type || tag.main <= v) continue;
    if (!tag.secondary) {
      r.mainIndex = tag.main - 1;
      r.typeTag = MainTag(type, r.mainIndex);
    } else {
      // Only the slot number changes: with v = 2, secondary 1 of slot 3 becomes secondary 1 of
      // slot 2.
      r.typeTag = SecondaryTag(type, tag.main - 1, r.subIndex);
    }
  }
}

// The secondary pictures of slot type[v after w move down one number.
void CMyVideo::RenumberAfterSecondary(const std::wstring& type, int v, int w) {
  for (auto& r : Pictures().pictures)
    if (IsSecondaryOfSlot(r.typeTag, type, v) && r.subIndex > w) {
      --r.subIndex;
      r.typeTag = SecondaryTag(type, v, r.subIndex);
    }
}

// Removes the entry of the slot after the last main picture of `type`.
void CMyVideo::DropSlotEntry(const std::wstring& type) {
  // Meant to run after renumbering. If mains 1 and 2 remain, entry 3 is removed; with none left m
  // stays 0 and entry 1 goes. A missing entry is no error.
  int m = 0;
  for (const auto& r : Pictures().pictures)
    if (IsMainOf(r.typeTag, type)) m = std::max(m, ParseTag(r.typeTag).main);
  auto it = std::find_if(mainEntries.begin(), mainEntries.end(), [&](const std::wstring& e) {
    ParsedTag p = ParseTag(e);
    return p.type == type && p.main == m + 1;
  });
  if (it != mainEntries.end()) mainEntries.erase(it);
}

void CMyVideo::DeleteItem(int id) {
  VLOG("enter DeleteItem");
  auto& pictures = Pictures().pictures;
  size_t entriesBefore = mainEntries.size();
  auto it = std::find_if(pictures.begin(), pictures.end(),
                         [&](const PictureRecord& r) { return r.id == id; });
  PictureRecord gone;
  bool found = it != pictures.end();
  if (found) {
    // Tag, kind and path are needed after the erase, so the record is copied first.
    gone = *it;
    pictures.erase(it);
  }
  RebuildSecondTypeList(false);
  VLOG("test2");
  ParsedTag tag = ParseTag(gone.typeTag);
  // Cleans up by role: a main picture releases its secondary pictures and its slot, a secondary
  // one just closes the gap in its slot. Unbound pictures need neither.
  if (found && tag.valid && gone.kind == 1) {
    for (auto& r : pictures)
      if (IsSecondaryOfSlot(r.typeTag, tag.type, tag.main)) ClearRecord(&r);
    RenumberAfterMain(tag.type, tag.main);
    DropSlotEntry(tag.type);
  } else if (found && tag.valid && gone.kind == 2) {
    RenumberAfterSecondary(tag.type, tag.main, gone.subIndex);
  }
  VLOG("test3");
  // Keeps ids equal to rows: after id 2 goes, 3 becomes 2 and 4 becomes 3.
  for (auto& r : pictures)
    if (found && r.id > id) --r.id;
  VLOG("test4");
  // An unknown id or an empty path ends in the failure message without touching a file. A found
  // record has already left the list by now, whatever happens to its file.
  if (found && !gone.path.empty() && DeleteFileW(gone.path.c_str())) {
    RebuildThumbnails();
    RebuildSecondTypeList(mainEntries.size() == entriesBefore);
    clearPreview = true;
    ++repaints;
    UpdateCounter();
  } else {
    MessageBoxW(m_hWnd, L"删除失败！", L"提示", MB_OK);
    RebuildThumbnails();
    UpdateCounter();
  }
  if (check210.GetCheck() == BST_CHECKED) {
    check210.SetCheck(BST_UNCHECKED);
    selectAllState = 0;
  }
  UpdateBindChecks();
  UnbindOrphans();
  VLOG("leave DeleteItem");
}

void CMyVideo::OnDele() {
  VLOG("enter OnDele");
  int item = Clicks().clickedItem;
  PictureRecord* record = RecordById(item);
  // Looks at the record's present state, while the next test uses the state stored when the menu
  // opened.
  if (theApp.bSpecialEditFlag && record && record->state != kNewPicture) {
    SpecialDelete();
  } else if (Clicks().clickedState == kNewPicture) {
    DeleteItem(item);
  } else if (record) {
    RecordDeleted(record);
    // Without m_globleEditFlag the server picture is filed as deleted but stays in the list.
    if (theApp.m_globleEditFlag) DeleteItem(item);
  }
  VLOG("leave OnDele");
}

void CMyVideo::SpecialDelete() {
  int item = Clicks().clickedItem;
  if (Clicks().clickedState == kNewPicture) {
    DeleteItem(item);
    return;
  }
  PictureRecord* x = RecordById(item);
  if (!x) return;
  ParsedTag key = ParseTag(x->typeTag);
  std::vector<int> related;
  if (key.valid && x->kind != 0) {
    for (const auto& r : Pictures().pictures) {
      ParsedTag p = ParseTag(r.typeTag);
      if (!p.valid || p.type != key.type) continue;
      // A main picture takes along everything of its type, a secondary one just the secondary
      // pictures of its slot. x itself is in the list either way.
      if (x->kind == 1 || (p.secondary && p.main == key.main)) related.push_back(r.id);
    }
  }
  if (related.empty()) {
    if (x->state != kNewPicture) RecordDeleted(x);
    DeleteItem(item);
  } else {
    bool main = x->kind == 1;
    int answer = MessageBoxW(
        m_hWnd,
        main ? L"该图片是主材料图片，如果删除则此主图片对应材料下的所有有关图片将被删除！"
             : L"该图片是从图片，如果删除则与此图片相关的所有从图片将被删除！",
        L"温馨提示", MB_OKCANCEL);
    if (answer == IDOK) {
      // Copies are filed while the collected ids still fit; the deletions below shift them.
      for (int id : related)
        if (PictureRecord* r = RecordById(id); r && r->state != kNewPicture) RecordDeleted(r);
      std::sort(related.begin(), related.end());
      // Ids 2, 5 and 6 are passed as 2, 4 and 4, since each earlier removal moved the rest down.
      // This needs the ascending order from the sort.
      for (size_t k = 0; k < related.size(); ++k) DeleteItem(related[k] - static_cast<int>(k));
    }
  }
  // A picture filed as deleted loses its remembered earlier binding, matched by fileId.
  auto& replaced = Pictures().replaced;
  for (const auto& d : Pictures().deleted) {
    auto it = std::find_if(replaced.begin(), replaced.end(),
                           [&](const PictureRecord& p) { return p.fileId == d.fileId; });
    if (it != replaced.end()) replaced.erase(it);
  }
}

void CMyVideo::DeleteCheckedPictures() {
  std::vector<int> chosen;
  // Rows are collected first because deleting inside the loop would shift them. Server pictures
  // are just unchecked, and the ascending order serves the same subtraction as above.
  for (int i = 0; i < list208.GetItemCount(); ++i) {
    if (!list208.IsSelected(i) && !list208.GetCheck(i)) continue;
    if (static_cast<size_t>(i) < ServerCount())
      list208.SetCheck(i, FALSE);
    else
      chosen.push_back(i);
  }
  for (size_t k = 0; k < chosen.size(); ++k) DeleteItem(chosen[k] - static_cast<int>(k));
}

}  // namespace velmora
