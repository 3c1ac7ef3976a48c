// Stand-in for the outside device library: it films the capture layer's
// cameras, turns frames as they arrive, saves and cuts pictures, merges
// them into PDF files and reads codes with zbar (README.md).
#include "kav.h"

#include "camera_feed.h"
#include "merge.h"
#include "picture_files.h"
#include "script.h"

#include <w32/module.h>
#include <w32/path.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <zbar.h>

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

constexpr char kScript[] = "KAV_SCRIPT";
constexpr char kVersion[] = "2.0.1.0, kav stand-in";
// Longest wait of kavSaveImage for a frame. The library lock is held meanwhile, so other entries
// that need it can be held up as long.
constexpr auto kFirstFrameWait = std::chrono::seconds(5);
// Counts the closing zero, so at most 2047 bytes of a code reach the caller.
constexpr size_t kCodeText = 2048;

// The journal formats with %s, which must not be given a null pointer.
const char* Text(const char* s) { return s ? s : "(null)"; }

// One device's settings and newest frame. frameLock guards what the frame callback shares with the
// entries: degrees, frame, width and height. The other settings are touched only under the
// library's lock.
struct Device {
  // Members are destroyed in reverse order, so stream, declared first, would go last, after the
  // lock and buffer its callback uses.
  ~Device() { stream.Close(); }  // no frame comes once the rest is gone

  standin::CameraStream stream;
  int degrees = 0;
  int colorMode = 0;
  int rotateCrop = 0;
  cv::Rect crop;
  std::mutex frameLock;
  std::condition_variable frameCame;
  // Empty means no frame since the last open, close or rotation. Readers test this and not width
  // or height, which keep their old values.
  std::vector<uint8_t> frame;  // turned by `degrees` as it came
  int width = 0, height = 0;
};

// State shared by the entries. An entry takes this lock first and a device's frameLock second. The
// frame callback takes frameLock alone, so frames can arrive while an entry holds the library
// lock.
struct Library {
  std::mutex lock;
  // Entries are not erased, so the Device pointer captured by the frame callback stays valid
  // across close and reopen.
  std::map<int, std::unique_ptr<Device>> devices;
  std::vector<standin::CameraInfo> cameras;
  // Own copies of the names handed out, because cameras is replaced at each listing. A returned
  // pointer holds until the same device's name is asked for again.
  std::map<int, std::string> names;

  // Makes the record on first use, so colour, rotation and crop can be set before the device is
  // opened.
  Device& At(int device) {
    std::unique_ptr<Device>& d = devices[device];
    if (!d) d = std::make_unique<Device>();
    return *d;
  }
  // Null for a number that was neither opened nor given a setting. Unlike At, it adds no record.
  Device* Find(int device) {
    auto it = devices.find(device);
    return it == devices.end() ? nullptr : it->second.get();
  }
};

Library& Lib() {
  // Its cameras stop when the library is unloaded.
  static Library lib;
  return lib;
}

// The stream's frame callback. Turning is done between the two locked parts, so readers are not
// held up by it. At 90 degrees turns is 1, and a 640x480 frame is stored as 480 wide and 640 high.
void Store(Device* d, const uint8_t* pixels, int width, int height) {
  int turns;
  {
    std::lock_guard<std::mutex> lock(d->frameLock);
    turns = d->degrees / 90;
  }
  std::vector<uint8_t> turned(standin::FrameBytes(width, height));
  standin::RotateBottomUp(pixels, width, height, turns, turned.data());
  std::lock_guard<std::mutex> lock(d->frameLock);
  // The old buffer ends up in turned, which was declared before the lock and so is freed after the
  // lock is released.
  d->frame.swap(turned);
  d->width = turns % 2 ? height : width;
  d->height = turns % 2 ? width : height;
  // Wakes a kavSaveImage that waits for its first frame.
  d->frameCame.notify_all();
}

