// How the recorder puts a composed picture into a video sample: stretched
// to the recording's size keeping its aspect ratio (black bars around it),
// then written in the sample's pixel layout.
#pragma once

#include <w32/dshow.h>
#include <w32/imaging.h>

namespace mvcam {

// Where a pictureWidth x pictureHeight picture lands in a width x height
// frame: the full height and a centred span of the width when the height
// limits it, else the full width and a centred span of the height.
RECT RecordingPlacement(int width, int height, int pictureWidth, int pictureHeight);

// Writes `picture` into `out` (`capacity` bytes) as a bottom-up bitmap of
// the video header's size and depth (32, 24, 16 bits as RGB565 or RGB555 by
// its masks, or 8 bits on a grey ramp). False, with `out` untouched, when
// the picture is empty, the header unusable or the buffer too small.
bool DrawPictureIntoSample(const w32::Image& picture, const VIDEOINFOHEADER& header,
                           ULONG headerLength, BYTE* out, size_t capacity);

}  // namespace mvcam
