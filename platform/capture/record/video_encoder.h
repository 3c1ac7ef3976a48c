// The video stream of an ASF file: pictures of any input layout scaled to
// the stream's size and encoded as Windows Media Video 8 on the stream's
// frame grid.
#pragma once

#include "capture/record/encoder_base.h"
#include "capture/record/video_input_format.h"

#include <w32/capture/media_type.h>

struct SwsContext;

namespace w32 {
namespace capture {

class VideoEncoder : public EncoderBase {
 public:
  struct Settings {
    int width = 0;                  // odd sizes grow by one: the codec needs even ones
    int height = 0;
    REFERENCE_TIME frameTime = 0;   // 100 ns units a frame
    int bitrate = 0;                // bits a second
  };

  VideoEncoder() = default;
  ~VideoEncoder();

  HRESULT Open(const Settings& settings);

  // Encodes a picture whose sample starts at `start` as the frame of its
  // grid slot. S_FALSE (nothing written) when that slot is taken already,
  // for a start before 0 or a buffer shorter than a picture.
  HRESULT Encode(const BYTE* data, size_t length, const VideoInputFormat& input,
                 REFERENCE_TIME start, const PacketSink& sink);
  // The frames the codec still holds.
  HRESULT Flush(const PacketSink& sink);

 private:
  SwsContext* scaler_ = nullptr;
  REFERENCE_TIME frameTime_ = 0;
  long long lastIndex_ = -1;
};

}  // namespace capture
}  // namespace w32
