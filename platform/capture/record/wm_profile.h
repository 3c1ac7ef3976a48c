// A Windows Media profile: a name, a description and an ordered list of
// streams. The ASF writer keeps one and hands out copies.
#pragma once

#include "capture/record/wm_stream_config.h"

#include <w32/capture/asf_writer.h>
#include <w32/com/com_object.h>

#include <string>
#include <vector>

namespace w32 {
namespace capture {

class WmProfile : public ComObject<IWMProfile> {
 public:
  WmProfile() = default;

  // The writer's profile before anyone configures it: an audio stream
  // (number 1, WMA 2, 44100 Hz stereo, 64000 bit/s) and a video stream
  // (number 2, WMV 8, 320 x 240, 10 frames a second, 300000 bit/s).
  static ComPtr<WmProfile> MakeDefault();
  // A copy of any profile, read through its interfaces; null when it
  // cannot be read.
  static ComPtr<WmProfile> CopyOf(IWMProfile* profile);
  ComPtr<WmProfile> Clone() const;

  STDMETHODIMP GetName(WCHAR* name, DWORD* length) override;
  STDMETHODIMP SetName(const WCHAR* name) override;
  STDMETHODIMP GetDescription(WCHAR* text, DWORD* length) override;
  STDMETHODIMP SetDescription(const WCHAR* text) override;
  STDMETHODIMP GetStreamCount(DWORD* count) override;
  STDMETHODIMP GetStream(DWORD index, IWMStreamConfig** config) override;
  STDMETHODIMP GetStreamByNumber(WORD number, IWMStreamConfig** config) override;
  STDMETHODIMP RemoveStream(IWMStreamConfig* config) override;
  STDMETHODIMP RemoveStreamByNumber(WORD number) override;
  STDMETHODIMP AddStream(IWMStreamConfig* config) override;
  STDMETHODIMP ReconfigStream(IWMStreamConfig* config) override;
  STDMETHODIMP CreateNewStream(REFGUID type, IWMStreamConfig** config) override;

  const std::vector<ComPtr<WmStreamConfig>>& streams() const { return streams_; }

 private:
  int IndexOfNumber(WORD number) const;

  std::wstring name_;
  std::wstring description_;
  std::vector<ComPtr<WmStreamConfig>> streams_;
};

// The media types of the default streams, also given to new streams.
MediaType DefaultAudioStreamType();
MediaType DefaultVideoStreamType();

}  // namespace capture
}  // namespace w32
