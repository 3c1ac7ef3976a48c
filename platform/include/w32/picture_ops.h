// Work on whole pictures: drawing one scaled with a bicubic filter,
// quarter turns, and writing a picture back in the format its file has.
#pragma once

#include <w32/hresult.h>
#include <w32/imaging.h>
#include <w32/types.h>

namespace w32 {

// Draws `source` scaled to width x height at (x, y) of the 24-bit `canvas`
// (Catmull-Rom, its reach widened when shrinking so every source pixel
// counts); what falls outside the canvas is cut off.
W32API void DrawBicubic(const Image& source, Image* canvas, int x, int y, int width, int height);

// A white 24-bit width x height canvas with `source` fitted and centred.
W32API bool FitOnWhite(const Image& source, int width, int height, Image* out);

// A quarter turn: 1 counter-clockwise, 2 clockwise; anything else copies.
// The resolution turns with the picture.
W32API bool RotateQuarterTurn(const Image& source, int turn, Image* out);

// Writes `picture` to `path` in the format of the file already there (by
// its content, so TIFF data under a ".jpg" name stays TIFF), else in the
// format of the extension.
W32API HRESULT SaveInOwnFormat(const Image& picture, const wchar_t* path);

}  // namespace w32
