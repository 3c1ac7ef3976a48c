// Block transfers: BitBlt, StretchBlt, AlphaBlend (GdiAlphaBlend),
// TransparentBlt, StretchDIBits, SetDIBitsToDevice.
//
// Every transfer reads the whole source block first, so source and
// destination may be the same surface. Source pixels outside the source
// leave their destination pixels alone. A negative width or height mirrors
// (the rectangle then spans [x + width, x)). StretchBlt follows the
// destination's stretch mode; AlphaBlend and TransparentBlt always sample
// the nearest pixel, as Windows turns every mode into COLORONCOLOR for them.
#include "gdi/bitmap_info.h"
#include "gdi/device_context.h"
#include "gdi/raster_ops.h"

#include <w32/error.h>

#include <algorithm>
#include <cstring>

namespace w32 {
namespace gdi {

namespace {

// Moves rectangles of pixels between contexts, or from a caller's DIB to a context, with optional
// scaling, raster operations, blending or a colour key. BitBlt, StretchBlt and StretchDIBits
// reduce their arguments to two Rects and leave the work to Transfer, which tries FastCopy and
// otherwise resamples into a block the size of the destination. AlphaBlend and TransparentBlt
// build the same kind of block but have their own pixel loops, while SetDIBitsToDevice copies
// directly without scaling. Block pixels are indexed from the destination rectangle's corner, so
// loops must stay within both that rectangle and the clip.
struct Rect {
  int x, y, w, h;
  bool flipX = false, flipY = false;
};

// Gives a rectangle with non-negative sizes and remembers the direction: x 10 with width -3
// becomes x 7, width 3 and flipX.
Rect Normalized(int x, int y, int w, int h) {
  Rect r{x, y, w, h};
  if (r.w < 0) {
    r.x += r.w;
    r.w = -r.w;
    r.flipX = true;
  }
  if (r.h < 0) {
    r.y += r.h;
    r.h = -r.h;
    r.flipY = true;
  }
  return r;
}

// Device coordinates of a logical rectangle of a context.
Rect DeviceRect(const DeviceContext& dc, int x, int y, int w, int h) {
  // Only the corner is mapped; the width and height are used as they are.
  POINT p = dc.ToDevice(x, y);
  return Normalized(p.x, p.y, w, h);
}

void Mirror(ResampledBlock* b, bool flipX, bool flipY) {
  if (!flipX && !flipY) return;
  // Works on a copy because a reversed row reads pixels that writing in place would already have
  // replaced. The valid flags move with their pixels, so gaps are mirrored too.
  ResampledBlock out = *b;
  for (int y = 0; y < b->height; ++y)
    for (int x = 0; x < b->width; ++x) {
      int sx = flipX ? b->width - 1 - x : x, sy = flipY ? b->height - 1 - y : y;
      size_t to = static_cast<size_t>(y) * b->width + x;
      size_t from = static_cast<size_t>(sy) * b->width + sx;
      out.pixels[to] = b->pixels[from];
      out.valid[to] = b->valid[from];
    }
  *b = std::move(out);
}

// Plain copies between true-colour surfaces of the same size, row by row.
bool FastCopy(const PixelView& src, const Rect& s, const PixelView& dst, const RECT& clip,
              const Rect& d) {
  // False means the pair isn't handled here and Transfer must take the block path; true means the
  // copy is finished, even if there was nothing to copy.
  if ((src.bpp != 24 && src.bpp != 32) || (dst.bpp != 24 && dst.bpp != 32)) return false;
  if (src.top == dst.top) return false;  // the same surface: the block path reads first
  int x0 = std::max<int>(d.x, clip.left), x1 = std::min<int>(d.x + d.w, clip.right);
  int y0 = std::max<int>(d.y, clip.top), y1 = std::min<int>(d.y + d.h, clip.bottom);
  // Keep to source pixels that exist.
  x0 = std::max(x0, d.x - s.x);
  // Column x reads source column x - d.x + s.x. With s.x -10, d.x 50 and a source 100 wide, only x
  // from 60 up to 159 has a source pixel, and the columns outside stay untouched.
  x1 = std::min(x1, d.x - s.x + src.width);
  y0 = std::max(y0, d.y - s.y);
  y1 = std::min(y1, d.y - s.y + src.height);
  if (x1 <= x0 || y1 <= y0) return true;
  const int ss = src.bpp / 8, ds = dst.bpp / 8;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* in = src.Row(s.y + y - d.y) + (s.x + x0 - d.x) * ss;
    uint8_t* out = dst.Row(y) + x0 * ds;
    // Rows can be copied whole only if the fourth byte means the same on both sides.
    if (ss == ds && !(ds == 4 && src.alpha != dst.alpha)) {
      memcpy(out, in, static_cast<size_t>(x1 - x0) * ds);
      continue;
    }
    for (int x = x0; x < x1; ++x, in += ss, out += ds) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      // A source without alpha counts as opaque, so a destination that keeps alpha gets 0xFF.
      if (ds == 4) out[3] = (ss == 4 && src.alpha) ? in[3] : (dst.alpha ? 0xFF : 0);
    }
  }
  return true;
}

// The general transfer. `src` may be null for operations without a source.
bool Transfer(DeviceContext& dst, Rect d, const PixelView* src, Rect s, DWORD rop,
              StretchMode mode) {
  PixelView view = dst.View();
  // With no surface to draw on, the call counts as a success.
  if (!view.valid()) return true;
  RECT clip = dst.DeviceClip(view);
  Rop3 op(rop);
  // Flips on both sides cancel out, so the block is mirrored only along an axis where exactly one
  // of them is flipped.
  const bool mirrorX = d.flipX != s.flipX, mirrorY = d.flipY != s.flipY;
  if (op.UsesSource() && src && s.w == d.w && s.h == d.h && !mirrorX && !mirrorY &&
      op.index() == 0xCC && FastCopy(*src, s, view, clip, d))
    return true;

  ResampledBlock block;
  if (op.UsesSource()) {
    if (!src || !src->valid()) return false;
    // At equal sizes each destination pixel has one source pixel, so the stretch mode has nothing
    // to decide.
    StretchMode m = (s.w == d.w && s.h == d.h) ? StretchMode::Nearest : mode;
    block = Resample(*src, s.x, s.y, s.w, s.h, d.w, d.h, m);
    Mirror(&block, mirrorX, mirrorY);
  }
  const uint32_t pattern = dst.BrushPaints() ? BgraOf(dst.BrushColor()) : 0;
  int x0 = std::max<int>(d.x, clip.left), x1 = std::min<int>(d.x + d.w, clip.right);
  int y0 = std::max<int>(d.y, clip.top), y1 = std::min<int>(d.y + d.h, clip.bottom);
  // Index 0xCC is the plain source copy, so the block has been filled by the time this branch
  // reads it.
  if (op.index() == 0xCC && (view.bpp == 24 || view.bpp == 32)) {
    // A plain copy into a true-colour surface writes the bytes directly.
    const int step = view.bpp / 8;
    for (int y = y0; y < y1; ++y) {
      uint8_t* row = view.Row(y);
      // The size_t arithmetic may wrap below zero when d.x is positive, but adding an x of at
      // least d.x brings the index back into the block.
      const size_t base = static_cast<size_t>(y - d.y) * d.w - d.x;
      for (int x = x0; x < x1; ++x) {
        if (!block.valid[base + x]) continue;
        const uint32_t v = block.pixels[base + x];
        uint8_t* p = row + x * step;
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        if (step == 4) p[3] = view.alpha ? static_cast<uint8_t>(v >> 24) : 0;
      }
    }
    return true;
  }
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      uint32_t sv = 0;
      if (op.UsesSource()) {
        size_t i = static_cast<size_t>(y - d.y) * d.w + (x - d.x);
        // Marks a pixel that had no source, which leaves the destination as it is.
        if (!block.valid[i]) continue;
        sv = block.pixels[i];
      }
      uint32_t dv = view.ReadBgra(x, y);
      uint32_t v = op.Apply(pattern, sv, dv);
      // Alpha of a surface that keeps it is the source's under a copy.
      uint32_t a = (op.index() == 0xCC && op.UsesSource()) ? (sv & 0xFF000000u) : (dv & 0xFF000000u);
      // The raster operation supplies the colour alone. Taking its top byte as well would let an
      // inversion turn an alpha of 0xFF into 0.
      view.WriteBgra(x, y, (v & 0x00FFFFFF) | a);
    }
  }
  return true;
}

}  // namespace

}  // namespace gdi
}  // namespace w32

