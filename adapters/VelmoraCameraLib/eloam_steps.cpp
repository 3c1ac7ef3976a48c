/*
 * Drives document cameras through the eloam SDK for the camera wrapper and the scanner control.
 * InitCamera creates the view and the thumbnail strip and registers DeviceChanged, through which
 * the SDK fills the device list; OpenAndSetCamera turns a list entry into the one open video, on
 * which the turning, threshold and picture steps then work. EndCamera releases that video, and the
 * view too if the options ask for it. The device list is shared with the SDK's thread and is
 * reached under its mutex.
 */
#include "eloam_steps.h"

#include <w32/path.h>
#include <w32/text.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <filesystem>
#include <string>
#include <system_error>

namespace eloam_steps {

namespace {

constexpr const wchar_t kOpeningText[] = L"打开视频中，请等待...";
constexpr LONG kWhite = 0xFFFFFF;

}  // namespace

// A macro, so that __LINE__ is the line of the step that logs; it needs log_ in scope and so works
// inside CameraSteps members only.
#define STEP_LOG(...) log_(__LINE__, __VA_ARGS__)

// Unloading releases the open video without a word in the log.
CameraSteps::~CameraSteps() {
  if (video_) EloamVideo_Release(video_);
}

void CameraSteps::DeviceChanged(long type, long index, long event) {
  STEP_LOG("enter DevChangeCallback");
  STEP_LOG("type is %d", static_cast<int>(type));
  STEP_LOG("dbt is %d", static_cast<int>(event));
  STEP_LOG("idx is %d", static_cast<int>(index));
  if (type == 1 && event == 2 && options_.removalEmptiesList) {
    std::lock_guard<std::mutex> lock(devicesLock_);
    devices_.clear();
  }
  if (type == 1 && event == 1) {
    HELOAMDEVICE device = EloamGlobal_CreateDevice(1, static_cast<LONG>(index));
    {
      // The lock covers the append alone; asking the SDK for the name and logging happen without
      // it.
      std::lock_guard<std::mutex> lock(devicesLock_);
      devices_.push_back(device);
    }
    wchar_t* name = EloamDevice_GetFriendlyName(device);
    std::string ansi = name ? w32::WideToMultiByte(name, CP_ACP) : std::string();
    // At most 127 bytes of the name go into the log line.
    if (ansi.size() > 127) ansi.resize(127);
    STEP_LOG("name is %s", ansi.c_str());
    // The name string belongs to the caller once the SDK has returned it, and is given back after
    // its conversion.
    if (name) EloamGlobal_DestroyString(name);
  }
  STEP_LOG("leave DevChangeCallback");
}

size_t CameraSteps::DeviceCount() const {
  std::lock_guard<std::mutex> lock(devicesLock_);
  return devices_.size();
}

// An index past the list gives null, which OpenAndSetCamera treats as a camera that is not there.
HELOAMDEVICE CameraSteps::Device(size_t index) const {
  std::lock_guard<std::mutex> lock(devicesLock_);
  return index < devices_.size() ? devices_[index] : nullptr;
}

int CameraSteps::InitCamera(HWND viewWindow, HWND thumbnailWindow) {
  STEP_LOG("enter Dev_InitCamera");
  if (!view_) view_ = EloamGlobal_CreateView(viewWindow, nullptr, 0);
  if (!thumbnail_)
    thumbnail_ = EloamGlobal_CreateThumbnail(options_.thumbnailWithoutParent ? nullptr : thumbnailWindow, nullptr, 0);
  // Without initDevsOnce each call registers again and the SDK reports its devices again, so the
  // list grows: one camera first and two later make three entries.
  if (!options_.initDevsOnce || initCalls_ == 0) {
    // The SDK takes a plain function, so the lambda captures nothing and gets the object back
    // through the user value. The object must therefore outlive the SDK's reports.
    EloamGlobal_InitDevs(
        [](LONG type, LONG index, LONG event, LPVOID data) {
          static_cast<CameraSteps*>(data)->DeviceChanged(type, index, event);
        },
        this);
  }
  ++initCalls_;
  // Counted right after registering: a device reported later does not change this call's answer.
  const int count = static_cast<int>(DeviceCount());
  STEP_LOG("m_hDev.size() is %d", count);
  if (count >= 2) return 0;
  STEP_LOG("Dev_InitCamera error,m_hDev.size() is %d", count);
  return -1;
}

int CameraSteps::OpenAndSetCamera(int camera, int resolution, ELOAM_ATTACHCALLBACK attach, void* data) {
  STEP_LOG("enter Dev_OpenAndSetCamera");
  STEP_LOG("carmeraNo is %d", camera);
  STEP_LOG("resolutionNo is %d", resolution);
  // With this option an open video is left running and the call is refused; EndCamera has to come
  // first.
  if (options_.openOnlyWhenClosed && (video_ || (camera != 0 && camera != 1))) {
    STEP_LOG("OpenCamera failed");
    return -2;
  }
  // Other camera numbers skip this block: a video that is already open is kept and selected again,
  // and without one the call ends in -2.
  if (camera == 0 || camera == 1) {
    // The replaced video is released first: a camera runs for one video.
    if (video_) EloamVideo_Release(video_);
    video_ = nullptr;
    STEP_LOG("%d, YUY2", camera);
    HELOAMDEVICE device = Device(static_cast<size_t>(camera));
    if (device) {
      // Format 1 (YUY2) is tried first, and format 2 (MJPG) only when that gives no video.
      video_ = EloamDevice_CreateVideo(device, resolution, 1, nullptr, nullptr, nullptr, nullptr);
      if (!video_) {
        STEP_LOG("%d, m_hVideo is NULL, MJPG", camera);
        video_ = EloamDevice_CreateVideo(device, resolution, 2, nullptr, nullptr, nullptr, nullptr);
      }
      if (video_ && options_.settleMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options_.settleMs));
    }
  }
  if (!video_) {
    STEP_LOG("OpenCamera failed");
    return -2;
  }
  EloamView_SelectVideo(view_, video_, attach, data);
  EloamView_SetText(view_, kOpeningText, kWhite);
  STEP_LOG("leave Dev_OpenAndSetCamera");
  return 0;
}

