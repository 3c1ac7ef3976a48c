// Stand-in for the outside capture library: it films the capture layer's
// cameras, turns frames, writes and cuts picture files and merges them
// into PDF files (README.md).
#include "YuCapture.h"

#include "camera_feed.h"
#include "merge.h"
#include "picture_files.h"
#include "script.h"

#include <w32/path.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr char kScript[] = "YUCAPTURE_SCRIPT";
// The general failure code. The two below it come only from CaptureImageFile, so a caller can tell
// a camera that sent nothing from a file that could not be written.
constexpr int kFailed = -1;
constexpr int kNoFrame = -2;
constexpr int kNotWritten = -3;
// How long a capture waits for the first frame of a camera just opened.
constexpr auto kFirstFrameWait = std::chrono::seconds(5);

// Passing null to a %s format is undefined, so journal lines put possibly null strings through
// this.
const char* Text(const char* s) { return s ? s : "(null)"; }

// Everything kept for one device number: its camera, its settings and its newest frame.
// `frameLock` guards the frame and its size, which the camera's thread writes; the settings are
// set under the library's lock.
struct Device {
  // The camera stops before the frame it feeds goes.
  ~Device() { stream.Close(); }

  // Declared first, so by itself it would be destroyed last, after the frame and the mutex its
  // callback uses. That is why the destructor closes it explicitly.
  standin::CameraStream stream;
  YuFrameFunction preview = nullptr;
  int rotateMode = 0;
  int colorStyle = 0;
  int autoCrop = 0;
  int crop[4] = {0, 0, 0, 0};
  // The newest frame, for captures.
  std::mutex frameLock;
  std::condition_variable frameCame;
  std::vector<uint8_t> frame;
  int width = 0, height = 0;
};

// The state shared by all entries, guarded by `lock`. Where a call needs a device's `frameLock`
// too, it takes `lock` first; Deliver takes only `frameLock`, so frames keep coming while a call
// holds `lock`.
struct Library {
  std::mutex lock;
  // Held by pointer so that a Device never moves: the frame callback of an open camera keeps its
  // address.
  std::map<int, std::unique_ptr<Device>> devices;
  std::vector<standin::CameraInfo> cameras;  // as last listed
  // These two maps own the strings whose pointers go to callers. Such a pointer holds until the
  // same name is asked for again.
  std::map<int, std::string> names;
  std::map<std::pair<int, int>, std::string> typeNames;
  std::vector<std::string> pdfList;

  // Makes the entry on first use, so settings and the preview function can be given before the
  // camera is opened.
  Device& At(int device) {
    std::unique_ptr<Device>& d = devices[device];
    if (!d) d = std::make_unique<Device>();
    return *d;
  }
  // The media types of a camera, in the order they first appear.
  std::vector<std::string> Types(int device) {
    // A type's place in this list is its media type number. Formats YUY2, MJPG, YUY2 give YUY2 as
    // 0 and MJPG as 1. An unknown device gives an empty list.
    std::vector<std::string> types;
    if (device < 0 || device >= static_cast<int>(cameras.size())) return types;
    for (const standin::CameraFormat& f : cameras[static_cast<size_t>(device)].formats)
      if (std::find(types.begin(), types.end(), f.type) == types.end()) types.push_back(f.type);
    return types;
  }
  std::vector<standin::CameraFormat> Sizes(int device, int type) {
    std::vector<standin::CameraFormat> sizes;
    std::vector<std::string> types = Types(device);
    // An unknown device has no types, so this check also keeps the camera index below in range.
    // With the formats YUY2, MJPG, YUY2, type 0 has two sizes and type 1 has one.
    if (type < 0 || type >= static_cast<int>(types.size())) return sizes;
    for (const standin::CameraFormat& f : cameras[static_cast<size_t>(device)].formats)
      if (f.type == types[static_cast<size_t>(type)]) sizes.push_back(f);
    return sizes;
  }
  void Refresh() { cameras = standin::ListCameras(); }
};

Library& Lib() {
  // Its cameras stop when the library is unloaded. Made when the library
  // loads (OnLoad), so that at process exit it outlives whoever loaded it:
  // exit handlers run in the reverse order of their making, and a caller
  // that shuts the library down from its own (the capture build of
  // vistrel) finished making its after loading this one.
  static Library lib;
  return lib;
}

