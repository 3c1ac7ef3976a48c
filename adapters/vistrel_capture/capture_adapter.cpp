#include "capture_adapter.h"

#include <w32/fs.h>
#include <w32/profile.h>

#include <cctype>
#include <cstring>

namespace vistrel_capture {
namespace {

// The adapter the frame function delivers to (one per process).
CaptureAdapter* frameTarget = nullptr;

int FrameFunction(unsigned char* frame, int width, int height, int size) {
  return frameTarget ? frameTarget->OnFrame(frame, width, height, size) : 1;
}

using FrameFn = int (*)(unsigned char*, int, int, int);

// Entry points of the capture library.
using CountFn = int(int*);
using DeviceCountFn = int(int, int*);
using NameFn = const char*(int);
using TypeNameFn = const char*(int, int);
using ResolutionCountFn = int(int, int, int*);
using ResolutionFn = int(int, int, int, int*, int*);
using OpenFn = int(int, int, int, int);
using DeviceFn = int(int);
using DeviceValueFn = int(int, int);
using RegisterFn = int(int, FrameFn);
using RectFn = int(int, int, int, int, int);
using CaptureFn = int(int, const char*);
using CutFn = int(const char*, int, int, int, int);
using RotateFn = int(unsigned char*, int, int, int, int, unsigned char*);
using PathFn = int(const char*);
using CombineFn = int(const char*, int);
using PlainFn = int();

constexpr int kPdfQuality = 75;

// The three values Config.ini carries (a 640 x 480 frame).
constexpr const char* kConfigWidth = "640";
constexpr const char* kConfigHeight = "480";
constexpr const char* kConfigSize = "921600";

// A path with a drive ("C:...") or a host path ("/home/...", Z:) is used
// as it stands; others go below the documents folder.
bool IsAbsolute(const char* path) {
  return (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') || path[0] == '/';
}

}  // namespace

CaptureAdapter::CaptureAdapter(adapters::VendorLibrary* library) : library_(library) { frameTarget = this; }

CaptureAdapter::~CaptureAdapter() {
  if (frameTarget == this) frameTarget = nullptr;
}

void CaptureAdapter::Start(const std::string& folder) {
  library_->Load(folder + "\\YuCapture.dll");
  library_->Call<PlainFn>("camInitCameraLib");
  configPath_ = folder + "\\Config.ini";
  if (GetFileAttributesA(configPath_.c_str()) == INVALID_FILE_ATTRIBUTES) WriteConfig();
}

void CaptureAdapter::Stop() {
  {
    std::lock_guard<std::mutex> lock(frameLock_);
    ForgetFrameLocked();
  }
  library_->Call<PlainFn>("camUnInitCameraLib");
}

void CaptureAdapter::WriteConfig() {
  WritePrivateProfileStringA("CFG", "WIDTH", kConfigWidth, configPath_.c_str());
  WritePrivateProfileStringA("CFG", "HEIGHT", kConfigHeight, configPath_.c_str());
  WritePrivateProfileStringA("CFG", "SIZE", kConfigSize, configPath_.c_str());
}

void CaptureAdapter::ForgetFrameLocked() {
  hasFrame_ = false;
  fetchedTurned_ = false;
  frameWidth_ = frameHeight_ = 0;
  frameBytes_ = 0;
  // A turned frame is released; mode 0 keeps its buffer for the next copy.
  if (rotateMode_ != kNoRotation) std::vector<uint8_t>().swap(frame_);
}

int CaptureAdapter::CurrentDevice() {
  std::lock_guard<std::mutex> lock(frameLock_);
  return device_;
}

int CaptureAdapter::DeviceOf(int index) {
  if (index != 0) return 0;
  int count = 0;
  if (library_->Call<CountFn>("camGetDevCount", &count) == adapters::kMissingEntry) count = 0;
  return count == 1 ? 0 : 1;
}

int CaptureAdapter::ListDevices() {
  int count = 0;
  if (library_->Call<CountFn>("camGetDevCount", &count) == adapters::kMissingEntry) return 0;
  return count;
}

const char* CaptureAdapter::GetDeviceName(int index) {
  NameFn* name = library_->Proc<NameFn>("camGetDevName");
  return name ? name(DeviceOf(index)) : nullptr;
}

int CaptureAdapter::GetSupportedFormats(int index, FormatInfo* items) {
  int device = DeviceOf(index);
  int types = 0;
  if (library_->Call<DeviceCountFn>("camGetMediaTypeCount", device, &types) == adapters::kMissingEntry) return 0;
  TypeNameFn* typeName = library_->Proc<TypeNameFn>("camGetMediaTypeName");
  int written = 0;
  for (int type = 0; type < types; ++type) {
    int sizes = 0;
    if (library_->Call<ResolutionCountFn>("camGetResolutionCount", device, type, &sizes) == adapters::kMissingEntry)
      return written;
    const char* name = typeName ? typeName(device, type) : nullptr;
    for (int i = 0; i < sizes; ++i) {
      int width = 0, height = 0;
      if (library_->Call<ResolutionFn>("camGetResolution", device, type, i, &width, &height) != 0) continue;
      if (items) {
        FormatInfo& record = items[written];
        std::memset(record.name, 0, sizeof record.name);
        if (name) std::strncpy(record.name, name, sizeof record.name - 1);
        record.width = width;
        record.height = height;
      }
      ++written;
    }
  }
  return written;
}

int CaptureAdapter::OpenCamera(int index, const FormatInfo* format) {
  int device = DeviceOf(index);
  library_->Call<DeviceFn>("camCloseDev", 0);
  library_->Call<DeviceFn>("camCloseDev", 1);
  int code = 0, width = 0, height = 0;
  if (format) {
    code = std::strncmp(format->name, "YUY2", sizeof format->name) == 0 ? 1 : 0;
    width = format->width;
    height = format->height;
  }
  library_->Call<RegisterFn>("camRegCallBackPreviewImage", device, &FrameFunction);
  {
    std::lock_guard<std::mutex> lock(frameLock_);
    device_ = device;
  }
  // The open runs without the frame lock: it starts and stops the capture
  // library's thread, which may be waiting for that lock in the frame
  // function. A frame that comes meanwhile is forgotten below.
  int opened = library_->Call<OpenFn>("camOpenDev", device, code, width, height);
  std::lock_guard<std::mutex> lock(frameLock_);
  WriteConfig();
  ForgetFrameLocked();
  return opened == 0 ? 1 : 0;
}

int CaptureAdapter::CloseCamera() {
  int device = CurrentDevice();
  int closed = library_->Call<DeviceFn>("camCloseDev", device);
  std::lock_guard<std::mutex> lock(frameLock_);
  ForgetFrameLocked();
  return closed == 0 ? 1 : 0;
}

int CaptureAdapter::GetSize() {
  std::lock_guard<std::mutex> lock(frameLock_);
  return hasFrame_ || fetchedTurned_ ? static_cast<int>(frameBytes_) : 0;
}

int CaptureAdapter::GetWidth() {
  std::lock_guard<std::mutex> lock(frameLock_);
  return hasFrame_ || fetchedTurned_ ? frameWidth_ : 0;
}

int CaptureAdapter::GetHeight() {
  std::lock_guard<std::mutex> lock(frameLock_);
  return hasFrame_ || fetchedTurned_ ? frameHeight_ : 0;
}

int CaptureAdapter::GetPreviewImage(unsigned char* buffer, int) {
  std::lock_guard<std::mutex> lock(frameLock_);
  if (!hasFrame_ || !buffer) return 0;
  std::memcpy(buffer, frame_.data(), frame_.size());
  // A turned frame is delivered once; in mode 0 the same frame can be
  // fetched again until a new one arrives.
  if (rotateMode_ != kNoRotation) {
    // Released; its size, width and height kept for the caller's paint.
    std::vector<uint8_t>().swap(frame_);
    hasFrame_ = false;
    fetchedTurned_ = true;
  }
  return 1;
}

int CaptureAdapter::OnFrame(unsigned char* frame, int width, int height, int size) {
  if (!frame || width <= 0 || height <= 0 || size <= 0) return 1;
  std::lock_guard<std::mutex> lock(frameLock_);
  const size_t bytes = static_cast<size_t>(size);
  if (rotateMode_ == kNoRotation) {
    // Copied: the capture library's buffer is only valid during the call.
    frame_.resize(bytes);
    std::memcpy(frame_.data(), frame, bytes);
    hasFrame_ = true;
    frameWidth_ = width;
    frameHeight_ = height;
    frameBytes_ = bytes;
    return 1;
  }
  // The turn code is the reverse of the rotation mode's numbering.
  std::vector<uint8_t> turned(bytes);
  int code = rotateMode_ == kRotate180 ? 2 : 4 - rotateMode_;
  if (library_->Call<RotateFn>("camRotateBuff", frame, width, height, size, code, turned.data()) != 0) return 1;
  frame_.swap(turned);  // an unfetched turned frame is released here
  hasFrame_ = true;
  fetchedTurned_ = false;
  bool exchanged = rotateMode_ != kRotate180;
  frameWidth_ = exchanged ? height : width;
  frameHeight_ = exchanged ? width : height;
  frameBytes_ = bytes;
  return 1;
}

int CaptureAdapter::SetColorMode(int mode) {
  int style = mode == 1 ? 1 : mode == 2 ? 2 : 0;
  int device = CurrentDevice();
  return library_->Call<DeviceValueFn>("camSetImageColorStyle", device, style);
}

// The capture library is called outside the frame lock (see OpenCamera).
int CaptureAdapter::SetRotate(int degrees) {
  int device, mode;
  {
    std::lock_guard<std::mutex> lock(frameLock_);
    ForgetFrameLocked();  // by the old mode, then by the new one
    rotateMode_ = degrees == 90 ? kRotate90 : degrees == 180 ? kRotate180 : degrees == 270 ? kRotate270 : kNoRotation;
    ForgetFrameLocked();
    device = device_;
    mode = rotateMode_;
  }
  return library_->Call<DeviceValueFn>("camSetImageRotateMode", device, mode);
}

int CaptureAdapter::SetPicDeskew(int on) {
  int device = CurrentDevice();
  return library_->Call<DeviceValueFn>("camSetImageAutoCrop", device, on) == 0 ? 1 : 0;
}

int CaptureAdapter::SetManualCropRect(int x, int y, int width, int height) {
  int device;
  {
    std::lock_guard<std::mutex> lock(frameLock_);
    cropLeft_ = x;
    cropTop_ = y;
    cropRight_ = x + width;
    cropBottom_ = y + height;
    device = device_;
  }
  return library_->Call<RectFn>("camSetImageCusCropRect", device, x, y, x + width, y + height);
}

int CaptureAdapter::SaveImage(const char* path) {
  if (!path || std::strlen(path) > kMaxPath) return 0;
  std::string full = path;
  if (!IsAbsolute(path)) {
    char documents[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, documents))) return 0;
    full = std::string(documents) + "\\" + path;
    if (full.size() > kMaxPath) return 0;
  }
  int device, mode, left, top, right, bottom;
  {
    std::lock_guard<std::mutex> lock(frameLock_);
    device = device_;
    mode = rotateMode_;
    left = cropLeft_, top = cropTop_, right = cropRight_, bottom = cropBottom_;
  }
  int captured = library_->Call<CaptureFn>("camCaptureImageFile", device, full.c_str());
  if (mode != kNoRotation) library_->Call<CutFn>("camCutImage", full.c_str(), left, top, right, bottom);
  return captured == 0 ? 1 : 0;
}

int CaptureAdapter::SaveToPDF(const char* pdfPath, int count, const char files[][VISTREL_PATH_SLOT]) {
  if (!pdfPath || std::strlen(pdfPath) > kMaxPath || (count > 0 && !files)) return 0;
  // Every slot must hold a whole path: a cut one would name another file.
  for (int i = 0; i < count; ++i)
    if (!std::memchr(files[i], 0, VISTREL_PATH_SLOT)) return 0;
  for (int i = 0; i < count; ++i) library_->Call<PathFn>("camAddFileToPDFList", files[i]);
  return library_->Call<CombineFn>("camCombinePDF", pdfPath, kPdfQuality) == 0 ? 1 : 0;
}

}  // namespace vistrel_capture
