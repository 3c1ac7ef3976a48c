// CPushSourceVideo: the recorder's source filter, with exactly one pin
// (CPushPinVideo) that pushes the display's pictures into the graph.
#pragma once

#include "capture/record/push_pin_video.h"

#include <w32/dshow.h>

#include <memory>

// {4EA6930A-2C8A-4AE6-A565-56E4B5044538}
W32_DEFINE_GUID(CLSID_PushSourceVideo, 0x4ea6930a, 0x2c8a, 0x4ae6, 0xa5, 0x65, 0x56, 0xe4, 0xb5,
                0x04, 0x45, 0x38);

class CPushSourceVideo : public CSource {
 public:
  // E_OUTOFMEMORY in `hr` when the pin cannot be made.
  CPushSourceVideo(HRESULT* hr, int frameRate, int width, int height);
  ~CPushSourceVideo() override;

  CPushPinVideo* pin() const { return pin_.get(); }

 private:
  std::unique_ptr<CPushPinVideo> pin_;
};
