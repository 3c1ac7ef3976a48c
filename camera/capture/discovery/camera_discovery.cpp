/*
 * Decides which attached camera serves each of the three slots and builds that slot's resolution
 * list. A finder matches the present devices against the slot's table of known ids, then opens the
 * match once to derive its model type from its property ranges. The ids and model type it returns
 * are what the list builders take as input. All of them work on the caller's DeviceLists, whose
 * device list is shared by the three finders, so a device attached after it was filled is not
 * noticed until it is emptied.
 */
#include "capture/discovery/camera_discovery.h"

#include "capture/devices/resolution_tables.h"
#include "capture/discovery/camera_queries.h"
#include "capture/discovery/known_cameras.h"

#include <cwchar>

namespace mvcam {

namespace {

// The device list, enumerated when it holds nothing yet.
const VideoDeviceList& PresentDevices(DeviceLists& lists) {
  VideoDeviceList& list = lists.EnsureVideoDevices();
  if (list.empty()) EnumerateVideoDevices(list);
  return list;
}

// Clears the whole field and copies at most four characters, so the result is terminated whatever
// the input length: "3C4D5" becomes "3C4D" and null becomes an empty id.
void CopyId(wchar_t (&out)[kDeviceIdChars], const wchar_t* id) {
  std::wmemset(out, L'\0', kDeviceIdChars);
  if (id) std::wcsncpy(out, id, kDeviceIdChars - 1);
}

bool Empty(const wchar_t* id) { return !id || !id[0]; }

// The slot and the probe must belong together, since the slot picks the id table and the probe
// picks the matching classes.
int FindSmallCamera(DeviceLists& lists, int slot, int (*probe)(const wchar_t*, const wchar_t*),
                    wchar_t (&vid)[kDeviceIdChars], wchar_t (&pid)[kDeviceIdChars], int32_t& modelType) {
  const IdPair* pair = FirstKnownCamera(&PresentDevices(lists), slot);
  CopyId(vid, pair ? pair->vid : nullptr);
  CopyId(pid, pair ? pair->pid : nullptr);
  // With no match both ids are empty here and the probe answers -1 for them, so the not-found case
  // needs no branch.
  modelType = probe(vid, pid);
  return 0;
}

void BuildSlotList(DeviceLists& lists, int slot, const wchar_t* vid, const wchar_t* pid, int modelType, bool mjpg) {
  BuildSlotResolutionList(lists, slot, vid, pid, modelType,
                          [&](ResolutionList& list) { ReadDeviceResolutions(list, vid, pid, mjpg); });
}

}  // namespace

int FindDocumentCamera(DeviceLists& lists, int32_t& modelType, wchar_t (&vid)[kDeviceIdChars],
                       wchar_t (&pid)[kDeviceIdChars], wchar_t (&name)[kDeviceNameChars]) {
  const VideoDeviceList& devices = PresentDevices(lists);
  wchar_t foundVid[kDeviceIdChars] = {};
  wchar_t foundPid[kDeviceIdChars] = {};
  wchar_t foundName[kDeviceNameChars] = {};
  // A known USB camera wins, and the streamer scan, which can pause between attempts, runs only
  // without one. If the probe fits no class the model type is -1 but the ids are still filled,
  // which tells this apart from finding nothing.
  if (const IdPair* pair = FirstKnownCamera(&devices, 0)) {
    CopyId(foundVid, pair->vid);
    CopyId(foundPid, pair->pid);
    modelType = ProbeDocumentModelType(foundVid, foundPid);
  } else {
    int scan = ScanStreamerDevice(foundName);
    // The scan also returns 0 when its attempts run out without an answer, so a streamer counts as
    // found only if a name was written too.
    modelType = scan == 0 && foundName[0] ? kModelNetworkStreamer : -1;
  }
  std::wmemcpy(vid, foundVid, kDeviceIdChars);
  std::wmemcpy(pid, foundPid, kDeviceIdChars);
  std::wmemcpy(name, foundName, kDeviceNameChars);
  return 0;
}

int FindPortraitCamera(DeviceLists& lists, wchar_t (&vid)[kDeviceIdChars], wchar_t (&pid)[kDeviceIdChars],
                       int32_t& modelType) {
  return FindSmallCamera(lists, 1, ProbePortraitModelType, vid, pid, modelType);
}

int FindThirdCamera(DeviceLists& lists, wchar_t (&vid)[kDeviceIdChars], wchar_t (&pid)[kDeviceIdChars],
                    int32_t& modelType) {
  return FindSmallCamera(lists, 2, ProbeThirdModelType, vid, pid, modelType);
}

// Needs no check for empty ids: the ranges then keep their -1024 defaults, which match no class
// and give -1.
int ProbeDocumentModelType(const wchar_t* vid, const wchar_t* pid) {
  ModelProbe probe = ProbeCameraRanges(vid, pid);
  return DocumentModelTypeFor(probe.sharpness, probe.gainRangeRead);
}

int ProbePortraitModelType(const wchar_t* vid, const wchar_t* pid) {
  if (Empty(vid) || Empty(pid)) return -1;
  return PortraitModelTypeFor(ProbeCameraRanges(vid, pid).sharpness);
}

int ProbeThirdModelType(const wchar_t* vid, const wchar_t* pid) {
  if (Empty(vid) || Empty(pid)) return -1;
  return ThirdModelTypeFor(ProbeCameraRanges(vid, pid).sharpness);
}

void BuildResolutionList(DeviceLists& lists, const wchar_t* vid, const wchar_t* pid, int modelType, bool mjpg) {
  BuildSlotList(lists, 0, vid, pid, modelType, mjpg);
}

void BuildPortraitResolutionList(DeviceLists& lists, const wchar_t* vid, const wchar_t* pid, int modelType,
                                 bool mjpg) {
  BuildSlotList(lists, 1, vid, pid, modelType, mjpg);
}

void BuildThirdResolutionList(DeviceLists& lists, const wchar_t* vid, const wchar_t* pid, int modelType,
                              bool mjpg) {
  BuildSlotList(lists, 2, vid, pid, modelType, mjpg);
}

}  // namespace mvcam
