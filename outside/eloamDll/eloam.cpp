// The eloam stand-in: views, thumbnail strips, devices, videos and images
// over the capture layer's cameras (the virtual cameras in tests).
#include "eloam.h"

#include <camera_feed.h>
#include <picture_files.h>
#include <registry.h>
#include <script.h>

#include <w32/gdi.h>
#include <w32/path.h>
#include <w32/unicode.h>
#include <w32/user.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kScript = "ELOAM_SCRIPT";
// Sends a printf-style format and its arguments to the journal under this library's script name.
#define JOURNAL(...) standin::Journal(kScript, __VA_ARGS__)

struct Video;

// The window belongs to the caller. The video pointer and Video::shownIn mirror each other, so
// both must be set or cleared together.
struct View {
  HWND window = nullptr;
  Video* video = nullptr;  // the selected video, painted on every frame (g_showLock)
};

struct Thumbnail {
  HWND window = nullptr;
};

// Remembers only the camera's place in the list and its name; the camera itself is opened by
// CreateVideo.
struct Device {
  int input = 0;
  std::string name;
};

// Its own lock guards the frame and the turn, mirror and threshold settings, while shownIn belongs
// to g_showLock. No function here holds both locks at once; keep it so, or two threads taking them
// in opposite order could block each other.
struct Video {
  standin::CameraStream stream;
  std::mutex lock;
  std::condition_variable arrived;
  cv::Mat frame;  // newest frame, top-down BGR, turned and mirrored
  // Clockwise quarter turns, kept from 0 to 3.
  int quarterTurns = 0;
  bool mirrored = false;
  bool threshold = false;
  View* shownIn = nullptr;  // g_showLock
};

// The registries own the objects: Add takes over a unique_ptr, Take hands it back, and Find lends
// a plain pointer. Callers see only the number, cast to a pointer.
standin::Registry<View, uintptr_t> g_views(0x1000);
standin::Registry<Thumbnail, uintptr_t> g_thumbnails(0x2000);
standin::Registry<Device, uintptr_t> g_devices(0x3000);
standin::Registry<Video, uintptr_t> g_videos(0x4000);
standin::Registry<cv::Mat, uintptr_t> g_images(0x5000);
// Raised when a video or image is created and lowered when a known one is released, so a caller
// can look for leaks through LiveObjects.
std::atomic<long> g_liveVideos{0}, g_liveImages{0};
// Guards which video a view shows (both directions) and every paint, so a
// view or video is never released in the middle of a paint.
std::mutex g_showLock;

// Turns the caller's handle back into its number for the lookup. The entry points treat a null
// result as an unknown handle.
template <class T>
T* Find(standin::Registry<T, uintptr_t>& registry, void* handle) {
  return registry.Find(reinterpret_cast<uintptr_t>(handle));
}
void* Handle(uintptr_t id) { return reinterpret_cast<void*>(id); }

// Paints the frame into the view's window, stretched over its client area.
// The caller holds g_showLock.
void Paint(View* view, const cv::Mat& frame) {
  if (!view->window) return;
  RECT client{};
  if (!GetClientRect(view->window, &client)) return;
  cv::Mat bottomUp;
  // A bitmap with a positive height has its bottom row first, while OpenCV keeps the top row
  // first; without the flip the picture would stand on its head.
  cv::flip(frame, bottomUp, 0);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = bottomUp.cols;
  info.bmiHeader.biHeight = bottomUp.rows;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  cv::Mat padded;
  // Windows expects each bitmap row to fill a multiple of 4 bytes. A width of 5 needs 15 bytes and
  // gets 16; a width of 640 needs 1920 and stays.
  const int stride = (bottomUp.cols * 3 + 3) & ~3;
  padded = cv::Mat::zeros(bottomUp.rows, stride, CV_8U);
  // Goes row by row because the source rows lack the padding, so one copy of the whole block would
  // shift every row after the first.
  for (int y = 0; y < bottomUp.rows; ++y) std::memcpy(padded.ptr(y), bottomUp.ptr(y), bottomUp.cols * 3);
  HDC dc = GetDC(view->window);
  if (!dc) return;
  // Width and height are scaled separately, so the picture is distorted when the window has other
  // proportions.
  StretchDIBits(dc, 0, 0, client.right - client.left, client.bottom - client.top, 0, 0, bottomUp.cols,
                bottomUp.rows, padded.data, &info, DIB_RGB_COLORS, SRCCOPY);
  ReleaseDC(view->window, dc);
}

