// Thumbnails of picture files: letterboxed into a white canvas, or the
// document icon for files that are not pictures.
#pragma once

#include <w32/imaging.h>

#include <string>

namespace velmora {

// A 24-bit width x height canvas, white, with the picture scaled to fit and
// centred (bicubic). Files that are not pictures show the document icon; a
// picture that does not load leaves the canvas white.
bool RenderThumbnail(const std::wstring& file, int width, int height, w32::Image* out);

}  // namespace velmora