using namespace w32::gdi;

extern "C" {

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC srcDc, int xSrc, int ySrc,
            DWORD rop) {
  auto dst = LookupDc(dest);
  if (!dst) return FALSE;
  Rect d = DeviceRect(*dst, x, y, width, height);
  // Operations without a source never look up srcDc, so it may be null; `d` merely fills the
  // source argument.
  if (!Rop3(rop).UsesSource()) return Transfer(*dst, d, nullptr, d, rop, StretchMode::Nearest);
  auto src = LookupDc(srcDc);
  if (!src) return FALSE;
  PixelView sv = src->View();
  Rect s = DeviceRect(*src, xSrc, ySrc, width, height);
  // Both rectangles share one width and height, so they flip together and Transfer mirrors
  // nothing.
  s.flipX = d.flipX;
  s.flipY = d.flipY;
  return Transfer(*dst, d, &sv, s, rop, StretchMode::Nearest);
}

BOOL StretchBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC srcDc, int xSrc,
                int ySrc, int srcWidth, int srcHeight, DWORD rop) {
  auto dst = LookupDc(dest);
  if (!dst) return FALSE;
  Rect d = DeviceRect(*dst, xDest, yDest, destWidth, destHeight);
  if (!Rop3(rop).UsesSource()) return Transfer(*dst, d, nullptr, d, rop, StretchMode::Nearest);
  auto src = LookupDc(srcDc);
  if (!src) return FALSE;
  // An empty source has no pixel to stretch, so the call fails.
  if (srcWidth == 0 || srcHeight == 0) return FALSE;
  PixelView sv = src->View();
  Rect s = DeviceRect(*src, xSrc, ySrc, srcWidth, srcHeight);
  // The source keeps its own flips here, so a srcWidth of -100 with a destWidth of 50 draws the
  // picture mirrored.
  return Transfer(*dst, d, &sv, s, rop, dst->stretch());
}