// The stream calls this for each frame. It turns and mirrors the picture, stores it as the newest,
// wakes any CreateImage that is waiting, and then paints the view that shows the video.
void TakeFrame(Video* video, const uint8_t* bgrBottomUp, int width, int height) {
  cv::Mat picture = standin::PictureOfFrame(bgrBottomUp, width, height);
  {
    std::lock_guard<std::mutex> lock(video->lock);
    // Turning comes before mirroring, and swapping the two would change the result for odd turns.
    // One or three turns also swap width and height.
    for (int i = 0; i < video->quarterTurns; ++i) cv::rotate(picture, picture, cv::ROTATE_90_CLOCKWISE);
    if (video->mirrored) cv::flip(picture, picture, 1);
    video->frame = picture;
  }
  // The lock is already released, so a woken thread does not run straight into it.
  video->arrived.notify_all();
  // The picture shares its pixels with the stored frame. Painting without the video's lock works
  // because a new frame replaces the stored one and is never written into it.
  std::lock_guard<std::mutex> show(g_showLock);
  if (video->shownIn) Paint(video->shownIn, picture);
}

// Just the numbers 1 and 2 have a format name.
const char* SubtypeName(LONG subtype) { return subtype == 1 ? "YUY2" : subtype == 2 ? "MJPG" : ""; }

// Changes only the settings, so the effect begins with the next frame and the stored one stays as
// it is. Turns add up modulo 4: one turn right and then one left is 1 + 3 = 4, back to 0.
BOOL Turn(HELOAMVIDEO handle, const char* name, int turns, bool mirror) {
  Video* video = Find(g_videos, handle);
  BOOL ok = video != nullptr;
  if (video) {
    std::lock_guard<std::mutex> lock(video->lock);
    video->quarterTurns = (video->quarterTurns + turns) % 4;
    if (mirror) video->mirrored = !video->mirrored;
  }
  JOURNAL("%s %p -> %d", name, handle, ok);
  return ok;
}

// Entry points ------------------------------------------------------------

HELOAMVIEW WINAPI CreateView(HWND window, LPVOID, LONG) {
  auto view = std::make_unique<View>();
  view->window = window;
  // Without a window no handle is given out, and the new view is freed on return.
  void* handle = window ? Handle(g_views.Add(std::move(view))) : nullptr;
  JOURNAL("EloamGlobal_CreateView -> %p", handle);
  return handle;
}

HELOAMTHUMBNAIL WINAPI CreateThumbnail(HWND window, LPVOID, LONG) {
  auto strip = std::make_unique<Thumbnail>();
  strip->window = window;
  void* handle = Handle(g_thumbnails.Add(std::move(strip)));  // a strip may have no parent
  JOURNAL("EloamGlobal_CreateThumbnail -> %p", handle);
  return handle;
}

// Reports every present camera as an arrival from a thread of its own, as
// the SDK's notification path does, and returns once all are reported.
BOOL WINAPI InitDevs(ELOAM_DEVCHANGECALLBACK callback, LPVOID data) {
  // Counted once, so the callback gets the indexes 0 to count - 1, the same numbering CreateDevice
  // accepts.
  const size_t count = standin::ListCameras().size();
  JOURNAL("EloamGlobal_InitDevs %zu", count);
  if (callback) {
    // The thread uses the locals by reference, which holds only because join waits for it before
    // they go out of scope.
    std::thread reporter([&] {
      for (size_t i = 0; i < count; ++i) callback(1, static_cast<LONG>(i), 1, data);
    });
    reporter.join();
  }
  return TRUE;
}

// Only type 1 with an index in the current camera list gives a device; anything else gives null,
// and is journaled too.
HELOAMDEVICE WINAPI CreateDevice(LONG type, LONG index) {
  const std::vector<standin::CameraInfo> cameras = standin::ListCameras();
  void* handle = nullptr;
  if (type == 1 && index >= 0 && static_cast<size_t>(index) < cameras.size()) {
    auto device = std::make_unique<Device>();
    device->input = index;
    device->name = cameras[index].name;
    handle = Handle(g_devices.Add(std::move(device)));
  }
  JOURNAL("EloamGlobal_CreateDevice %d %d -> %p", type, index, handle);
  return handle;
}

// Frees the text from GetFriendlyName. Both sides must stay with the array forms of new and
// delete.
void WINAPI DestroyString(wchar_t* text) { delete[] text; }

// The caller owns the returned text and gives it back through DestroyString. The extra unit holds
// the terminator, and an unknown handle gives null.
wchar_t* WINAPI GetFriendlyName(HELOAMDEVICE handle) {
  Device* device = Find(g_devices, handle);
  if (!device) return nullptr;
  const std::wstring name = w32::Utf8ToWide(device->name);
  wchar_t* text = new wchar_t[name.size() + 1];
  std::wmemcpy(text, name.c_str(), name.size() + 1);
  return text;
}