// Types 1 to 4 hand back the SDK's own result, so success is not 0 here as it is in the other
// steps; -1 means an unknown type.
int CameraSteps::SetRotate(int type) {
  switch (type) {
    case 1:
      return EloamVideo_RotateLeft(video_);
    case 2:
      return EloamVideo_RotateRight(video_);
    case 3:
    case 4:
      return EloamVideo_Mirror(video_);
    default:
      return -1;
  }
}

// The answer is 0 for every type, unknown ones included, and the SDK's results are not passed on.
// Types 2 and 3 set the view's state and leave the video alone.
int CameraSteps::SetPicDeskew(int type) {
  switch (type) {
    case 0:
      EloamVideo_DisableDeskew(video_);
      break;
    case 1:
      EloamVideo_EnableDeskew(video_, 0);
      break;
    case 2:
      EloamView_SetState(view_, 2);
      break;
    case 3:
      EloamView_SetState(view_, 1);
      break;
    default:
      break;
  }
  return 0;
}

int CameraSteps::SetThreshold(int type) {
  STEP_LOG("enter Dev_SetThreshold");
  // Stays FALSE for types other than 0 and 1, so these answer -1 without a call to the SDK.
  BOOL done = FALSE;
  if (type == 0) done = EloamVideo_DisableThreshold(video_);
  if (type == 1) done = EloamVideo_EnableThreshold(video_, 128);
  if (done) {
    STEP_LOG("leave Dev_SetThreshold");
    return 0;
  }
  STEP_LOG("leave Dev_SetThreshold, flag is false");
  return -1;
}

int CameraSteps::TakePic(const char* path) {
  STEP_LOG("enter Dev_TakePic");
  // The image is taken before the path is looked at: without a video the answer is -3 even for a
  // null path.
  HELOAMIMAGE image = EloamVideo_CreateImage(video_, 0, view_);
  if (!image) {
    STEP_LOG("hImg is NULL");
    return -3;
  }
  // The image is released on every way out.
  struct ImageRelease {
    HELOAMIMAGE image;
    ~ImageRelease() { EloamImage_Release(image); }
  } release{image};
  if (!path) {
    STEP_LOG("picName is NULL");
    return -5;
  }
  STEP_LOG("picName is %s", path);
  const std::string text(path);
  // The folder is what stands before the last backslash; a bare file name has none and goes
  // straight to saving.
  const size_t slash = text.find_last_of('\\');
  if (slash != std::string::npos) {
    const std::string folder = text.substr(0, slash);
    STEP_LOG("szPath is %s", folder.c_str());
    const std::string host = w32::ToHostPath(w32::MultiByteToWide(folder, CP_ACP));
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::is_directory(host, ec)) {
      // A folder that cannot be made is only logged; whether the picture can be written is decided
      // by the save below.
      if (std::filesystem::create_directories(host, ec)) {
        STEP_LOG("文件夹创建成功");
      } else if (ec == std::errc::file_exists) {
        STEP_LOG("文件已经存在");
      } else {
        STEP_LOG("返回值为：%d", ec.value());
      }
    }
  }
  if (!EloamImage_Save(image, w32::MultiByteToWide(text, CP_ACP).c_str(), 0)) {
    STEP_LOG("EloamImage_Save error");
    return -4;
  }
  EloamView_PlayCaptureEffect(view_);
  EloamThumbnail_Add(thumbnail_, w32::MultiByteToWide(text, CP_ACP).c_str());
  return 0;
}

void CameraSteps::EndCamera() {
  STEP_LOG("enter Dev_EndCamera");
  if (view_) EloamView_SetText(view_, L"", 0);
  if (video_) EloamVideo_Release(video_);
  // Cleared so that neither a second EndCamera nor the destructor releases the same video again.
  video_ = nullptr;
  if (options_.endReleasesView && view_) {
    EloamView_Release(view_);
    // With the pointer cleared, the next InitCamera creates a new view.
    view_ = nullptr;
  }
  STEP_LOG("leave Dev_EndCamera");
}

}  // namespace eloam_steps
