// The recorder's settings of the ASF writer's video stream: 462500 bit/s,
// 10 frames a second, the given picture size.
#pragma once

#include <w32/dshow.h>

namespace mvcam {

constexpr DWORD kRecordingBitrate = 462500;
constexpr REFERENCE_TIME kRecordingFrameTime = 1000000;  // 10 frames a second

// Sets the profile's video stream (the stream at index 1, after the audio
// stream) and configures the writer with the profile. The writer's answer.
HRESULT ConfigureAsfVideoStream(IWMProfile* profile, IConfigAsfWriter* writer, int width,
                                int height);
// Removes the audio stream (number 1) when the profile has more than one
// stream, then sets the stream at index 0 the same way.
HRESULT ConfigureAsfVideoOnly(IWMProfile* profile, IConfigAsfWriter* writer, int width,
                              int height);

}  // namespace mvcam
