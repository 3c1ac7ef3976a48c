// Arbitrary tags, states and operator actions through binding, deletion
// and the reports: ids stay equal to item indexes and nothing crashes.
#include "dialog_input.h"
#include "module_state.h"
#include "picture_dialog.h"
#include "picture_reports.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velmora;

namespace {

// The names are chosen to confuse tag parsing: one is part of another, one contains the underscore
// that separates indexes, and one has brackets of its own.
const wchar_t* const kTypes[] = {L"T", L"证", L"身份证", L"T_x", L"A[b]"};
const int kStates[] = {0, 1, 2, 3, 4, 5, 6, 10, 11};

// Turns the input into small choices, one byte each. After the end it answers 0, so input of any
// length makes a complete run. modulo must be above 0, which is why callers pass a count plus one
// or check the count first.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  int Next(int modulo) { return More() ? data[at++] % modulo : 0; }
};

// Yields an unbound tag, Type[n], Type[n_m] or, by default, one whose closing bracket is missing.
std::wstring Tag(Reader* in) {
  switch (in->Next(4)) {
    case 0: return L"";
    case 1: return std::wstring(kTypes[in->Next(5)]) + L"[" + std::to_wstring(in->Next(13)) + L"]";
    case 2:
      return std::wstring(kTypes[in->Next(5)]) + L"[" + std::to_wstring(in->Next(13)) + L"_" +
             std::to_wstring(in->Next(13)) + L"]";
    default: return std::wstring(kTypes[in->Next(5)]) + L"[" + std::to_wstring(in->Next(3));
  }
}

}  // namespace

// Fontconfig keeps its caches for the life of the process; the dialog's
// captions bring it in.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  // Shared state is emptied before each input, so a crash depends on these bytes alone and can be
  // repeated.
  Pictures() = PictureLists{};
  Clicks() = PictureClicks{};
  theApp.downloadItems.clear();
  CMyVideo dialog;
  if (!dialog.Create(nullptr)) abort();
  dialog.SetTypeList({kTypes, kTypes + 5});
  int records = in.Next(12);
  for (int i = 0; i < records; ++i)
    dialog.AddDownloadedPicture(L"n" + std::to_wstring(i), Tag(&in), L"/nonexistent/p.dat",
                                kStates[in.Next(9)], L"f");
  // The download list may be shorter than the picture list, from 0 entries up to one per record.
  theApp.downloadItems.resize(static_cast<size_t>(in.Next(records + 1)));
  // The cap of 24 steps keeps long inputs from slowing down the run.
  for (int step = 0; step < 24 && in.More(); ++step) {
    theApp.m_globleEditFlag = in.Next(2);
    theApp.bSpecialEditFlag = in.Next(2);
    int count = dialog.list208.GetItemCount();
    if (count > 0) dialog.list208.SetCheck(in.Next(count), TRUE);
    switch (in.Next(7)) {
      // The range starts at -1, so picking no line is covered as well.
      case 0: input::PickLine(dialog.list203, in.Next(6) - 1); break;
      case 1: input::PickLine(dialog.list204, in.Next(dialog.list204.GetCount() + 1) - 1); break;
      // Goes up to count itself, one past the last item, so an index out of range is tried too.
      case 2: if (count > 0) dialog.DeleteItem(in.Next(count + 1)); break;
      case 3: dialog.DeleteCheckedPictures(); break;
      case 4:
        Clicks().clickedItem = in.Next(count + 1);
        Clicks().clickedState = kStates[in.Next(9)];
        dialog.OnDele();
        break;
      case 5: dialog.AddPicture(L"c" + std::to_wstring(step), L"/nonexistent/c.dat"); dialog.AddThumbnail(false); break;
      default: input::ClickBox(dialog.check210); break;
    }
    const auto& pictures = Pictures().pictures;
    // Checked after each step, so a failure points to the action that broke it. Items and records
    // are matched by position, so a missing renumbering after a deletion would make later clicks
    // act on the wrong picture.
    if (dialog.list208.GetItemCount() != static_cast<int>(pictures.size())) abort();
    for (size_t i = 0; i < pictures.size(); ++i)
      if (pictures[i].id != static_cast<int>(i)) abort();
  }
  std::vector<std::wstring> out;
  // The reports run once on whatever the steps left behind. Their results are not compared: the
  // point is that they get through odd tags, states and absent files.
  BuildNewEntries();
  BuildKeptEntries(&out);
  BuildDeletedEntries(&out);
  BuildReplacedEntries(&out);
  CheckPicturesBound();
  CheckAllTypesBound(dialog);
  std::wstring text;
  FindOversizedPicture(1, 1, &text);
  return 0;
}