BOOL AlphaBlend(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC srcDc, int xSrc,
                int ySrc, int srcWidth, int srcHeight, BLENDFUNCTION blend) {
  auto dst = LookupDc(dest);
  auto src = LookupDc(srcDc);
  if (!dst || !src) return FALSE;
  // Negative sizes are an error here, not a request to mirror.
  if (destWidth < 0 || destHeight < 0 || srcWidth < 0 || srcHeight < 0 ||
      blend.BlendOp != AC_SRC_OVER) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PixelView sv = src->View();
  Rect s = DeviceRect(*src, xSrc, ySrc, srcWidth, srcHeight);
  // The source rectangle must lie wholly inside the source. This comes before the test for empty
  // sizes, so a bad rectangle fails even when nothing would be drawn.
  if (s.x < 0 || s.y < 0 || s.x + s.w > sv.width || s.y + s.h > sv.height) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (destWidth == 0 || destHeight == 0 || srcWidth == 0 || srcHeight == 0) return TRUE;
  PixelView view = dst->View();
  if (!view.valid()) return TRUE;
  Rect d = DeviceRect(*dst, xDest, yDest, destWidth, destHeight);
  ResampledBlock block = Resample(sv, s.x, s.y, s.w, s.h, d.w, d.h, StretchMode::Nearest);
  // With AC_SRC_ALPHA a 32-bit source's fourth byte is its (premultiplied)
  // alpha, whether or not the picture says it has one.
  const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0 && sv.bpp == 32;
  if (perPixel) {
    for (int y = 0; y < d.h; ++y)
      for (int x = 0; x < d.w; ++x) {
        // Samples at pixel centres: 4 source pixels onto 2 take columns 1 and 3. The choice has to
        // agree with the one Resample makes, or a pixel would get its colour from one place and
        // its alpha from another. The long long factors keep the product from overflowing.
        int sx = s.x + static_cast<int>((2LL * x + 1) * s.w / (2LL * d.w));
        int sy = s.y + static_cast<int>((2LL * y + 1) * s.h / (2LL * d.h));
        uint32_t a = sv.Row(sy)[sx * 4 + 3];
        uint32_t& p = block.pixels[static_cast<size_t>(y) * d.w + x];
        p = (p & 0x00FFFFFF) | (a << 24);
      }
  }
  const uint32_t sca = blend.SourceConstantAlpha;
  RECT clip = dst->DeviceClip(view);
  if (sca == 255 && !perPixel) {
    // Fully opaque without pixel alpha: the source replaces the destination.
    const bool trueColour = view.bpp == 24 || view.bpp == 32;
    const int step = view.bpp / 8;
    for (int y = std::max<int>(d.y, clip.top); y < std::min<int>(d.y + d.h, clip.bottom); ++y) {
      uint8_t* row = view.Row(y);
      for (int x = std::max<int>(d.x, clip.left); x < std::min<int>(d.x + d.w, clip.right); ++x) {
        size_t i = static_cast<size_t>(y - d.y) * d.w + (x - d.x);
        if (!block.valid[i]) continue;
        const uint32_t v = block.pixels[i];
        // Other depths go through WriteBgra, which takes a colour and not raw bytes.
        if (!trueColour) {
          view.WriteBgra(x, y, v | 0xFF000000u);
          continue;
        }
        uint8_t* p = row + x * step;
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        if (step == 4) p[3] = view.alpha ? 0xFF : 0;
      }
    }
    return TRUE;
  }
  int x0 = std::max<int>(d.x, clip.left), x1 = std::min<int>(d.x + d.w, clip.right);
  int y0 = std::max<int>(d.y, clip.top), y1 = std::min<int>(d.y + d.h, clip.bottom);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      size_t i = static_cast<size_t>(y - d.y) * d.w + (x - d.x);
      if (!block.valid[i]) continue;
      uint32_t sp = block.pixels[i];
      uint32_t dp = view.ReadBgra(x, y);
      uint32_t srcAlpha = perPixel ? (sp >> 24) : 255;
      // With a pixel alpha of 128 and a constant of 255, 127 parts of the destination remain.
      uint32_t keep = 255 - srcAlpha * sca / 255;  // what is left of the destination
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sc = (sp >> shift) & 0xFF, dcn = (dp >> shift) & 0xFF;
        if (shift == 24 && !perPixel) sc = 255;
        // The source colour is scaled by the constant alone, because premultiplied colours already
        // contain their pixel alpha. The 127 rounds to nearest: source 100, destination 200,
        // constant 128 and keep 127 give 38327 / 255 = 150.
        uint32_t v = (sc * sca + dcn * keep + 127) / 255;
        // A colour larger than its alpha isn't truly premultiplied and can exceed 255; without the
        // limit it would spill into the next channel.
        out |= std::min<uint32_t>(v, 255) << shift;
      }
      view.WriteBgra(x, y, out);
    }
  return TRUE;
}