// Delivers one frame: a buffer of its own for the preview function, which
// then becomes the newest frame (the one before is freed).
void Deliver(Device* d, const uint8_t* pixels, int width, int height) {
  // The preview function takes a writable pointer, so it gets a copy. What it changes there also
  // shows in later captures, as this same buffer becomes the newest frame.
  std::vector<uint8_t> frame(pixels, pixels + standin::FrameBytes(width, height));
  // Runs without `frameLock`, so a slow preview does not hold up a capture of the frame before.
  if (YuFrameFunction preview = d->preview)
    preview(frame.data(), width, height, static_cast<int>(frame.size()));
  std::lock_guard<std::mutex> lock(d->frameLock);
  // Swapping keeps the locked stretch short. The old frame, now in the local vector, is freed
  // after the lock is released.
  d->frame.swap(frame);
  d->width = width;
  d->height = height;
  d->frameCame.notify_all();
}

int InitCameraLib() {
  // Nothing needs preparing: the library object exists from loading on and devices are made on
  // demand, so the other calls work without this one.
  standin::Journal(kScript, "camInitCameraLib -> 0");
  return 0;
}

int UnInitCameraLib() {
  Library& lib = Lib();
  std::map<int, std::unique_ptr<Device>> devices;
  {
    std::lock_guard<std::mutex> lock(lib.lock);
    // The devices are taken out under the lock but destroyed after it, so other calls need not
    // wait while the cameras stop. Settings and preview functions go with them; the camera list
    // and the PDF list stay.
    devices.swap(lib.devices);
  }
  devices.clear();  // stops every camera
  standin::Journal(kScript, "camUnInitCameraLib -> 0");
  return 0;
}

int GetDevCount(int* count) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  // Refreshes the camera list even when `count` is null and the call fails.
  lib.Refresh();
  int n = static_cast<int>(lib.cameras.size());
  if (count) *count = n;
  standin::Journal(kScript, "camGetDevCount -> %d", n);
  return count ? 0 : kFailed;
}

const char* GetDevName(int device) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  lib.Refresh();
  const char* name = nullptr;
  if (device >= 0 && device < static_cast<int>(lib.cameras.size())) {
    // Copied because the next Refresh replaces `cameras`, and a pointer into it would dangle.
    lib.names[device] = lib.cameras[static_cast<size_t>(device)].name;
    name = lib.names[device].c_str();
  }
  standin::Journal(kScript, "camGetDevName %d -> %s", device, Text(name));
  return name;
}

int GetMediaTypeCount(int device, int* count) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  // The type name and resolution calls do not refresh but use the list as last read here or by the
  // device calls, so type and size numbers stay matched to these counts. Before any refresh they
  // find no cameras. An unknown device counts as 0 types, with success.
  lib.Refresh();
  int n = static_cast<int>(lib.Types(device).size());
  if (count) *count = n;
  standin::Journal(kScript, "camGetMediaTypeCount %d -> %d", device, n);
  return count ? 0 : kFailed;
}

const char* GetMediaTypeName(int device, int mediaType) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  std::vector<std::string> types = lib.Types(device);
  const char* name = nullptr;
  if (mediaType >= 0 && mediaType < static_cast<int>(types.size())) {
    std::string& kept = lib.typeNames[{device, mediaType}];
    // A script may give the types other names, in order.
    std::vector<std::string> renamed = standin::Script::Load(kScript).List("media_type_names");
    // Renaming goes by position: one scripted name replaces type 0 only, and type 1 keeps its own.
    // Numbers and sizes are unaffected.
    kept = static_cast<size_t>(mediaType) < renamed.size() ? renamed[static_cast<size_t>(mediaType)]
                                                            : types[static_cast<size_t>(mediaType)];
    name = kept.c_str();
  }
  standin::Journal(kScript, "camGetMediaTypeName %d %d -> %s", device, mediaType, Text(name));
  return name;
}

int GetResolutionCount(int device, int mediaType, int* count) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  // An unknown device or type is not an error here: the count is 0 and the call succeeds.
  int n = static_cast<int>(lib.Sizes(device, mediaType).size());
  if (count) *count = n;
  standin::Journal(kScript, "camGetResolutionCount %d %d -> %d", device, mediaType, n);
  return count ? 0 : kFailed;
}

int GetResolution(int device, int mediaType, int index, int* width, int* height) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  std::vector<standin::CameraFormat> sizes = lib.Sizes(device, mediaType);
  int result = kFailed;
  // The outputs are written only when both pointers are given and the index exists.
  if (width && height && index >= 0 && index < static_cast<int>(sizes.size())) {
    *width = sizes[static_cast<size_t>(index)].width;
    *height = sizes[static_cast<size_t>(index)].height;
    result = 0;
  }
  standin::Journal(kScript, "camGetResolution %d %d %d -> %d", device, mediaType, index, result);
  return result;
}

