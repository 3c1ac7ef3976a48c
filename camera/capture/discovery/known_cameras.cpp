/*
 * Holds the known id pairs of each slot and the rules that turn a property range into a model
 * type. Discovery first asks for the first known pair among the present devices, then reads that
 * camera's ranges and passes them to the slot's classifier. Nothing here opens a device or keeps
 * changing state, so results depend only on the arguments.
 */
#include "capture/discovery/known_cameras.h"

#include <cwchar>
#include <iterator>

namespace mvcam {

namespace {

// The order is the priority: with both 1A2B and A640 of 3C4D attached, 1A2B is chosen because it
// comes first. Ids must be written in upper case, since they are compared exactly.
const IdPair kDocumentCameras[] = {
    {L"3C4D", L"1A2B"}, {L"1C4D", L"1A2B"}, {L"3C4D", L"A1F4"}, {L"3C4D", L"A0C8"}, {L"3C4D", L"B1F4"},
    {L"3C4D", L"A3E8"}, {L"3C4F", L"A3E8"}, {L"3C4D", L"A4B0"}, {L"3C4D", L"A514"}, {L"3C4D", L"53E8"},
    {L"3C4D", L"A320"}, {L"3C4D", L"A640"}, {L"3C4D", L"2B1A"}, {L"3C4D", L"1B2C"}, {L"1772", L"1012"},
    {L"05DA", L"F052"}, {L"3C4D", L"B514"}, {L"3C4D", L"B640"}, {L"3C4D", L"B708"}, {L"3C4E", L"B1F4"},
    {L"3C4D", L"B3E8"}, {L"3C4D", L"B320"}, {L"3C4D", L"B0C8"}, {L"3C4D", L"C514"}, {L"3C4D", L"C640"},
    {L"3C4D", L"C708"}, {L"3C4D", L"D44C"}, {L"3C4D", L"D514"}, {L"3C4D", L"E0C8"}, {L"3C4D", L"F0C8"},
};

const IdPair kPortraitCameras[] = {
    {L"1E4E", L"A0C8"}, {L"1E4E", L"0109"}, {L"1E4E", L"012C"}, {L"1E4E", L"01F4"},
    {L"1E4E", L"B0C8"}, {L"1E4E", L"0320"}, {L"1E4E", L"E0C8"}, {L"1E4E", L"F0C8"},
};

// E0C8 and F0C8 also occur in the portrait table, where only the vendor id 1E4E instead of 1E4F
// keeps the two slots apart.
const IdPair kThirdCameras[] = {
    {L"1E4E", L"010A"},
    {L"1E4F", L"E0C8"},
    {L"1E4F", L"F0C8"},
};

// The portrait and third cameras share their classes.
int SmallCameraModelType(const PropertyRange& s, bool knows97) {
  // The default value picks the class, and 28 needs the maximum as well: 100 gives 3, 6 gives 1,
  // and any other maximum gives -1.
  switch (s.defaultValue) {
    case 3:
      return 2;
    case 4:
      return 0;
    case 28:
      return s.maximum == 100 ? 3 : s.maximum == 6 ? 1 : -1;
    case 50:
    case 98:
      return 4;
    case 97:
      return knows97 ? 4 : -1;
    default:
      return -1;
  }
}

}  // namespace

const IdPair* KnownCameraPairs(int slot, size_t& count) {
  switch (slot) {
    case 0:
      count = std::size(kDocumentCameras);
      return kDocumentCameras;
    case 1:
      count = std::size(kPortraitCameras);
      return kPortraitCameras;
    case 2:
      count = std::size(kThirdCameras);
      return kThirdCameras;
    default:
      count = 0;
      return nullptr;
  }
}

// Both ids must match within the same entry; a vendor id from one device and a product id from
// another do not count.
bool FindVideoDevice(const VideoDeviceList* list, const wchar_t* vid, const wchar_t* pid) {
  if (!list || !vid || !pid) return false;
  for (const VideoDeviceEntry& e : *list)
    if (e.vid == vid && e.pid == pid) return true;
  return false;
}

// The outer loop runs over the table, so the order in which the system lists devices has no
// influence. The result points into a constant table and stays valid when the device list changes.
const IdPair* FirstKnownCamera(const VideoDeviceList* list, int slot) {
  size_t count = 0;
  const IdPair* pairs = KnownCameraPairs(slot, count);
  for (size_t i = 0; i < count; ++i)
    if (FindVideoDevice(list, pairs[i].vid, pairs[i].pid)) return &pairs[i];
  return nullptr;
}

// These numbers are separate from the small cameras' ones: a default of 4 means model 0 there, but
// 10 or 4 here, depending on a maximum of 15 or 6.
int DocumentModelTypeFor(const PropertyRange& s, bool gainRangeRead) {
  switch (s.defaultValue) {
    case 3:
      return 1;
    case 4:
      return s.maximum == 15 ? 10 : s.maximum == 6 ? 4 : -1;
    case 5:
      return 11;
    case 7:
      return 9;
    case 10:
      return 5;
    case 28:
      return s.maximum == 100 ? 7 : s.maximum == 6 ? 8 : -1;
    case 40:
      return 0;
    case 50:
      return gainRangeRead ? 12 : 6;
    case 98:
      return 12;
    default:
      return -1;
  }
}

int PortraitModelTypeFor(const PropertyRange& s) { return SmallCameraModelType(s, true); }

int ThirdModelTypeFor(const PropertyRange& s) { return SmallCameraModelType(s, false); }

}  // namespace mvcam