// The resolution number counts the camera's formats of the subtype.
HELOAMVIDEO WINAPI CreateVideo(HELOAMDEVICE handle, LONG resolution, LONG subtype, LPVOID, LPVOID, LPVOID,
                               LPVOID) {
  Device* device = Find(g_devices, handle);
  void* result = nullptr;
  if (device) {
    // Lists the cameras again and checks the index again, since the list may have become shorter
    // after the device was created.
    const std::vector<standin::CameraInfo> cameras = standin::ListCameras();
    // Keeps the matching formats in the camera's order. With YUY2 640 x 480, MJPG 1920 x 1080 and
    // YUY2 1280 x 720, subtype 1 and resolution 1 mean 1280 x 720.
    std::vector<standin::CameraFormat> sizes;
    if (static_cast<size_t>(device->input) < cameras.size())
      for (const standin::CameraFormat& format : cameras[device->input].formats)
        if (format.type == SubtypeName(subtype)) sizes.push_back(format);
    if (resolution >= 0 && static_cast<size_t>(resolution) < sizes.size()) {
      auto video = std::make_unique<Video>();
      // The frame callback keeps this pointer. It stays valid when the unique_ptr moves into the
      // registry, since the object itself does not move.
      Video* raw = video.get();
      const standin::CameraFormat& format = sizes[resolution];
      // If the camera does not open, the video is freed at the end of this block, no handle is
      // given out and the count does not rise.
      if (raw->stream.Open(device->input, format.type, format.width, format.height,
                           [raw](const uint8_t* bgr, int w, int h) { TakeFrame(raw, bgr, w, h); })) {
        result = Handle(g_videos.Add(std::move(video)));
        ++g_liveVideos;
      }
    }
  }
  JOURNAL("EloamDevice_CreateVideo %p %d %d -> %p", handle, resolution, subtype, result);
  return result;
}

// Ties one view to one video. The attach callback and its data only go into the journal.
BOOL WINAPI SelectVideo(HELOAMVIEW viewHandle, HELOAMVIDEO videoHandle, ELOAM_ATTACHCALLBACK attach, LPVOID data) {
  View* view = Find(g_views, viewHandle);
  Video* video = Find(g_videos, videoHandle);
  if (view && video) {
    std::lock_guard<std::mutex> show(g_showLock);
    // Cuts the old ties on both sides first. If view A shows V1 and B shows V2, selecting V2 into
    // A leaves V1 without a view and B without a video. Selecting the same pair again just
    // restores it.
    if (view->video) view->video->shownIn = nullptr;
    if (video->shownIn) video->shownIn->video = nullptr;
    view->video = video;
    video->shownIn = view;
  }
  JOURNAL("EloamView_SelectVideo %p %p %s %p -> %d", viewHandle, videoHandle, attach ? "attach" : "null", data,
          view && video);
  return view && video;
}

// Draws nothing: the call is journaled, and the result tells only whether the view is known. The
// two functions after it work alike.
BOOL WINAPI SetText(HELOAMVIEW handle, const wchar_t* text, LONG colour) {
  JOURNAL("EloamView_SetText %p \"%s\" 0x%06X", handle, text ? w32::WideToUtf8(text).c_str() : "", colour);
  return Find(g_views, handle) != nullptr;
}

BOOL WINAPI SetState(HELOAMVIEW handle, LONG state) {
  JOURNAL("EloamView_SetState %p %d", handle, state);
  return Find(g_views, handle) != nullptr;
}

BOOL WINAPI PlayCaptureEffect(HELOAMVIEW handle) {
  JOURNAL("EloamView_PlayCaptureEffect %p", handle);
  return Find(g_views, handle) != nullptr;
}

// Videos shown in the view stop painting into it first.
LONG WINAPI ReleaseView(HELOAMVIEW handle) {
  // Taking the view out of the registry first means no later lookup finds it. The lock then waits
  // for a paint in progress, and the view is freed only on return, after its tie to the video is
  // cut.
  std::unique_ptr<View> view = g_views.Take(reinterpret_cast<uintptr_t>(handle));
  if (view) {
    std::lock_guard<std::mutex> show(g_showLock);
    if (view->video) view->video->shownIn = nullptr;
  }
  const bool known = view != nullptr;
  JOURNAL("EloamView_Release %p -> %d", handle, known);
  // Release calls answer 0 for success and -1 for an unknown handle, the reverse of the BOOL
  // entries, where 0 means failure.
  return known ? 0 : -1;
}