// A frame measure of an open device, 0 without a frame.
int Measure(const char* what, int device, int (*pick)(const Device&)) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  Device* d = lib.Find(device);
  int value = 0;
  if (d) {
    std::lock_guard<std::mutex> frameLock(d->frameLock);
    // Clearing a frame leaves width and height as they were. This test is what makes them read as
    // 0 until a new frame comes.
    if (!d->frame.empty()) value = pick(*d);
  }
  standin::Journal(kScript, "%s %d -> %d", what, device, value);
  return value;
}

const char* DoSDKVersion() {
  standin::Journal(kScript, "kavSDKVersion -> %s", kVersion);
  return kVersion;
}

int DoListDevices() {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  lib.cameras = standin::ListCameras();
  int count = static_cast<int>(lib.cameras.size());
  standin::Journal(kScript, "kavListDevices -> %d", count);
  return count;
}

const char* DoGetDeviceName(int device) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  // Lists the cameras afresh, so the call works without an earlier kavListDevices and follows the
  // present order of devices.
  lib.cameras = standin::ListCameras();
  const char* name = nullptr;
  if (device >= 0 && device < static_cast<int>(lib.cameras.size())) {
    lib.names[device] = lib.cameras[static_cast<size_t>(device)].name;
    name = lib.names[device].c_str();
  }
  standin::Journal(kScript, "kavGetDeviceName %d -> %s", device, Text(name));
  return name;
}

int DoGetSupportedFormats(int device, FormatInfo* items) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  lib.cameras = standin::ListCameras();
  int count = -1;
  if (device >= 0 && device < static_cast<int>(lib.cameras.size())) {
    const std::vector<standin::CameraFormat>& formats = lib.cameras[static_cast<size_t>(device)].formats;
    count = static_cast<int>(formats.size());
    // A null array skips the copying and still yields the count. A caller can ask for the count
    // first, then pass an array with that many records.
    for (size_t i = 0; items && i < formats.size(); ++i) {
      // Zeroing first and copying one byte less than the field keeps the name terminated. A longer
      // type is cut.
      std::memset(items[i].name, 0, sizeof items[i].name);
      std::strncpy(items[i].name, formats[i].type.c_str(), sizeof items[i].name - 1);
      items[i].width = formats[i].width;
      items[i].height = formats[i].height;
    }
  }
  standin::Journal(kScript, "kavGetSupportedFormats %d -> %d", device, count);
  return count;
}

int DoOpenDevice(int device, const FormatInfo* format) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  Device& d = lib.At(device);
  // Closed before the frame is cleared, so that no late frame of the former format fills it again.
  // It is also closed before frameLock is taken, which the callback needs to finish.
  d.stream.Close();
  {
    std::lock_guard<std::mutex> frameLock(d.frameLock);
    d.frame.clear();
  }
  // The name may fill its whole field without a closing zero, so its length is bounded by the
  // field. A null format becomes an empty type with size 0 by 0.
  std::string type = format ? std::string(format->name, strnlen(format->name, sizeof format->name)) : "";
  int width = format ? format->width : 0, height = format ? format->height : 0;
  bool opened = d.stream.Open(device, type, width, height,
                              [dp = &d](const uint8_t* pixels, int w, int h) { Store(dp, pixels, w, h); });
  standin::Journal(kScript, "kavOpenDevice %d %s %d %d -> %d", device, format ? type.c_str() : "(null)", width,
                   height, opened ? 1 : 0);
  return opened ? 1 : 0;
}

int DoCloseDevice(int device) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  Device* d = lib.Find(device);
  // Read before closing, since the answer tells whether the device was open.
  int result = d && d->stream.open() ? 1 : 0;
  if (d) {
    // Only the stream and the frame go. The record keeps rotation, colour and crop for the next
    // open.
    d->stream.Close();
    std::lock_guard<std::mutex> frameLock(d->frameLock);
    d->frame.clear();
  }
  standin::Journal(kScript, "kavCloseDevice %d -> %d", device, result);
  return result;
}

