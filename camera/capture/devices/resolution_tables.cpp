/*
 * Builds the resolution list of a camera slot and looks up default capture sizes.
 * BuildSlotResolutionList empties the list, lets a callback add the reported sizes, merges the
 * first table row that matches the model type and ids, and then usually sorts. The merge has to
 * follow the callback because it adds nothing to an empty list. The getters read what DeviceLists
 * holds without creating lists. Some model types take entry 0 as their default size, so for them
 * the list must be built before the defaults are asked for.
 */
#include "capture/devices/resolution_tables.h"

#include <cwchar>
#include <initializer_list>
#include <utility>

namespace mvcam {

namespace {

struct Size {
  int32_t width, height;
};

// A null id matches nothing, not even another null. The comparison is case-sensitive and the
// tables are in upper case, as are the ids in VideoDeviceEntry.
bool Same(const wchar_t* a, const wchar_t* b) { return a && b && std::wcscmp(a, b) == 0; }

// A row of the document camera's built-in table: model types first..last
// with these ids add these sizes, in this order.
struct BuiltInRow {
  // Both ends are included. The portrait and third camera rows use 0 to 0, and their callers pass
  // model type 0 to match.
  int firstModel, lastModel;
  const wchar_t* vid;
  const wchar_t* pid;
  std::initializer_list<Size> sizes;
};

// For each model type the first matching row applies. (Model type 6 tests
// its two rows one after the other; as they name different ids, at most
// one of them matches, so the rule is the same.)
const BuiltInRow kDocumentBuiltIns[] = {
    {0, 3, L"3C4D", L"53E8", {{3264, 2448}, {3742, 2806}}},
    {4, 4, L"3C4D", L"A3E8", {{3742, 2806}}},
    {4, 4, L"05DA", L"F052", {{3742, 2806}}},
    {4, 4, L"3C4D", L"A4B0", {{3742, 2806}, {4000, 3000}}},
    {4, 4, L"3C4D", L"A514", {{3742, 2806}, {4160, 3120}}},
    {4, 4, L"3C4D", L"A640", {{3742, 2806}, {4000, 3000}, {4608, 3456}}},
    {5, 5, L"3C4D", L"B640", {{4608, 3456}}},
    {5, 5, L"3C4D", L"B708", {{4608, 3456}, {4904, 3678}}},
    {6, 6, L"3C4D", L"B3E8", {{3742, 2806}}},
    {6, 6, L"3C4D", L"B640", {{3742, 2806}, {4160, 3120}, {4608, 3456}}},
    {10, 10, L"3C4D", L"C640", {{4608, 3456}}},
    {10, 10, L"3C4D", L"C708", {{4904, 3678}, {4608, 3456}}},
    {11, 11, L"3C4D", L"D514", {{4160, 3120}}},
};

// The portrait and third cameras' built-in sizes, by ids alone.
const BuiltInRow kCameraBuiltIns[] = {
    {0, 0, L"1E4E", L"012C", {{2048, 1536}}},
    {0, 0, L"1E4E", L"01F4", {{2048, 1536}, {2592, 1944}}},
    {0, 0, L"1E4E", L"0320", {{3264, 2448}}},
};

// A row of the document camera's defaults; null ids match any camera.
struct DefaultRow {
  // Rows with null ids act as the fallback for their model types, so they must stay below the rows
  // with specific ids: the search stops at the first match.
  int firstModel, lastModel;
  const wchar_t* vid;
  const wchar_t* pid;
  Size size;
  int32_t dpi;
};

// Note 4208 (not 4160) for C514 and 348 (not 345) dpi for A514: the models
// are documented so.
const DefaultRow kDocumentDefaults[] = {
    {0, 3, L"3C4D", L"53E8", {3742, 2806}, 310},
    {0, 3, nullptr, nullptr, {2592, 1944}, 215},
    {4, 4, L"3C4D", L"A3E8", {3742, 2806}, 310},
    {4, 4, L"05DA", L"F052", {3742, 2806}, 310},
    {4, 4, L"3C4D", L"A4B0", {4000, 3000}, 332},
    {4, 4, L"3C4D", L"A514", {4160, 3120}, 348},
    {4, 4, L"3C4D", L"A640", {4608, 3456}, 382},
    {4, 4, nullptr, nullptr, {3264, 2448}, 270},
    {5, 5, L"3C4D", L"B640", {4608, 3456}, 382},
    {5, 5, L"3C4D", L"B708", {4904, 3678}, 407},
    {5, 5, nullptr, nullptr, {4160, 3120}, 345},
    {6, 6, L"3C4D", L"B3E8", {3742, 2806}, 310},
    {8, 8, L"3C4D", L"A0C8", {1600, 1200}, 130},
    {9, 9, L"3C4D", L"1A2B", {2592, 1944}, 215},
    {9, 9, L"3C4D", L"1B2C", {2592, 1944}, 215},
    {10, 10, L"3C4D", L"C514", {4208, 3120}, 345},
    {10, 10, L"3C4D", L"C640", {4608, 3456}, 382},
    {10, 10, L"3C4D", L"C708", {4904, 3678}, 407},
    {11, 11, L"3C4D", L"D44C", {3840, 2880}, 320},
    {11, 11, L"3C4D", L"D514", {4160, 3120}, 345},
    {12, 12, L"3C4D", L"E0C8", {1920, 1080}, 130},
};

bool RowMatches(int firstModel, int lastModel, const wchar_t* rowVid, const wchar_t* rowPid, int modelType,
                const wchar_t* vid, const wchar_t* pid) {
  if (modelType < firstModel || modelType > lastModel) return false;
  // A row without ids accepts whatever the camera reports, null included.
  if (!rowVid) return true;
  return Same(rowVid, vid) && Same(rowPid, pid);
}

template <size_t N>
void AddFirstMatchingRow(const BuiltInRow (&rows)[N], ResolutionList* list, int modelType, const wchar_t* vid,
                         const wchar_t* pid) {
  // A slot whose list was never made is left that way.
  if (!list) return;
  for (const BuiltInRow& row : rows) {
    if (!RowMatches(row.firstModel, row.lastModel, row.vid, row.pid, modelType, vid, pid)) continue;
    for (const Size& s : row.sizes) AddBuiltInResolution(*list, s.width, s.height);
    // Stops after one row. Model type 4 with 3C4D/A640 gets 3742x2806, 4000x3000 and 4608x3456, in
    // that order.
    return;
  }
}

// The pointer refers into the vector, so it is good only until the next push_back or swap.
ResolutionEntry* FindSize(ResolutionList& list, int32_t width, int32_t height) {
  for (ResolutionEntry& e : list)
    if (e.width == width && e.height == height) return &e;
  return nullptr;
}

bool SlotListEntry(const DeviceLists& lists, int slot, int index, uint8_t& flag, int32_t& width, int32_t& height,
                   int32_t& pixelCount) {
  const ResolutionList* list = lists.Resolutions(slot);
  // Checked here although GetResolutionEntry checks too, because that function overwrites the
  // outputs on a bad index and this one must leave them as they were.
  if (!list || index < 0 || static_cast<size_t>(index) >= list->size()) return false;
  return GetResolutionEntry(*list, index, width, height, pixelCount, flag);
}

// Width and height of entry 0 of the slot's list; 0 x 0 when it has none.
Size FirstEntry(const DeviceLists& lists, int slot) {
  // Stands in for a missing list, so that the out-of-range path of GetResolutionEntry supplies the
  // 0 x 0.
  static const ResolutionList kEmpty;
  const ResolutionList* list = lists.Resolutions(slot);
  Size size{};
  int32_t count = 0;
  uint8_t flag = 0;
  GetResolutionEntry(list ? *list : kEmpty, 0, size.width, size.height, count, flag);
  return size;
}

}  // namespace

void AddReportedResolution(ResolutionList& list, int32_t width, int32_t height) {
  if (FindSize(list, width, height)) return;
  // The product is an int32_t, so it has to stay below 2^31. The largest table size, 4904 x 3678,
  // gives 18036912.
  list.push_back({width, height, 1, width * height});
}

void AddBuiltInResolution(ResolutionList& list, int32_t width, int32_t height) {
  if (list.empty()) return;
  if (ResolutionEntry* e = FindSize(list, width, height)) {
    // The reported entry keeps its place and only loses the mark, so a size found in both sources
    // is listed once.
    e->flag = 0;
    return;
  }
  list.push_back({width, height, 0, width * height});
}

void AddDocumentBuiltInResolutions(DeviceLists& lists, int modelType, const wchar_t* vid, const wchar_t* pid) {
  // Looks the list up rather than creating it, so calling this before the list exists does
  // nothing.
  AddFirstMatchingRow(kDocumentBuiltIns, lists.Resolutions(0), modelType, vid, pid);
}

void AddPortraitBuiltInResolutions(DeviceLists& lists, const wchar_t* vid, const wchar_t* pid) {
  AddFirstMatchingRow(kCameraBuiltIns, lists.Resolutions(1), 0, vid, pid);
}

void AddThirdBuiltInResolutions(DeviceLists& lists, const wchar_t* vid, const wchar_t* pid) {
  AddFirstMatchingRow(kCameraBuiltIns, lists.Resolutions(2), 0, vid, pid);
}

// Equal counts do not keep their order. With A and B at 100 and C at 200, position 0 swaps A with
// C and the result is C, B, A; a stable sort would give C, A, B and change the indexes callers
// see.
void SortResolutionList(ResolutionList& list) {
  for (size_t i = 0; i < list.size(); ++i)
    for (size_t k = i + 1; k < list.size(); ++k)
      if (list[i].pixelCount < list[k].pixelCount) std::swap(list[i], list[k]);
}

void BuildSlotResolutionList(DeviceLists& lists, int slot, const wchar_t* vid, const wchar_t* pid, int modelType,
                             const ReportedSizesReader& readReported) {
  // Must come before EnsureResolutions, which indexes its array with the slot unchecked.
  if (slot < 0 || slot >= kSlotCount) return;
  ResolutionList& list = lists.EnsureResolutions(slot);
  list.clear();
  // Without a reader the list stays empty, and the built-in sizes are then skipped as well.
  if (readReported) readReported(list);
  bool direct;
  if (slot == 0) {
    AddDocumentBuiltInResolutions(lists, modelType, vid, pid);
    // These model types keep the reader's order, so entry 0 is the first size it added, which
    // GetDocumentCameraDefaults returns for 301 to 303. No built-in row covers them, as the table
    // ends at model type 11.
    direct = modelType >= 301;
  } else {
    if (slot == 1)
      AddPortraitBuiltInResolutions(lists, vid, pid);
    else
      AddThirdBuiltInResolutions(lists, vid, pid);
    // Here the built-in sizes are still merged, behind the reported ones, because the rows for
    // these slots ignore the model type.
    direct = modelType >= 100;
  }
  if (!direct) SortResolutionList(list);
}

bool GetResolutionEntry(const ResolutionList& list, int index, int32_t& width, int32_t& height, int32_t& pixelCount,
                        uint8_t& flag) {
  // The negative test must come first, since the cast would turn -1 into a huge index.
  if (index < 0 || static_cast<size_t>(index) >= list.size()) {
    width = height = pixelCount = 0;
    flag = 1;
    return false;
  }
  const ResolutionEntry& e = list[static_cast<size_t>(index)];
  width = e.width;
  height = e.height;
  pixelCount = e.pixelCount;
  flag = e.flag;
  return true;
}

bool GetResolutionListEntry(const DeviceLists& lists, int index, uint8_t& flag, int32_t& width, int32_t& height,
                            int32_t& pixelCount) {
  return SlotListEntry(lists, 0, index, flag, width, height, pixelCount);
}

bool GetPortraitResolutionListEntry(const DeviceLists& lists, int index, uint8_t& flag, int32_t& width,
                                    int32_t& height, int32_t& pixelCount) {
  return SlotListEntry(lists, 1, index, flag, width, height, pixelCount);
}

bool GetThirdResolutionListEntry(const DeviceLists& lists, int index, uint8_t& flag, int32_t& width,
                                 int32_t& height, int32_t& pixelCount) {
  return SlotListEntry(lists, 2, index, flag, width, height, pixelCount);
}

void GetDocumentCameraDefaults(const DeviceLists& lists, int modelType, const wchar_t* vid, const wchar_t* pid,
                               int32_t& width, int32_t& height, int32_t& xDpi, int32_t& yDpi) {
  // These types set only the size and leave both dpi values as the caller had them. A missing or
  // empty list gives 0 x 0.
  if (modelType >= 301 && modelType <= 303) {
    Size first = FirstEntry(lists, 0);
    width = first.width;
    height = first.height;
    return;
  }
  // Model type 4 with 3C4D/A514 gets 4160x3120 at 348 dpi, and with unknown ids 3264x2448 at 270.
  // Model type 6 has no fallback row, so unknown ids leave the outputs as they were.
  for (const DefaultRow& row : kDocumentDefaults) {
    if (!RowMatches(row.firstModel, row.lastModel, row.vid, row.pid, modelType, vid, pid)) continue;
    width = row.size.width;
    height = row.size.height;
    xDpi = yDpi = row.dpi;
    return;
  }
}

void GetCameraDefaults(int modelType, int32_t& width, int32_t& height, const DeviceLists& lists) {
  // Stays -1 x -1 for a model type not listed below, which differs from the 0 x 0 that types 100
  // and 101 give when their slot has no entries.
  Size size{-1, -1};
  switch (modelType) {
    case 0:
    case 4:
      size = {1280, 720};
      break;
    case 1:
    case 2:
      size = {640, 480};
      break;
    case 3:
      size = {1280, 480};
      break;
    // Types 100 and 101 read slot 1 and slot 2, whose lists are left unsorted for these types, so
    // the size is the first one added.
    case 100:
      size = FirstEntry(lists, 1);
      break;
    case 101:
      size = FirstEntry(lists, 2);
      break;
    default:
      break;
  }
  width = size.width;
  height = size.height;
}

}  // namespace mvcam
