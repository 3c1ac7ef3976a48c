// CPushPinVideo: the output pin ("Out") of the recorder's push source. Its
// capture thread asks the display for composed pictures at the recording's
// frame rate and queues them (at most one second's worth); the streaming
// thread takes the oldest for each sample, stretches it to the recording's
// size and stamps it with the next frame's times.
#pragma once

#include "capture/record/recording_frames.h"

#include <w32/dshow.h>
#include <w32/imaging.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class CPushPinVideo : public CSourceStream {
 public:
  // `frameRate` below 1 counts as 1. The capture thread starts here.
  CPushPinVideo(HRESULT* hr, CSource* filter, int frameRate, int width, int height);
  ~CPushPinVideo() override;

  // The display frames come from; null stops taking frames. A call in
  // progress on the display may still finish (see ComposeInFlight).
  void SetDisplay(mvcam::IRecordingFrames* display);
  // Whether a thread of the pin is inside the display's compose call.
  bool ComposeInFlight();

  REFERENCE_TIME FrameLength() const { return frameLength_; }
  int FrameRate() const { return frameRate_; }
  int CurrentBitDepth() const { return currentBitDepth_; }
  size_t QueuedPictures();

  STDMETHODIMP Notify(IBaseFilter* self, Quality quality) override;

 protected:
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT FillBuffer(IMediaSample* sample) override;

 private:
  void CaptureLoop();
  // A composed picture from the display; empty when there is none.
  w32::Image Compose();
  w32::Image TakePicture();

  int frameNumber_ = 0;
  const int frameRate_;
  const REFERENCE_TIME frameLength_;
  int currentBitDepth_ = 32;
  const int width_;
  const int height_;

  std::mutex displayLock_;
  mvcam::IRecordingFrames* display_ = nullptr;
  int composing_ = 0;

  std::mutex queueLock_;
  std::deque<w32::Image> queue_;

  std::mutex sharedState_;

  std::mutex runLock_;
  std::condition_variable runChanged_;
  bool running_ = true;
  std::thread captureThread_;
};