int OpenDev(int device, int format, int width, int height) {
  Library& lib = Lib();
  std::unique_lock<std::mutex> lock(lib.lock);
  Device& d = lib.At(device);
  // Closed before the frame is cleared, so the old camera cannot fill it again. A capture after
  // reopening then waits for a new frame instead of saving an old one.
  d.stream.Close();
  {
    std::lock_guard<std::mutex> frameLock(d.frameLock);
    d.frame.clear();
  }
  auto sink = [dp = &d](const uint8_t* pixels, int w, int h) { Deliver(dp, pixels, w, h); };
  // Format 1 accepts YUY2 only. Any other value tries MJPG and, if that fails, opens again with an
  // empty type name.
  bool opened = format == 1 ? d.stream.Open(device, "YUY2", width, height, sink)
                            : d.stream.Open(device, "MJPG", width, height, sink) ||
                                  d.stream.Open(device, "", width, height, sink);
  int result = opened ? 0 : kFailed;
  standin::Journal(kScript, "camOpenDev %d %d %d %d -> %d", device, format, width, height, result);
  return result;
}

int CloseDev(int device) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  auto it = lib.devices.find(device);
  int result = kFailed;
  // Only the stream is closed. The Device stays, so its settings and preview function still apply
  // after reopening. Closing a camera that is not open fails.
  if (it != lib.devices.end() && it->second->stream.open()) {
    it->second->stream.Close();
    result = 0;
  }
  standin::Journal(kScript, "camCloseDev %d -> %d", device, result);
  return result;
}

int RegCallBackPreviewImage(int device, YuFrameFunction function) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  // Works before or after opening. A null function turns the preview off, while frames are still
  // kept for captures.
  lib.At(device).preview = function;
  standin::Journal(kScript, "camRegCallBackPreviewImage %d -> 0", device);
  return 0;
}

// The settings kept per device: each call answers 0 and is journalled.
int SetSetting(const char* name, int device, int value, int Device::*field) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  lib.At(device).*field = value;
  standin::Journal(kScript, "%s %d %d -> 0", name, device, value);
  return 0;
}

int SetImageRotateMode(int device, int mode) {
  return SetSetting("camSetImageRotateMode", device, mode, &Device::rotateMode);
}
int SetImageColorStyle(int device, int style) {
  return SetSetting("camSetImageColorStyle", device, style, &Device::colorStyle);
}
int SetImageAutoCrop(int device, int on) { return SetSetting("camSetImageAutoCrop", device, on, &Device::autoCrop); }

int SetImageCusCropRect(int device, int left, int top, int right, int bottom) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  Device& d = lib.At(device);
  int rect[4] = {left, top, right, bottom};
  std::memcpy(d.crop, rect, sizeof rect);
  standin::Journal(kScript, "camSetImageCusCropRect %d %d %d %d %d -> 0", device, left, top, right, bottom);
  return 0;
}

int CaptureImageFile(int device, const char* path) {
  Library& lib = Lib();
  int result = kFailed;
  // Held until the picture is written, including the wait for a first frame, so the device cannot
  // be closed or removed meanwhile. Other calls that need this lock wait as well.
  std::unique_lock<std::mutex> lock(lib.lock);
  auto it = lib.devices.find(device);
  if (path && it != lib.devices.end() && it->second->stream.open()) {
    Device& d = *it->second;
    std::unique_lock<std::mutex> frameLock(d.frameLock);
    // Returns at once when a frame is already there. The condition is checked again after each
    // wake-up, so a spurious one does not end the wait early.
    if (!d.frameCame.wait_for(frameLock, kFirstFrameWait, [&] { return !d.frame.empty(); })) {
      result = kNoFrame;
    } else {
      // The capture is turned clockwise by the rotation mode's angle.
      int turns = d.rotateMode >= 1 && d.rotateMode <= 3 ? 4 - d.rotateMode : 0;
      // Mode 3 makes 1 quarter turn, mode 2 makes 2 and mode 1 makes 3 (270 degrees), matching the
      // angles in the header.
      std::vector<uint8_t> turned(d.frame.size());
      standin::RotateBottomUp(d.frame.data(), d.width, d.height, turns, turned.data());
      // An odd number of turns swaps the sides: 640 x 480 in mode 3 becomes 480 x 640.
      int w = turns % 2 ? d.height : d.width, h = turns % 2 ? d.width : d.height;
      // The pixels are in `turned` by now, so the camera can deliver again during the slower
      // colouring and writing.
      frameLock.unlock();
      cv::Mat picture = standin::PictureOfFrame(turned.data(), w, h);
      standin::ApplyColorStyle(&picture, d.colorStyle);
      result = standin::WritePicture(w32::ToHostPath(path), picture, 0) ? 0 : kNotWritten;
    }
  }
  standin::Journal(kScript, "camCaptureImageFile %d %s -> %d", device, Text(path), result);
  return result;
}

