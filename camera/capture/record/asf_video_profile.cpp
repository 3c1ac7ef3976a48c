/*
 * Rewrites the video stream of a Windows Media profile to the recording's picture size, frame time
 * and bit rate, then gives the profile to the ASF writer. The two entry points share one helper
 * and differ in the stream index they pass it, and in the removal that one of them makes first.
 * Changes travel from a copy of the media type into the stream, from the stream into the profile
 * and from there to the writer, so the order of the calls matters. The first failing call ends the
 * work with its HRESULT.
 */
#include "capture/record/asf_video_profile.h"

#include <w32/com.h>

#include <vector>

namespace mvcam {

namespace {

HRESULT ConfigureStreamAt(IWMProfile* profile, IConfigAsfWriter* writer, DWORD index, int width,
                          int height) {
  w32::ComPtr<IWMStreamConfig> stream;
  HRESULT hr = profile->GetStream(index, stream.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  hr = stream->SetBitrate(kRecordingBitrate);
  if (FAILED(hr)) return hr;
  w32::ComPtr<IWMMediaProps> props;
  hr = stream->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(props.ReleaseAndGetAddressOf()));
  if (FAILED(hr)) return hr;
  DWORD size = 0;
  // This call only asks for the size: the format block lies in the same buffer behind the
  // WM_MEDIA_TYPE, so the structure's own size is not enough.
  hr = props->GetMediaType(nullptr, &size);
  if (FAILED(hr)) return hr;
  std::vector<BYTE> buffer(size);
  auto* type = reinterpret_cast<WM_MEDIA_TYPE*>(buffer.data());
  hr = props->GetMediaType(type, &size);
  if (FAILED(hr)) return hr;
  if (!type->pbFormat || type->cbFormat < sizeof(VIDEOINFOHEADER)) return E_UNEXPECTED;

  auto* video = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
  video->AvgTimePerFrame = kRecordingFrameTime;
  video->bmiHeader.biWidth = width;
  video->bmiHeader.biHeight = height;
  // Derived from the width and height just set, so it must follow them: 640 x 480 at 24 bits gives
  // 640 * 3 * 480 = 921600 bytes.
  video->bmiHeader.biSizeImage = GetBitmapSize(&video->bmiHeader);
  video->rcSource = RECT{0, 0, width, height};
  video->rcTarget = RECT{0, 0, width, height};
  video->dwBitRate = kRecordingBitrate;
  type->bFixedSizeSamples = TRUE;
  type->lSampleSize = video->bmiHeader.biSizeImage;

  hr = props->SetMediaType(type);
  if (FAILED(hr)) return hr;
  // The profile takes over the edited stream only with this call; without it the writer would get
  // the old settings.
  hr = profile->ReconfigStream(stream.Get());
  if (FAILED(hr)) return hr;
  return writer->ConfigureFilterUsingProfile(profile);
}

}  // namespace

HRESULT ConfigureAsfVideoStream(IWMProfile* profile, IConfigAsfWriter* writer, int width,
                                int height) {
  if (!profile || !writer) return E_POINTER;
  return ConfigureStreamAt(profile, writer, 1, width, height);
}

HRESULT ConfigureAsfVideoOnly(IWMProfile* profile, IConfigAsfWriter* writer, int width,
                              int height) {
  if (!profile || !writer) return E_POINTER;
  DWORD count = 0;
  HRESULT hr = profile->GetStreamCount(&count);
  if (FAILED(hr)) return hr;
  if (count > 1) {
    // Stream numbers start at 1 but indexes at 0, so with number 1 gone the next stream moves to
    // index 0.
    hr = profile->RemoveStreamByNumber(1);
    if (FAILED(hr)) return hr;
  }
  return ConfigureStreamAt(profile, writer, 0, width, height);
}

}  // namespace mvcam
