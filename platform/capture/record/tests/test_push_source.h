// A push source for the recording tests: RGB32 pictures of one size whose
// colour steps with each frame, time-stamped on a fixed frame length, for
// as many frames as asked (then end of stream).
#pragma once

#include <w32/dshow.h>

#include <atomic>
#include <cstring>

namespace recordtest {

// {6B1D3C1E-77A4-4D0B-9E0D-4C3F2B9A0E51}
W32_DEFINE_GUID(CLSID_TestPushSource, 0x6b1d3c1e, 0x77a4, 0x4d0b, 0x9e, 0x0d, 0x4c, 0x3f, 0x2b,
                0x9a, 0x0e, 0x51);

// Worker-thread code and the test meet in the public counters: the base class calls FillBuffer and
// the two thread hooks on its streaming thread, while a test reads the counts from its own, so
// they are atomic.
class TestPushPin : public CSourceStream {
 public:
  TestPushPin(HRESULT* hr, CSource* filter, int width, int height, REFERENCE_TIME frameLength,
              int frames)
      : CSourceStream(L"TestPushPin", hr, filter, L"Out"),
        width_(width),
        height_(height),
        frameLength_(frameLength),
        frames_(frames) {}

  // Counts pictures filled, not pictures delivered: it steps before the base class sends the
  // sample on. Nothing resets it, so a second run goes on with the next number and the limit
  // covers all runs together.
  std::atomic<int> filled{0};
  std::atomic<int> threadsStarted{0};
  std::atomic<int> threadsEnded{0};
  std::atomic<REFERENCE_TIME> lastStart{-1};

 protected:
  HRESULT GetMediaType(int position, CMediaType* type) override {
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    info->AvgTimePerFrame = frameLength_;
    BITMAPINFOHEADER& h = info->bmiHeader;
    h.biSize = sizeof h;
    h.biWidth = width_;
    h.biHeight = height_;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    // The byte count also becomes the sample size and the buffer request; 320 x 240 at 32 bits
    // gives 320 * 4 * 240 = 307200.
    h.biSizeImage = GetBitmapSize(&h);
    type->SetType(&MEDIATYPE_Video);
    type->SetFormatType(&FORMAT_VideoInfo);
    GUID subtype = GetBitmapSubtype(&h);
    type->SetSubtype(&subtype);
    type->SetTemporalCompression(FALSE);
    type->SetSampleSize(h.biSizeImage);
    return S_OK;
  }
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
    // m_mt is the agreed connection type, so biSizeImage must already be set there by
    // GetMediaType.
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(m_mt.Format());
    request->cBuffers = 1;
    request->cbBuffer = static_cast<LONG>(info->bmiHeader.biSizeImage);
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr)) return hr;
    // An allocator may grant less than was asked without failing; FillBuffer needs room for a
    // whole picture.
    return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
  }
  HRESULT FillBuffer(IMediaSample* sample) override {
    int n = filled.load();
    // S_FALSE ends the stream in the base class. A negative limit skips the test and the source
    // runs until stopped.
    if (frames_ >= 0 && n >= frames_) return S_FALSE;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    // Every byte of the picture gets one value: frame 1 is 0x10, frame 15 is 0xF0, and frame 16
    // wraps to 0 again.
    std::memset(data, (n * 16) & 0xFF, static_cast<size_t>(sample->GetSize()));
    // Times come from the frame number, so no rounding builds up: with a length of 333333, frame 3
    // runs from 999999 to 1333332.
    REFERENCE_TIME start = n * frameLength_, stop = start + frameLength_;
    sample->SetTime(&start, &stop);
    sample->SetSyncPoint(TRUE);
    lastStart = start;
    // Stepped after lastStart, so a test that sees n + 1 here finds the start of frame n or a
    // later one there.
    filled = n + 1;
    return S_OK;
  }
  HRESULT OnThreadCreate() override {
    ++threadsStarted;
    return S_OK;
  }
  HRESULT OnThreadDestroy() override {
    ++threadsEnded;
    return S_OK;
  }

 private:
  int width_, height_;
  REFERENCE_TIME frameLength_;
  int frames_;
};

class TestPushSource : public CSource {
 public:
  // `frames` < 0: no end.
  TestPushSource(int width, int height, REFERENCE_TIME frameLength, int frames)
      : CSource(L"TestPushSource", nullptr, CLSID_TestPushSource) {
    HRESULT hr = S_OK;
    pin_ = new TestPushPin(&hr, this, width, height, frameLength, frames);
  }
  ~TestPushSource() override { delete pin_; }
  TestPushPin* pin() const { return pin_; }

 private:
  TestPushPin* pin_;
};

}  // namespace recordtest
