// Binding pictures to material types from the two type lists: as main
// pictures of a type (list 203) or as secondary pictures of one main
// picture's slot (list 204). Numbers stay dense as pictures move.
#include "picture_dialog.h"

#include "module_state.h"
#include "scanner_log.h"

#include <algorithm>

namespace velmora {
namespace {

// Turns a click on a type in list 203 or on a slot in list 204 into new tags for the pictures
// chosen in list 208. theApp.bSpecialEditFlag picks the path: the ordinary one rebinds several
// pictures in place, while the special one takes a single picture and marks related ones, which
// DeleteMarked then removes. Both share the Pictures() records and mainEntries, whose entries each
// name a type and main number. A picture that moves first has its old numbers closed up, and
// FinishBinding then shows the result in the lists, captions and counter.
const char kLogSource[] = "MyVideo";

// Compares type and main number and ignores the third one, so an entry built as SecondaryTag(type,
// 2, 0) stands for slot 2 as a whole.
bool HasSlotEntry(const std::vector<std::wstring>& entries, const std::wstring& type, int v) {
  return std::any_of(entries.begin(), entries.end(), [&](const std::wstring& e) {
    ParsedTag p = ParseTag(e);
    return p.type == type && p.main == v;
  });
}

// Uses the record id as the row of list 208, so ids must match row positions; DeleteItem keeps
// them so.
void SyncCaptions(w32::ui::CListCtrl* list) {
  for (const auto& r : Pictures().pictures) list->SetItemText(r.id, 0, r.typeTag);
}

}  // namespace

bool CMyVideo::Bindable(int item) const {
  return list208.IsSelected(item) || list208.GetCheck(item);
}

void CMyVideo::OnLbnSelchangeList1() {
  VLOG("enter OnLbnSelchangeList1");
  if (!theApp.bSpecialEditFlag) {
    VLOG("theApp.bSpecialEditFlag is false");
    OnSelectType();
  } else {
    VLOG("theApp.bSpecialEditFlag is true");
    OnSpecialSelectType();
    DeleteMarked();
  }
  VLOG("leave OnLbnSelchangeList1");
}

void CMyVideo::OnLbnSelchangeList2() {
  VLOG("enter OnLbnSelchangeList2");
  if (!theApp.bSpecialEditFlag) {
    OnSelectSecondType();
  } else {
    VLOG("theApp.bSpecialEditFlag is true");
    OnSpecialSelectSecondType();
    DeleteMarked();
  }
  VLOG("leave OnLbnSelchangeList2");
}

// Pictures marked by a special rebinding leave the list: server pictures
// as deleted copies, new pictures without trace.
void CMyVideo::DeleteMarked() {
  // Two passes: the first files copies of marked server pictures, the second removes every marked
  // record.
  auto& pictures = Pictures().pictures;
  int count = 0;
  for (auto& r : pictures) {
    if (r.state != kServerMarked && r.state != kNewMarked) continue;
    ++count;
    if (r.state == kServerMarked) {
      // The state changes just long enough for the copy to carry kServerDeleted. The mark is then
      // put back, because the second pass finds its records by it.
      r.state = kServerDeleted;
      Pictures().deleted.push_back(r);
      r.state = kServerMarked;
    }
  }
  // DeleteItem erases a record and lowers the ids after it, so the search starts afresh on each
  // round instead of using remembered ids.
  for (int k = 0; k < count; ++k) {
    auto it = std::find_if(pictures.begin(), pictures.end(), [](const PictureRecord& r) {
      return r.state == kServerMarked || r.state == kNewMarked;
    });
    if (it == pictures.end()) break;
    DeleteItem(it->id);
  }
}

void CMyVideo::OnSelectType() {
  VLOG("enter OnSelectType");
  // FinishBinding compares this count with the later one to decide whether the selected row of
  // list 204 can stay.
  size_t entriesBefore = mainEntries.size();
  firstTypeSelection = list203.GetCurSel();
  secondTypeSelection = list204.GetCurSel();
  std::wstring type = StripLineNumber(list203.GetText(firstTypeSelection));
  for (int i = 0; i < list208.GetItemCount(); ++i) {
    // Server pictures fill the first ServerCount() rows and stay locked unless m_globleEditFlag is
    // set.
    if (static_cast<size_t>(i) < ServerCount() && !theApp.m_globleEditFlag) continue;
    list208.SetRedraw(false);
    // Must be read before the next two lines clear the selection and the check it depends on.
    bool bindable = Bindable(i);
    list208.SetSelected(i, false);
    list208.SetCheck(i, FALSE);
    PictureRecord* x = RecordById(i);
    if (!bindable || type.empty() || !x) continue;
    ParsedTag old = ParseTag(x->typeTag);
    bool alreadyMain = x->kind == 1 && IsMainOf(x->typeTag, type);
    if (!x->typeTag.empty() && !alreadyMain && old.valid) {
      // The new number is one above the highest in use: with main pictures 1 and 2 of this type, x
      // becomes 3.
      int v = 1;
      for (const auto& r : Pictures().pictures)
        if (IsMainOf(r.typeTag, type)) v = std::max(v, r.mainIndex + 1);
      x->mainIndex = v;
      x->typeTag = MainTag(type, v);
      // x already has its new tag here, so it no longer counts for the old type. If it was main 2
      // of 3, its secondary pictures are released, main 3 becomes 2 with its own secondary
      // pictures, and the entry for slot 3 goes.
      if (!old.secondary) {
        for (auto& r : Pictures().pictures)
          if (IsSecondaryOfSlot(r.typeTag, old.type, old.main)) ClearRecord(&r);
        RenumberAfterMain(old.type, old.main);
        DropSlotEntry(old.type);
        if (!HasSlotEntry(mainEntries, type, v)) mainEntries.push_back(SecondaryTag(type, v, 0));
      } else {
        RenumberAfterSecondary(old.type, old.main, old.sub);
        mainEntries.push_back(SecondaryTag(type, v, 0));
      }
      x->subIndex = 0;
      x->kind = 1;
      continue;
    }
    // A picture that is already a main of this type keeps its number. Otherwise the count gives
    // the next one, which relies on the numbers being dense: two mains lead to 3.
    int v = alreadyMain ? x->mainIndex
                        : 1 + static_cast<int>(std::count_if(
                                  Pictures().pictures.begin(), Pictures().pictures.end(),
                                  [&](const PictureRecord& r) { return IsMainOf(r.typeTag, type); }));
    x->typeTag = MainTag(type, v);
    x->mainIndex = v;
    x->kind = 1;
    // The test stops a second entry for a picture that is bound again to the type it already has.
    if (!HasSlotEntry(mainEntries, type, v)) mainEntries.push_back(SecondaryTag(type, v, 0));
  }
  // Also needed to end the SetRedraw(false) of the loop, since CommonEnding turns drawing back on.
  FinishBinding(entriesBefore, false);
  VLOG("leave OnSelectType");
}

void CMyVideo::OnSelectSecondType() {
  VLOG("enter OnSelectSecondType");
  size_t entriesBefore = mainEntries.size();
  firstTypeSelection = list203.GetCurSel();
  secondTypeSelection = list204.GetCurSel();
  // A row such as "1.A[2_3]" names slot 2 of type A. The 3 is the highest secondary number at
  // present and plays no part in the choice.
  ParsedTag slot = ParseTag(StripLineNumber(list204.GetText(secondTypeSelection)));
  auto& pictures = Pictures().pictures;

  bool all = list208.GetItemCount() > 0;
  for (int i = 0; i < list208.GetItemCount(); ++i) all = all && Bindable(i);
  // With everything chosen through the select-all box, no main picture can remain. All tags are
  // dropped at once, and the slot loop further down then removes the entries and releases the
  // pictures bound to them.
  if (selectAllState && all)
    for (auto& r : pictures) {
      r.typeTag.clear();
      r.mainIndex = r.kind = r.subIndex = 0;
    }

  for (int i = 0; i < list208.GetItemCount(); ++i) {
    if (static_cast<size_t>(i) < ServerCount() && !theApp.m_globleEditFlag) continue;
    list208.SetRedraw(false);
    PictureRecord* x = RecordById(i);
    if (!Bindable(i) || !slot.valid || !x) continue;
    // A picture already in this slot keeps its number, so clicking the same slot twice changes
    // nothing for it.
    if (IsSecondaryOfSlot(x->typeTag, slot.type, slot.main)) continue;
    ParsedTag old = ParseTag(x->typeTag);
    if (x->kind == 1 && old.valid && !old.secondary) {
      for (auto& r : pictures)
        if (IsSecondaryOfSlot(r.typeTag, old.type, old.main)) ClearRecord(&r);
      RenumberAfterMain(old.type, old.main);
      // x still carries its old main tag here and counts as a main. If it was the last one, say 2
      // of 2, no entry 3 is found and entry 2 stays until the slot loop below finds its main
      // missing.
      DropSlotEntry(old.type);
    } else if (x->kind == 2 && old.valid && old.secondary) {
      RenumberAfterSecondary(old.type, old.main, old.sub);
    }
    // Secondary numbers start at 1 in an empty slot and otherwise follow the highest: 1 and 2 lead
    // to 3.
    int w = 1;
    for (const auto& r : pictures)
      if (IsSecondaryOfSlot(r.typeTag, slot.type, slot.main))
        w = std::max(w, (&r == x ? r.subIndex - 1 : r.subIndex) + 1);
    x->subIndex = w;
    x->typeTag = SecondaryTag(slot.type, slot.main, w);
    x->kind = 2;
  }

  // Slots whose main picture is gone release their secondary pictures.
  for (auto it = mainEntries.begin(); it != mainEntries.end();) {
    ParsedTag e = ParseTag(*it);
    std::wstring mainTag = MainTag(e.type, e.main);
    bool present = std::any_of(pictures.begin(), pictures.end(),
                               [&](const PictureRecord& r) { return r.typeTag == mainTag; });
    if (present) {
      ++it;
      continue;
    }
    for (auto& r : pictures)
      if (IsSecondaryOfSlot(r.typeTag, e.type, e.main)) ClearRecord(&r);
    // erase returns the following entry, so the iterator advances by hand only when an entry is
    // kept.
    it = mainEntries.erase(it);
  }
  FinishBinding(entriesBefore, true);
  VLOG("leave OnSelectSecondType");
}

// Expects tags and mainEntries to be final, apart from orphans. UnbindOrphans comes last because
// the rebuild can drop entries it tests against.
void CMyVideo::FinishBinding(size_t entriesBefore, bool secondary) {
  SyncCaptions(&list208);
  RebuildSecondTypeList(mainEntries.size() == entriesBefore);
  CommonEnding();
  if (secondary) UnbindOrphans();
}

namespace {

// Leaves marked records alone: a second call would otherwise turn kNewMarked into kServerMarked,
// and DeleteMarked would file a deleted copy of a new picture.
void Mark(PictureRecord* r) {
  if (r->state == kServerMarked || r->state == kNewMarked) return;
  r->state = r->state == kNewPicture ? kNewMarked : kServerMarked;
}

}  // namespace

// Returns the chosen row, -1 when nothing is chosen or the row is a locked server picture, and -2
// after the message about several pictures. Callers stop at once on -2, but still refresh the
// dialog on -1.
int CMyVideo::SingleSpecialItem() {
  int chosen = -1, count = 0;
  for (int i = 0; i < list208.GetItemCount(); ++i)
    if (Bindable(i)) {
      ++count;
      chosen = i;
    }
  if (count > 1) {
    MessageBoxW(m_hWnd, L"特殊权限下替换图片关系时每次只能选择一张图片进行操作，请知悉！", L"温馨提示",
                MB_OK);
    return -2;
  }
  if (chosen >= 0 && static_cast<size_t>(chosen) < ServerCount() && !theApp.m_globleEditFlag)
    return -1;
  return chosen;
}

bool CMyVideo::ConfirmSpecial(const PictureRecord& x) {
  const wchar_t* text = x.kind == 1
      ? L"该图片是主材料图片，如果替换关系则此主图片对应材料下的所有有关图片将被删除！"
      : L"该图片是从图片，如果替换关系则与此图片相关的所有从图片将被删除";
  return MessageBoxW(m_hWnd, text, L"温馨提示", MB_OKCANCEL) == IDOK;
}

// Must run before x is retagged, because the copy keeps the binding as it was. An earlier copy
// with the same path is replaced, so repeated rebinding leaves just the latest previous state.
void CMyVideo::RecordRebinding(PictureRecord* x) {
  auto& replaced = Pictures().replaced;
  auto it = std::find_if(replaced.begin(), replaced.end(),
                         [&](const PictureRecord& p) { return p.path == x->path; });
  if (it != replaced.end()) replaced.erase(it);
  PictureRecord copy = *x;
  copy.state = kBeforeRebinding;
  replaced.push_back(copy);
  x->state = kServerRebound;
}

void CMyVideo::OnSpecialSelectType() {
  VLOG("enter OnSpecialSelectType");
  size_t entriesBefore = mainEntries.size();
  int item = SingleSpecialItem();
  if (item == -2) return;
  firstTypeSelection = list203.GetCurSel();
  secondTypeSelection = list204.GetCurSel();
  std::wstring type = StripLineNumber(list203.GetText(firstTypeSelection));
  PictureRecord* x = item >= 0 ? RecordById(item) : nullptr;
  bool asAsked = x && x->kind == 1 && IsMainOf(x->typeTag, type);
  if (x && !type.empty() && !asAsked) {
    // New pictures have no server binding to record, so they take the ordinary path without a
    // question.
    if (x->state == kNewPicture) {
      OnSelectType();
      return;
    }
    ParsedTag old = ParseTag(x->typeTag);
    if (!old.valid) {
      OnSelectType();  // an unbound server picture binds as usual
      return;
    }
    if (!ConfirmSpecial(*x)) {
      // Cancelling changes no tag, but checks and captions still need their refresh.
      FinishBinding(entriesBefore, false);
      return;
    }
    RecordRebinding(x);
    int v = 1;
    for (const auto& r : Pictures().pictures)
      if (IsMainOf(r.typeTag, type)) v = std::max(v, r.mainIndex + 1);
    x->mainIndex = v;
    x->typeTag = MainTag(type, v);
    x->subIndex = 0;
    x->kind = 1;
    if (!old.secondary) {
      // Reaches the whole old type, other main pictures included, and not just the slot of x.
      for (auto& r : Pictures().pictures)
        if (&r != x && ParseTag(r.typeTag).type == old.type && ParseTag(r.typeTag).valid) Mark(&r);
      RenumberAfterMain(old.type, old.main);
      DropSlotEntry(old.type);
    } else {
      // Here x was a secondary picture: its siblings in the slot are marked, while their main
      // picture stays.
      for (auto& r : Pictures().pictures)
        if (&r != x && IsSecondaryOfSlot(r.typeTag, old.type, old.main)) Mark(&r);
      RenumberAfterSecondary(old.type, old.main, old.sub);
    }
    if (!HasSlotEntry(mainEntries, type, v)) mainEntries.push_back(SecondaryTag(type, v, 0));
  }
  // CommonEnding clears checks but not selections, so the selection is cleared here.
  for (int i = 0; i < list208.GetItemCount(); ++i) list208.SetSelected(i, false);
  FinishBinding(entriesBefore, false);
  VLOG("leave OnSpecialSelectType");
}

void CMyVideo::OnSpecialSelectSecondType() {
  VLOG("enter OnSpecialSelectSecondType");
  size_t entriesBefore = mainEntries.size();
  int item = SingleSpecialItem();
  if (item == -2) return;
  firstTypeSelection = list203.GetCurSel();
  secondTypeSelection = list204.GetCurSel();
  ParsedTag slot = ParseTag(StripLineNumber(list204.GetText(secondTypeSelection)));
  auto& pictures = Pictures().pictures;
  PictureRecord* x = item >= 0 ? RecordById(item) : nullptr;
  if (x && slot.valid && !IsSecondaryOfSlot(x->typeTag, slot.type, slot.main)) {
    if (x->state == kNewPicture) {
      OnSelectSecondType();
      return;
    }
    ParsedTag old = ParseTag(x->typeTag);
    // An unbound picture has no related ones to lose, so no question is asked, but its rebinding
    // is still recorded.
    if (old.valid && !ConfirmSpecial(*x)) {
      FinishBinding(entriesBefore, true);
      return;
    }
    // True when a main picture is bound to the slot it heads itself. It cannot be its own
    // secondary, so it is cleared and marked for removal instead.
    bool ownSlot = old.valid && !old.secondary && old.type == slot.type && old.main == slot.main;
    if (ownSlot) {
      ClearRecord(x);
      Mark(x);
    } else {
      RecordRebinding(x);
    }
    // Works from old, which was parsed before x could be cleared, so it holds for the own-slot
    // case too.
    if (old.valid && !old.secondary) {
      for (auto& r : pictures)
        if (IsSecondaryOfSlot(r.typeTag, old.type, old.main)) Mark(&r);
      RenumberAfterMain(old.type, old.main);
      DropSlotEntry(old.type);
    } else if (old.valid) {
      for (auto& r : pictures)
        if (&r != x && IsSecondaryOfSlot(r.typeTag, old.type, old.main)) Mark(&r);
    }
    if (!ownSlot) {
      int w = 1;
      for (const auto& r : pictures)
        if (IsSecondaryOfSlot(r.typeTag, slot.type, slot.main)) w = std::max(w, r.subIndex + 1);
      x->subIndex = w;
      x->typeTag = SecondaryTag(slot.type, slot.main, w);
    }
    // Kind 0 belongs to the own-slot case, where the tag was cleared and no new one given.
    x->kind = x->typeTag.empty() ? 0 : 2;
  }
  // Slots whose main picture is gone: their pictures go too.
  for (auto it = mainEntries.begin(); it != mainEntries.end();) {
    ParsedTag e = ParseTag(*it);
    std::wstring mainTag = MainTag(e.type, e.main);
    bool present = std::any_of(pictures.begin(), pictures.end(), [&](const PictureRecord& r) {
      // A marked main picture counts as gone even while it still carries its tag.
      return r.typeTag == mainTag && r.state != kServerMarked && r.state != kNewMarked;
    });
    if (present) {
      ++it;
      continue;
    }
    for (auto& r : pictures)
      if (IsSecondaryOfSlot(r.typeTag, e.type, e.main)) Mark(&r);
    it = mainEntries.erase(it);
  }
  for (int i = 0; i < list208.GetItemCount(); ++i) list208.SetSelected(i, false);
  FinishBinding(entriesBefore, true);
  VLOG("leave OnSpecialSelectSecondType");
}

void CMyVideo::UnbindOrphans() {
  for (auto& r : Pictures().pictures) {
    if (r.kind != 2) continue;
    ParsedTag tag = ParseTag(r.typeTag);
    // With no entries left, every secondary picture is an orphan. Otherwise a missing slot counts
    // only outside special mode.
    bool orphan = mainEntries.empty() ||
                  (!HasSlotEntry(mainEntries, tag.type, tag.main) && !theApp.bSpecialEditFlag);
    if (orphan) {
      r.typeTag.clear();
      r.kind = 0;
      // Captions were written before this point in FinishBinding, so the row is cleared directly.
      list208.SetItemText(r.id, 0, L"");
    }
  }
}

}  // namespace velmora
