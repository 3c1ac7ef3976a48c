/*
 * Draws one file into a white canvas of the requested size. A JPEG is first decoded at reduced
 * scale by libjpeg-turbo, with the general loader as fallback, and other files supply their shell
 * icon; the result is then fitted onto the canvas.
 */
#include "picture_thumbnails.h"

#include "file_helpers.h"

#include <w32/picture_ops.h>
#include <w32/shell.h>

#include <turbojpeg.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace velmora {
namespace {

void FillWhite(w32::Image* picture) {
  for (int y = 0; y < picture->GetHeight(); ++y)
    std::memset(picture->GetPixelAddress(0, y), 0xFF, picture->GetStride());
}

// A JPEG decoded at the smallest DCT scale that still leaves twice the
// thumbnail's size, so the cubic filter has detail to work with.
bool LoadJpegReduced(const std::wstring& file, int width, int height, w32::Image* out) {
  std::ifstream in(ToAnsi(file), std::ios::binary);
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), {});
  if (data.empty()) return false;
  tjhandle tj = tjInitDecompress();
  if (!tj) return false;
  int w = 0, h = 0, sub = 0, space = 0;
  bool ok = tjDecompressHeader3(tj, data.data(), data.size(), &w, &h, &sub, &space) == 0 && w > 0 && h > 0;
  if (ok) {
    int count = 0;
    tjscalingfactor* factors = tjGetScalingFactors(&count);
    int sw = w, sh = h;
    // For a 4000x3000 picture and a 100x90 thumbnail the size must stay at least 200x180, so 1/8
    // with 500x375 is taken. When no factor fits, the full size remains.
    for (int i = 0; i < count; ++i) {
      int fw = TJSCALED(w, factors[i]), fh = TJSCALED(h, factors[i]);
      if (fw >= 2 * width && fh >= 2 * height && fw < sw) sw = fw, sh = fh;
    }
    // The negative height asks for top-down rows, the order in which the decoder writes them.
    ok = out->Create(sw, -sh, 24) &&
         tjDecompress2(tj, data.data(), data.size(), static_cast<unsigned char*>(out->GetBits()), sw,
                       out->GetPitch(), sh, TJPF_BGR, 0) == 0;
  }
  tjDestroy(tj);
  return ok;
}

}  // namespace

bool RenderThumbnail(const std::wstring& file, int width, int height, w32::Image* out) {
  if (!out->Create(width, -height, 24)) return false;
  FillWhite(out);
  w32::Image source;
  if (IsPictureFile(file)) {
    // The comparison is case-sensitive, so ".JPG" goes straight to the general loader.
    bool jpeg = file.size() > 4 && file.compare(file.size() - 4, 4, L".jpg") == 0;
    if (!(jpeg && LoadJpegReduced(file, width, height, &source)) && FAILED(source.Load(file.c_str())))
      return true;
  } else {
    w32::LargeShellIcon(file.c_str(), &source);
  }
  return w32::FitOnWhite(source, width, height, out);
}

}  // namespace velmora
