// Resolution lists of the camera slots: the sizes a camera reports joined
// with the built-in sizes that some models take beyond what they report,
// ordered by pixel count; and the default capture size and dpi that a slot
// gets from its model type.
#pragma once

#include "capture/devices/device_lists.h"

#include <cstdint>
#include <functional>

namespace mvcam {

// Appends a reported size {width, height, flag 1} unless the list holds
// that size already.
void AddReportedResolution(ResolutionList& list, int32_t width, int32_t height);

// A size of a built-in table: an entry of the same size gets flag 0;
// another size is appended with flag 0; nothing happens to an empty list
// (a camera that reported nothing gets no built-in sizes either).
void AddBuiltInResolution(ResolutionList& list, int32_t width, int32_t height);

// The built-in sizes of the document camera (by model type and ids) and of
// the portrait and third cameras (by ids alone), into the slot's list when
// it exists.
void AddDocumentBuiltInResolutions(DeviceLists& lists, int modelType, const wchar_t* vid, const wchar_t* pid);
void AddPortraitBuiltInResolutions(DeviceLists& lists, const wchar_t* vid, const wchar_t* pid);
void AddThirdBuiltInResolutions(DeviceLists& lists, const wchar_t* vid, const wchar_t* pid);

// Largest pixel count first. Each position is compared with every later
// one and swapped when smaller, which fixes the order among equal counts.
void SortResolutionList(ResolutionList& list);

// Fills `slot`'s list afresh: made when missing and emptied, refilled by
// `readReported` (the camera's sizes, through AddReportedResolution), the
// slot's built-in sizes added, then sorted unless the model type selects
// the direct path (301 and above for slot 0, 100 and above for slots 1 and
// 2).
using ReportedSizesReader = std::function<void(ResolutionList&)>;
void BuildSlotResolutionList(DeviceLists& lists, int slot, const wchar_t* vid, const wchar_t* pid, int modelType,
                             const ReportedSizesReader& readReported);

// True and the entry's values when `index` is below the entry count;
// otherwise false with 0 x 0, pixel count 0 and flag 1.
bool GetResolutionEntry(const ResolutionList& list, int index, int32_t& width, int32_t& height,
                        int32_t& pixelCount, uint8_t& flag);

// False with the outputs untouched when the slot's list does not exist or
// the index is negative or past the end.
bool GetResolutionListEntry(const DeviceLists& lists, int index, uint8_t& flag, int32_t& width, int32_t& height,
                            int32_t& pixelCount);
bool GetPortraitResolutionListEntry(const DeviceLists& lists, int index, uint8_t& flag, int32_t& width,
                                    int32_t& height, int32_t& pixelCount);
bool GetThirdResolutionListEntry(const DeviceLists& lists, int index, uint8_t& flag, int32_t& width,
                                 int32_t& height, int32_t& pixelCount);

// The document camera's default size and dpi (both dpi the same value);
// model types without a matching row leave all four outputs unchanged.
void GetDocumentCameraDefaults(const DeviceLists& lists, int modelType, const wchar_t* vid, const wchar_t* pid,
                               int32_t& width, int32_t& height, int32_t& xDpi, int32_t& yDpi);
// The portrait and third cameras' default size; the dpi is not theirs to set.
void GetCameraDefaults(int modelType, int32_t& width, int32_t& height, const DeviceLists& lists);

}  // namespace mvcam
