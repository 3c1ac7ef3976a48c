/*
 * Feeds a DirectShow stream with pictures composed by a display, keeping their capture apart from
 * the streaming thread. The capture thread puts pictures into a bounded queue; FillBuffer takes
 * the oldest, or composes one itself when the queue is empty, and derives the times from a sample
 * count. Format negotiation leaves the accepted type in m_mt, which DecideBufferSize and
 * FillBuffer then read. The display pointer, the queue and the stop flag have a mutex each, and no
 * method here holds two of these three at once.
 */
#include "capture/record/push_pin_video.h"

#include "capture/record/sample_picture.h"

#include <w32/sync.h>

#include <chrono>
#include <cstdio>

namespace {

// Keeps the rate usable as a divisor: UNITS / rate and 1000 / rate would divide by zero at 0.
int AtLeastOne(int rate) { return rate < 1 ? 1 : rate; }

// A 16-bit format described by its colour masks.
void SetSixteenBitMasks(VIDEOINFO* info, DWORD red, DWORD green, DWORD blue) {
  info->bmiHeader.biCompression = BI_BITFIELDS;
  info->bmiHeader.biBitCount = 16;
  info->dwBitMasks[0] = red;
  info->dwBitMasks[1] = green;
  info->dwBitMasks[2] = blue;
}

}  // namespace

CPushPinVideo::CPushPinVideo(HRESULT* hr, CSource* filter, int frameRate, int width, int height)
    : CSourceStream(L"PushPinVideo", hr, filter, L"Out"),
      frameRate_(AtLeastOne(frameRate)),
      frameLength_(UNITS / AtLeastOne(frameRate)),
      width_(width),
      height_(height) {
  // Started in the body, once the members are initialised, because the loop reads them at once.
  // Until SetDisplay is called it composes nothing and queues nothing.
  captureThread_ = std::thread([this] { CaptureLoop(); });
}

CPushPinVideo::~CPushPinVideo() {
  {
    // The flag changes under runLock_, so the capture thread cannot test it, miss the notification
    // and sleep on for the rest of its period.
    std::lock_guard<std::mutex> lock(runLock_);
    running_ = false;
  }
  runChanged_.notify_all();
  // Waits for a compose call in progress too, so the display must still exist here unless it was
  // detached and ComposeInFlight has turned false.
  if (captureThread_.joinable()) captureThread_.join();
  std::lock_guard<std::mutex> lock(queueLock_);
  queue_.clear();
}

void CPushPinVideo::SetDisplay(mvcam::IRecordingFrames* display) {
  std::lock_guard<std::mutex> lock(displayLock_);
  display_ = display;
}

// Compose reads the pointer and raises the count under this same lock. After SetDisplay(nullptr),
// a false answer therefore means that no thread of the pin still uses the old display.
bool CPushPinVideo::ComposeInFlight() {
  std::lock_guard<std::mutex> lock(displayLock_);
  return composing_ > 0;
}

size_t CPushPinVideo::QueuedPictures() {
  std::lock_guard<std::mutex> lock(queueLock_);
  return queue_.size();
}

w32::Image CPushPinVideo::Compose() {
  w32::Image picture;
  mvcam::IRecordingFrames* display;
  {
    std::lock_guard<std::mutex> lock(displayLock_);
    display = display_;
    if (!display) return picture;
    // A count rather than a flag, since the capture thread and the streaming thread can be
    // composing at the same time.
    ++composing_;
  }
  // Called without the lock, so that SetDisplay and ComposeInFlight do not have to wait for a slow
  // compose.
  display->ComposeForRecording(&picture);
  std::lock_guard<std::mutex> lock(displayLock_);
  --composing_;
  return picture;
}