// One turn to the left is the same as three to the right, so a single clockwise counter is enough.
BOOL WINAPI RotateLeft(HELOAMVIDEO video) { return Turn(video, "EloamVideo_RotateLeft", 3, false); }
BOOL WINAPI RotateRight(HELOAMVIDEO video) { return Turn(video, "EloamVideo_RotateRight", 1, false); }
BOOL WINAPI Mirror(HELOAMVIDEO video) { return Turn(video, "EloamVideo_Mirror", 0, true); }

BOOL WINAPI EnableDeskew(HELOAMVIDEO handle, LONG flags) {
  JOURNAL("EloamVideo_EnableDeskew %p %d", handle, flags);
  return Find(g_videos, handle) != nullptr;
}

BOOL WINAPI DisableDeskew(HELOAMVIDEO handle) {
  JOURNAL("EloamVideo_DisableDeskew %p", handle);
  return Find(g_videos, handle) != nullptr;
}

// Stores only on or off for CreateImage to read. The level goes into the journal and does not
// change the cut.
BOOL SetThreshold(HELOAMVIDEO handle, bool on, const char* name, LONG level) {
  Video* video = Find(g_videos, handle);
  if (video) {
    std::lock_guard<std::mutex> lock(video->lock);
    video->threshold = on;
  }
  JOURNAL("%s %p %d -> %d", name, handle, level, video != nullptr);
  return video != nullptr;
}

BOOL WINAPI EnableThreshold(HELOAMVIDEO handle, LONG level) {
  return SetThreshold(handle, true, "EloamVideo_EnableThreshold", level);
}
BOOL WINAPI DisableThreshold(HELOAMVIDEO handle) {
  return SetThreshold(handle, false, "EloamVideo_DisableThreshold", 0);
}

// The newest frame (waiting up to 5 s for the first), binarised at 128
// while the threshold is on.
HELOAMIMAGE WINAPI CreateImage(HELOAMVIDEO handle, LONG scale, HELOAMVIEW view) {
  Video* video = Find(g_videos, handle);
  void* result = nullptr;
  if (video) {
    std::unique_lock<std::mutex> lock(video->lock);
    // Waiting gives up the lock, so TakeFrame can store a frame meanwhile. The condition is tested
    // first, so a frame already there is used at once, and a wake-up without a frame goes on
    // waiting.
    video->arrived.wait_for(lock, std::chrono::seconds(5), [video] { return !video->frame.empty(); });
    if (!video->frame.empty()) {
      // The copy has pixels of its own, so binarising leaves the video's frame alone and the image
      // outlives the video.
      auto image = std::make_unique<cv::Mat>(video->frame.clone());
      if (video->threshold) {
        cv::Mat grey;
        cv::cvtColor(*image, grey, cv::COLOR_BGR2GRAY);
        // Values above 127 become 255 and the rest 0, so 128 is white and 127 black. The step
        // after it goes back to three channels, so saving meets the same layout with or without
        // the threshold.
        cv::threshold(grey, grey, 127, 255, cv::THRESH_BINARY);
        cv::cvtColor(grey, *image, cv::COLOR_GRAY2BGR);
      }
      result = Handle(g_images.Add(std::move(image)));
      ++g_liveImages;
    }
  }
  JOURNAL("EloamVideo_CreateImage %p %d %p -> %p", handle, scale, view, result);
  return result;
}

LONG WINAPI ReleaseVideo(HELOAMVIDEO handle) {
  std::unique_ptr<Video> video = g_videos.Take(reinterpret_cast<uintptr_t>(handle));
  if (video) {
    // The stream has to stop before the video is freed, because its callback holds a plain pointer
    // to it. This happens outside g_showLock, since the callback takes that lock as well and a
    // close that waits for the callback would then hang.
    video->stream.Close();
    std::lock_guard<std::mutex> show(g_showLock);
    // The view stays alive and must not keep a pointer to the freed video.
    if (video->shownIn) video->shownIn->video = nullptr;
    --g_liveVideos;
  }
  JOURNAL("EloamVideo_Release %p -> %d", handle, video != nullptr);
  return video ? 0 : -1;
}