BOOL GdiAlphaBlend(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src, int xSrc,
                   int ySrc, int srcWidth, int srcHeight, BLENDFUNCTION blend) {
  return AlphaBlend(dest, xDest, yDest, destWidth, destHeight, src, xSrc, ySrc, srcWidth,
                    srcHeight, blend);
}

BOOL TransparentBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC srcDc,
                    int xSrc, int ySrc, int srcWidth, int srcHeight, UINT transparent) {
  auto dst = LookupDc(dest);
  auto src = LookupDc(srcDc);
  if (!dst || !src) return FALSE;
  if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PixelView sv = src->View();
  PixelView view = dst->View();
  if (!view.valid()) return TRUE;
  Rect d = DeviceRect(*dst, xDest, yDest, destWidth, destHeight);
  Rect s = DeviceRect(*src, xSrc, ySrc, srcWidth, srcHeight);
  ResampledBlock block = Resample(sv, s.x, s.y, s.w, s.h, d.w, d.h, StretchMode::Nearest);
  // A COLORREF has red in its low byte and the block has blue there, so red 0x0000FF is compared
  // as 0xFF0000. The top byte is masked off on both sides, which keeps alpha out of the
  // comparison.
  const uint32_t key = BgraOf(transparent & 0x00FFFFFF) & 0x00FFFFFF;
  RECT clip = dst->DeviceClip(view);
  for (int y = std::max<int>(d.y, clip.top); y < std::min<int>(d.y + d.h, clip.bottom); ++y)
    for (int x = std::max<int>(d.x, clip.left); x < std::min<int>(d.x + d.w, clip.right); ++x) {
      size_t i = static_cast<size_t>(y - d.y) * d.w + (x - d.x);
      // Nearest sampling matters here: averaged pixels at an edge would no longer equal the key
      // and would show as a fringe.
      if (!block.valid[i] || (block.pixels[i] & 0x00FFFFFF) == key) continue;
      view.WriteBgra(x, y, block.pixels[i]);
    }
  return TRUE;
}