// The period is 1000 / rate ms from the start of one capture to the start
// of the next; the thread sleeps until then instead of polling.
void CPushPinVideo::CaptureLoop() {
  using Clock = std::chrono::steady_clock;
  // Whole milliseconds, rounded down: 10 a second gives 100 ms, 30 a second gives 33 ms.
  const auto period = std::chrono::milliseconds(1000 / frameRate_);
  for (;;) {
    const auto began = Clock::now();
    w32::Image picture = Compose();
    if (!picture.IsNull()) {
      std::lock_guard<std::mutex> lock(queueLock_);
      // When the streaming thread falls behind, the oldest pictures are dropped: at 10 a second,
      // an eleventh picture pushes out the first.
      queue_.push_back(std::move(picture));
      while (queue_.size() > static_cast<size_t>(frameRate_)) queue_.pop_front();
    }
    std::unique_lock<std::mutex> lock(runLock_);
    // The predicate ends the wait early on shutdown, also when the flag was cleared during the
    // compose. If composing took longer than the period, the deadline has passed and the next
    // capture starts at once.
    runChanged_.wait_until(lock, began + period, [this] { return !running_; });
    if (!running_) return;
  }
}

w32::Image CPushPinVideo::TakePicture() {
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    if (!queue_.empty()) {
      w32::Image oldest = std::move(queue_.front());
      queue_.pop_front();
      return oldest;
    }
  }
  // The queue lock is released by now, so composing here does not block the capture thread's push.
  return Compose();
}

HRESULT CPushPinVideo::GetMediaType(int position, CMediaType* type) {
  std::lock_guard<std::recursive_mutex> lock(*m_pFilter->pStateLock());
  if (!type) return E_POINTER;
  if (position < 0) return E_INVALIDARG;
  // A success code: it tells the enumerating side that the list has ended, not that something
  // failed.
  if (position > 4) return VFW_S_NO_MORE_ITEMS;
  // VIDEOINFO rather than VIDEOINFOHEADER, because it has room behind the header for the colour
  // masks or the 256 palette entries.
  auto* info = reinterpret_cast<VIDEOINFO*>(type->AllocFormatBuffer(sizeof(VIDEOINFO)));
  if (!info) return E_OUTOFMEMORY;
  BITMAPINFOHEADER& h = info->bmiHeader;
  switch (position) {
    case 0:
      h.biCompression = BI_RGB;
      h.biBitCount = 32;
      break;
    case 1:
      h.biCompression = BI_RGB;
      h.biBitCount = 24;
      break;
    case 2: SetSixteenBitMasks(info, RGB565_RED_MASK, RGB565_GREEN_MASK, RGB565_BLUE_MASK); break;
    case 3: SetSixteenBitMasks(info, RGB555_RED_MASK, RGB555_GREEN_MASK, RGB555_BLUE_MASK); break;
    case 4:
      h.biCompression = BI_RGB;
      h.biBitCount = 8;
      h.biClrUsed = iPALETTE_COLORS;
      // A grey ramp: the colour table the 8-bit samples are written against.
      for (int i = 0; i < iPALETTE_COLORS; ++i) {
        BYTE level = static_cast<BYTE>(i);
        info->bmiColors[i] = RGBQUAD{level, level, level, 0};
      }
      break;
  }
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width_;
  h.biHeight = height_;
  h.biPlanes = 1;
  // Computed from the width, height and bit count, so these must be set first.
  h.biSizeImage = GetBitmapSize(&h);
  h.biClrImportant = 0;
  info->rcSource = RECT{0, 0, 0, 0};
  info->rcTarget = RECT{0, 0, 0, 0};
  info->AvgTimePerFrame = frameLength_;

  type->SetType(&MEDIATYPE_Video);
  type->SetFormatType(&FORMAT_VideoInfo);
  type->SetTemporalCompression(FALSE);
  // Also derived from the header: for 16 bits the masks decide between RGB565 and RGB555.
  GUID subtype = GetBitmapSubtype(&h);
  type->SetSubtype(&subtype);
  type->SetSampleSize(h.biSizeImage);
  return S_OK;
}