// JPEG, BMP or PNG by the path's extension.
BOOL WINAPI SaveImage(HELOAMIMAGE handle, const wchar_t* path, LONG flags) {
  cv::Mat* image = Find(g_images, handle);
  BOOL ok = FALSE;
  std::string host;
  if (image && path) {
    host = w32::ToHostPath(std::wstring_view(path));
    std::string lower = host;
    // The lower-case copy serves only the extension test; the file is written under the path as
    // given. The cast matters because tolower is undefined for negative values, which bytes of
    // UTF-8 can be where char is signed.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto endsWith = [&](const char* suffix) {
      size_t n = std::strlen(suffix);
      // The length is tested first, or the subtraction would wrap round for a path shorter than
      // the suffix.
      return lower.size() >= n && lower.compare(lower.size() - n, n, suffix) == 0;
    };
    if (endsWith(".png")) {
      // OpenCV may report a failure by throwing, and that must reach the caller as FALSE, not as
      // an exception.
      try {
        ok = cv::imwrite(host, *image);
      } catch (const cv::Exception&) {
        ok = FALSE;
      }
    } else {
      ok = standin::WritePicture(host, *image, 0);
    }
  }
  JOURNAL("EloamImage_Save %p %s %d -> %d", handle, path ? w32::WideToUtf8(path).c_str() : "null", flags, ok);
  return ok;
}

LONG WINAPI ReleaseImage(HELOAMIMAGE handle) {
  // The unique_ptr that Take returns is a temporary, so the image is freed at the end of this
  // statement. A second release finds nothing, answers -1 and leaves the count alone.
  const bool known = g_images.Take(reinterpret_cast<uintptr_t>(handle)) != nullptr;
  if (known) --g_liveImages;
  JOURNAL("EloamImage_Release %p -> %d", handle, known);
  return known ? 0 : -1;
}

// Keeps no list of the files; it succeeds for a known strip and a path that is not null.
BOOL WINAPI ThumbnailAdd(HELOAMTHUMBNAIL handle, const wchar_t* path) {
  JOURNAL("EloamThumbnail_Add %p %s", handle, path ? w32::WideToUtf8(path).c_str() : "null");
  return Find(g_thumbnails, handle) != nullptr && path;
}

// Either pointer may be null when the caller wants just one of the counts.
void WINAPI LiveObjects(LONG* images, LONG* videos) {
  if (images) *images = static_cast<LONG>(g_liveImages.load());
  if (videos) *videos = static_cast<LONG>(g_liveVideos.load());
}

}  // namespace

// Pairs each public name with the function that serves it. The journal texts above spell the
// public names out by hand, so renaming an entry means changing its text too.
STANDIN_ENTRY(kScript, EloamGlobal_CreateView, CreateView);
STANDIN_ENTRY(kScript, EloamGlobal_CreateThumbnail, CreateThumbnail);
STANDIN_ENTRY(kScript, EloamGlobal_InitDevs, InitDevs);
STANDIN_ENTRY(kScript, EloamGlobal_CreateDevice, CreateDevice);
STANDIN_ENTRY(kScript, EloamGlobal_DestroyString, DestroyString);
STANDIN_ENTRY(kScript, EloamDevice_GetFriendlyName, GetFriendlyName);
STANDIN_ENTRY(kScript, EloamDevice_CreateVideo, CreateVideo);
STANDIN_ENTRY(kScript, EloamView_SelectVideo, SelectVideo);
STANDIN_ENTRY(kScript, EloamView_SetText, SetText);
STANDIN_ENTRY(kScript, EloamView_SetState, SetState);
STANDIN_ENTRY(kScript, EloamView_PlayCaptureEffect, PlayCaptureEffect);
STANDIN_ENTRY(kScript, EloamView_Release, ReleaseView);
STANDIN_ENTRY(kScript, EloamVideo_RotateLeft, RotateLeft);
STANDIN_ENTRY(kScript, EloamVideo_RotateRight, RotateRight);
STANDIN_ENTRY(kScript, EloamVideo_Mirror, Mirror);
STANDIN_ENTRY(kScript, EloamVideo_EnableDeskew, EnableDeskew);
STANDIN_ENTRY(kScript, EloamVideo_DisableDeskew, DisableDeskew);
STANDIN_ENTRY(kScript, EloamVideo_EnableThreshold, EnableThreshold);
STANDIN_ENTRY(kScript, EloamVideo_DisableThreshold, DisableThreshold);
STANDIN_ENTRY(kScript, EloamVideo_CreateImage, CreateImage);
STANDIN_ENTRY(kScript, EloamVideo_Release, ReleaseVideo);
STANDIN_ENTRY(kScript, EloamImage_Save, SaveImage);
STANDIN_ENTRY(kScript, EloamImage_Release, ReleaseImage);
STANDIN_ENTRY(kScript, EloamThumbnail_Add, ThumbnailAdd);
STANDIN_ENTRY(kScript, EloamStandIn_LiveObjects, LiveObjects);