int CutImage(const char* path, int left, int top, int right, int bottom) {
  // A null path fails before any conversion. This works on the file alone and needs no open
  // camera.
  int result = path && standin::CutPictureFile(w32::ToHostPath(path), left, top, right, bottom) ? 0 : kFailed;
  standin::Journal(kScript, "camCutImage %s %d %d %d %d -> %d", Text(path), left, top, right, bottom, result);
  return result;
}

int RotateBuff(unsigned char* source, int width, int height, int size, int code, unsigned char* destination) {
  // The size must be exactly that of a frame of these dimensions, checked after both are known to
  // be positive. On a mismatch the destination is untouched. No lock or shared state is involved,
  // so the preview function can call this while another call holds the library's lock.
  bool fits = source && destination && width > 0 && height > 0 && code >= 0 && code <= 3 &&
              static_cast<size_t>(size) == standin::FrameBytes(width, height);
  if (fits) standin::RotateBottomUp(source, width, height, code, destination);
  // Called for every frame: no journal line, it would flood the file.
  return fits ? 0 : kFailed;
}

int AddFileToPDFList(const char* path) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  // Kept as given, in order and with duplicates; CombinePDF converts the paths later.
  if (path) lib.pdfList.push_back(path);
  standin::Journal(kScript, "camAddFileToPDFList %s -> %d", Text(path), path ? 0 : kFailed);
  return path ? 0 : kFailed;
}

// Merges the listed files into one PDF and empties the list.
int CombinePDF(const char* pdfPath, int quality) {
  Library& lib = Lib();
  std::vector<std::string> files;
  {
    std::lock_guard<std::mutex> lock(lib.lock);
    // The list is emptied whether or not the merge works, so after a failure the files must be
    // added again. Files added while a merge runs go into the next list.
    files.swap(lib.pdfList);
  }
  std::vector<std::string> hostFiles;
  for (const std::string& f : files) hostFiles.push_back(w32::ToHostPath(f));
  // Quality 0 selects the default; any other value is passed on unchanged.
  int q = quality == 0 ? standin::kDefaultJpegQuality : quality;
  // The checks come first, so a null target or an empty list never reaches the path conversion or
  // the merge.
  bool written = pdfPath && !hostFiles.empty() && yuconvert::MergeToPdf(hostFiles, w32::ToHostPath(pdfPath), q);
  int result = written ? 0 : kFailed;
  standin::Journal(kScript, "camCombinePDF %s %d -> %d", Text(pdfPath), quality, result);
  return result;
}

__attribute__((constructor)) void OnLoad() {
  // Called only to create the library object at load time, which the exit order described at Lib()
  // depends on.
  Lib();
  standin::Journal(kScript, "load");
}
__attribute__((destructor)) void OnUnload() { standin::Journal(kScript, "unload"); }

}  // namespace

// Pairs each cam name in the header with the function above that serves it, which has the same
// name without the prefix.
STANDIN_ENTRY(kScript, camInitCameraLib, InitCameraLib);
STANDIN_ENTRY(kScript, camUnInitCameraLib, UnInitCameraLib);
STANDIN_ENTRY(kScript, camGetDevCount, GetDevCount);
STANDIN_ENTRY(kScript, camGetDevName, GetDevName);
STANDIN_ENTRY(kScript, camGetMediaTypeCount, GetMediaTypeCount);
STANDIN_ENTRY(kScript, camGetMediaTypeName, GetMediaTypeName);
STANDIN_ENTRY(kScript, camGetResolutionCount, GetResolutionCount);
STANDIN_ENTRY(kScript, camGetResolution, GetResolution);
STANDIN_ENTRY(kScript, camOpenDev, OpenDev);
STANDIN_ENTRY(kScript, camCloseDev, CloseDev);
STANDIN_ENTRY(kScript, camRegCallBackPreviewImage, RegCallBackPreviewImage);
STANDIN_ENTRY(kScript, camSetImageRotateMode, SetImageRotateMode);
STANDIN_ENTRY(kScript, camSetImageColorStyle, SetImageColorStyle);
STANDIN_ENTRY(kScript, camSetImageAutoCrop, SetImageAutoCrop);
STANDIN_ENTRY(kScript, camSetImageCusCropRect, SetImageCusCropRect);
STANDIN_ENTRY(kScript, camCaptureImageFile, CaptureImageFile);
STANDIN_ENTRY(kScript, camCutImage, CutImage);
STANDIN_ENTRY(kScript, camRotateBuff, RotateBuff);
STANDIN_ENTRY(kScript, camAddFileToPDFList, AddFileToPDFList);
STANDIN_ENTRY(kScript, camCombinePDF, CombinePDF);