HRESULT CPushPinVideo::CheckMediaType(const CMediaType* type) {
  if (!type || *type->Type() != MEDIATYPE_Video || !type->IsValid()) return E_INVALIDARG;
  const GUID* subtype = type->Subtype();
  if (!subtype) return E_INVALIDARG;
  if (*subtype != MEDIASUBTYPE_RGB8 && *subtype != MEDIASUBTYPE_RGB565 &&
      *subtype != MEDIASUBTYPE_RGB555 && *subtype != MEDIASUBTYPE_RGB24 &&
      *subtype != MEDIASUBTYPE_RGB32)
    return E_INVALIDARG;
  if (!type->Format() || type->FormatLength() < sizeof(VIDEOINFOHEADER)) return E_INVALIDARG;
  const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type->Format());
  // An exact comparison, since the pin does not renegotiate its size; a top-down format with the
  // height negated is refused as well.
  if (info->bmiHeader.biWidth != width_ || info->bmiHeader.biHeight != height_)
    return E_INVALIDARG;
  return S_OK;
}

HRESULT CPushPinVideo::SetMediaType(const CMediaType* type) {
  std::lock_guard<std::recursive_mutex> lock(*m_pFilter->pStateLock());
  // The base class stores the type in m_mt, which the checks below read, so it has to run first.
  HRESULT hr = CSourceStream::SetMediaType(type);
  if (FAILED(hr)) return hr;
  if (!m_mt.Format() || m_mt.FormatLength() < sizeof(VIDEOINFOHEADER)) return E_UNEXPECTED;
  const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(m_mt.Format());
  switch (info->bmiHeader.biBitCount) {
    case 8:
    case 16:
    case 24:
    case 32:
      currentBitDepth_ = info->bmiHeader.biBitCount;
      return S_OK;
    default:
      return E_INVALIDARG;
  }
}

HRESULT CPushPinVideo::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  if (!allocator || !request) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(*m_pFilter->pStateLock());
  if (!m_mt.Format()) return E_UNEXPECTED;
  const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(m_mt.Format());
  request->cBuffers = 1;
  request->cbBuffer = static_cast<LONG>(info->bmiHeader.biSizeImage);
  ALLOCATOR_PROPERTIES actual;
  HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  // An allocator may succeed and still grant less than was asked; a smaller buffer could not hold
  // one whole picture.
  return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

HRESULT CPushPinVideo::FillBuffer(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  std::lock_guard<std::mutex> lock(sharedState_);
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(m_mt.Format());

  w32::Image picture = TakePicture();
  // Without a picture the sample keeps what it held; its times still move on.
  if (!picture.IsNull() && info && data)
    mvcam::DrawPictureIntoSample(picture, *info, m_mt.FormatLength(), data,
                                 static_cast<size_t>(sample->GetSize()));

  // Times come from the sample number, not from the clock, so samples follow each other without
  // gaps. At 10 a second, sample 3 runs from 3000000 to 4000000 in units of 100 ns.
  REFERENCE_TIME start = frameNumber_ * frameLength_;
  REFERENCE_TIME stop = start + frameLength_;
  sample->SetTime(&start, &stop);
  ++frameNumber_;

  SYSTEMTIME now;
  GetLocalTime(&now);
  std::printf("CPushPinVideo %2d:%2d:%2d-%03d      rtStart = %lld rtStop = %lld\n", now.wHour,
              now.wMinute, now.wSecond, now.wMilliseconds, static_cast<long long>(start),
              static_cast<long long>(stop));
  // Samples are uncompressed whole pictures, so none depends on an earlier one.
  sample->SetSyncPoint(TRUE);
  return S_OK;
}

// Quality messages are declined, so a late renderer does not change the frame rate.
STDMETHODIMP CPushPinVideo::Notify(IBaseFilter*, Quality) { return E_FAIL; }