// A bottom-up DIB's source rectangle is measured from its lower-left
// corner, a top-down one's from its upper-left.
int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                  UINT usage, DWORD rop) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  DibFormat f;
  if (!bits || !ReadDibFormat(info, usage, &f)) return 0;
  PixelView sv = ViewOfDib(bits, f);
  Rect d = DeviceRect(*dc, xDest, yDest, destWidth, destHeight);
  // The source is memory and not a context, so its coordinates skip ToDevice.
  Rect s = Normalized(xSrc, ySrc, srcWidth, srcHeight);
  // Needs the positive height from Normalized: in a DIB of 100 rows, ySrc 10 with height 20 starts
  // at row 70 from the top.
  if (!f.topDown) s.y = f.height - s.y - s.h;
  if (!Transfer(*dc, d, &sv, s, rop, dc->stretch())) return 0;
  // Counts the scan lines asked for, not those left after clipping.
  return srcHeight < 0 ? -srcHeight : srcHeight;
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
                      UINT usage) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  DibFormat f;
  if (!bits || !ReadDibFormat(info, usage, &f)) return 0;
  PixelView view = dc->View();
  if (!view.valid()) return static_cast<int>(lines);
  // The buffer holds scan lines [startScan, startScan + lines).
  DibFormat band = f;
  // Set before the view is made, because a bottom-up view finds its top row from the height: the
  // last line supplied, not the last line of the full picture.
  band.height = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(f.height)));
  PixelView sv = ViewOfDib(bits, band);
  RECT clip = dc->DeviceClip(view);
  POINT origin = dc->ToDevice(xDest, yDest);
  for (int dy = 0; dy < static_cast<int>(height); ++dy) {
    int row;
    if (f.topDown) {
      row = ySrc + dy - static_cast<int>(startScan);
    } else {
      int scan = ySrc + static_cast<int>(height) - 1 - dy;  // counted from the bottom
      int index = scan - static_cast<int>(startScan);
      // For height 4, ySrc 0, startScan 2 and 2 lines, dy 0 is scan 3, index 1 and row 0, while dy
      // 2 is scan 1, index -1 and row 2, which lies outside the band.
      row = band.height - 1 - index;
    }
    // Lines the buffer doesn't hold are skipped, so a picture can be drawn in bands over several
    // calls with the same rectangle.
    if (row < 0 || row >= band.height) continue;
    int y = origin.y + dy;
    if (y < clip.top || y >= clip.bottom) continue;
    for (int dx = 0; dx < static_cast<int>(width); ++dx) {
      int sx = xSrc + dx, x = origin.x + dx;
      if (sx < 0 || sx >= f.width || x < clip.left || x >= clip.right) continue;
      view.WriteBgra(x, y, sv.ReadBgra(sx, row));
    }
  }
  // Reports the lines the buffer held, whether or not clipping let them show.
  return static_cast<int>(band.height);
}

}  // extern "C"