int DoGetSize(int device) {
  return Measure("kavGetSize", device, [](const Device& d) { return static_cast<int>(d.frame.size()); });
}
int DoGetWidth(int device) {
  return Measure("kavGetWidth", device, [](const Device& d) { return d.width; });
}
int DoGetHeight(int device) {
  return Measure("kavGetHeight", device, [](const Device& d) { return d.height; });
}

// Copies the frame under its lock, so the picture is never half old and half new. The buffer must
// hold at least the bytes kavGetSize reports, as no size is passed. The flag is only journalled.
int DoGetPreviewImage(int device, unsigned char* buffer, int flag) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  Device* d = lib.Find(device);
  int result = 0;
  if (d && buffer) {
    std::lock_guard<std::mutex> frameLock(d->frameLock);
    if (!d->frame.empty()) {
      std::memcpy(buffer, d->frame.data(), d->frame.size());
      result = 1;
    }
  }
  standin::Journal(kScript, "kavGetPreviewImage %d %d -> %d", device, flag, result);
  return result;
}

int DoSetColorMode(int device, int mode) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  lib.At(device).colorMode = mode;
  standin::Journal(kScript, "kavSetColorMode %d %d -> 1", device, mode);
  return 1;
}

int DoSetRotate(int device, int degrees) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  // Other angles, such as 45 or 360, are refused and leave both the rotation and the present frame
  // alone.
  int result = degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270 ? 1 : 0;
  if (result) {
    Device& d = lib.At(device);
    std::lock_guard<std::mutex> frameLock(d.frameLock);
    d.degrees = degrees;
    // Until that frame comes the size entries answer 0, and kavSaveImage waits.
    d.frame.clear();  // the next frame comes turned
  }
  standin::Journal(kScript, "kavSetRotate %d %d -> %d", device, degrees, result);
  return result;
}

int DoSetRotateCrop(int device, int on) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  lib.At(device).rotateCrop = on;
  standin::Journal(kScript, "kavSetRotateCrop %d %d -> 1", device, on);
  return 1;
}

int DoSetCropRect(int device, int x, int y, int width, int height) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  // Kept as given. It is fitted to the picture only on saving, when the picture's size is known.
  lib.At(device).crop = cv::Rect(x, y, width, height);
  standin::Journal(kScript, "kavSetCropRect %d %d %d %d %d -> 1", device, x, y, width, height);
  return 1;
}

int DoSaveImage(int device, const char* path, int quality) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.lock);
  Device* d = lib.Find(device);
  int result = 0;
  if (d && path && d->stream.open()) {
    std::unique_lock<std::mutex> frameLock(d->frameLock);
    // The wait gives up frameLock while it sleeps, so Store can bring the frame. On a timeout
    // nothing is written and the answer is 0.
    if (d->frameCame.wait_for(frameLock, kFirstFrameWait, [&] { return !d->frame.empty(); })) {
      cv::Mat picture = standin::PictureOfFrame(d->frame.data(), d->width, d->height);
      frameLock.unlock();
      standin::ApplyColorStyle(&picture, d->colorMode);
      // The frame is already turned, so the rectangle counts in the turned picture. A crop of
      // 100x100 at (600, 400) on a 640x480 picture becomes 40x80. One that lies wholly outside
      // leaves the picture uncut.
      cv::Rect cut = d->crop & cv::Rect(0, 0, picture.cols, picture.rows);
      if (d->crop.area() > 0 && cut.area() > 0) picture = picture(cut).clone();
      result = standin::WritePicture(w32::ToHostPath(path), picture, quality) ? 1 : 0;
    }
  }
  standin::Journal(kScript, "kavSaveImage %d %s %d -> %d", device, Text(path), quality, result);
  return result;
}

// All or nothing: a null argument, a count below 1 or one unterminated path stops it before any
// merging.
int DoSaveToPDF(const char* pdfPath, int count, const char files[][VISTREL_PATH_SLOT]) {
  std::vector<std::string> pictures;
  bool whole = pdfPath && count > 0 && files;
  for (int i = 0; whole && i < count; ++i) {
    size_t n = strnlen(files[i], VISTREL_PATH_SLOT);
    // A length equal to the slot means no closing zero was found within it.
    whole = n < VISTREL_PATH_SLOT;
    if (whole) pictures.push_back(w32::ToHostPath(std::string_view(files[i], n)));
  }
  int result = whole && yuconvert::MergeToPdf(pictures, w32::ToHostPath(pdfPath), standin::kDefaultJpegQuality);
  standin::Journal(kScript, "kavSaveToPDF %s %d -> %d", Text(pdfPath), count, result);
  return result;
}

// Opens no window; the call is journalled and answered with 1.
int DoOpenPropertyPage(int device) {
  standin::Journal(kScript, "kavOpenPropertyPage %d -> 1", device);
  return 1;
}

int DoQRScan(const char* path, char* text) {
  int found = 0;
  cv::Mat picture = path ? cv::imread(w32::ToHostPath(path), cv::IMREAD_GRAYSCALE) : cv::Mat();
  if (!picture.empty() && text) {
    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 1);
    // Y800 is one grey byte per pixel, hence the greyscale read and total() as the length. The
    // image points at the pixels of picture, which must outlive the scan.
    zbar::Image image(static_cast<unsigned>(picture.cols), static_cast<unsigned>(picture.rows), "Y800",
                      picture.data, static_cast<unsigned long>(picture.total()));
    if (scanner.scan(image) > 0) {
      std::string data = image.symbol_begin()->get_data();
      // Leaves one byte for the closing zero, so a text of 3000 bytes is cut to 2047.
      size_t n = std::min(data.size(), kCodeText - 1);
      std::memcpy(text, data.data(), n);
      text[n] = 0;
      found = 1;
    }
  }
  standin::Journal(kScript, "kavQRScan %s -> %d", Text(path), found);
  return found;
}

__attribute__((constructor)) void OnLoad() { standin::Journal(kScript, "load"); }
__attribute__((destructor)) void OnUnload() { standin::Journal(kScript, "unload"); }

}  // namespace

// Each line pairs a name declared in kav.h with the function above that answers it.
STANDIN_ENTRY(kScript, kavSDKVersion, DoSDKVersion);
STANDIN_ENTRY(kScript, kavListDevices, DoListDevices);
STANDIN_ENTRY(kScript, kavGetDeviceName, DoGetDeviceName);
STANDIN_ENTRY(kScript, kavGetSupportedFormats, DoGetSupportedFormats);
STANDIN_ENTRY(kScript, kavOpenDevice, DoOpenDevice);
STANDIN_ENTRY(kScript, kavCloseDevice, DoCloseDevice);
STANDIN_ENTRY(kScript, kavGetSize, DoGetSize);
STANDIN_ENTRY(kScript, kavGetWidth, DoGetWidth);
STANDIN_ENTRY(kScript, kavGetHeight, DoGetHeight);
STANDIN_ENTRY(kScript, kavGetPreviewImage, DoGetPreviewImage);
STANDIN_ENTRY(kScript, kavSetColorMode, DoSetColorMode);
STANDIN_ENTRY(kScript, kavSetRotate, DoSetRotate);
STANDIN_ENTRY(kScript, kavSetRotateCrop, DoSetRotateCrop);
STANDIN_ENTRY(kScript, kavSetCropRect, DoSetCropRect);
STANDIN_ENTRY(kScript, kavSaveImage, DoSaveImage);
STANDIN_ENTRY(kScript, kavSaveToPDF, DoSaveToPDF);
STANDIN_ENTRY(kScript, kavOpenPropertyPage, DoOpenPropertyPage);
STANDIN_ENTRY(kScript, kavQRScan, DoQRScan);

// The crop rectangle is also found by its ordinal, as the device build binds it.
W32_ORDINAL_TABLE({30, "kavSetCropRect"});
