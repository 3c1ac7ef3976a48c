// GIF files through giflib. A GIF loads as an 8-bit indexed picture of the
// logical screen with the first frame drawn in, as GDI+ gives it; colour
// pictures of more than 256 colours are saved through giflib's colour
// quantiser.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "codecs.h"
#include "pixel_rows.h"

namespace w32::imaging {

namespace {

// Converts between GIF files and pictures, with giflib reading and writing memory through
// callbacks. DecodeGif walks the records to the first image, creates the canvas and its palette,
// lets ReadFrame draw, and leaves the rest of the file unread. EncodeGif first reduces the picture
// to one index byte per pixel and a colour table, taken from the palette, from ExactPalette or
// from the quantiser, and then writes the rows. The reader and the output vector reach the
// callbacks through UserData, so they must outlive the giflib handle.
struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t at;
};

int ReadFromMemory(GifFileType* gif, GifByteType* dst, int length) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  if (length <= 0) return 0;
  // `at` never passes `size`, so the subtraction cannot wrap. At the end the count is 0, which
  // giflib takes as a failed read.
  size_t count = std::min(static_cast<size_t>(length), reader->size - reader->at);
  std::memcpy(dst, reader->data + reader->at, count);
  reader->at += count;
  return static_cast<int>(count);
}

int WriteToVector(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  // An exception must not travel through giflib's C code, so running out of memory is reported as
  // a short write.
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return length;
}

struct DecoderCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
// Serves the early returns of EncodeGif; on the normal path the handle is released and closed by
// hand.
struct EncoderCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    EGifCloseFile(gif, &error);
  }
};
struct MapFree {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

void SetPalette(const ColorMapObject* map, Image& out) {
  // Starts zeroed, so indices beyond the map, or a file without any map, show as black.
  RGBQUAD table[256] = {};
  if (map && map->Colors) {
    for (int i = 0; i < map->ColorCount && i < 256; ++i)
      table[i] = RGBQUAD{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0};
  }
  out.SetColorTable(0, 256, table);
}

// Reads the first frame's rows (de-interlacing) into the canvas.
bool ReadFrame(GifFileType* gif, Image& out) {
  const GifImageDesc& d = gif->Image;
  if (d.Width <= 0 || d.Height <= 0) return false;
  std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
  // Interlaced rows come in four passes. For ten rows they are 0, 8; then 4; then 2, 6; then 1, 3,
  // 5, 7, 9.
  static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  int passes = d.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    int start = d.Interlace ? kStart[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
    for (int r = start; r < d.Height; r += step) {
      // A file cut short keeps the rows already read; only a failure on the very first row refuses
      // the picture.
      if (DGifGetLine(gif, line.data(), d.Width) != GIF_OK) return r > 0 || pass > 0;
      int y = d.Top + r;
      // The row has to be decoded even when it lies off the canvas, because the next one follows
      // it in the same stream.
      if (y < 0 || y >= out.GetHeight()) continue;
      uint8_t* row = static_cast<uint8_t*>(out.GetPixelAddress(0, y));
      for (int c = 0; c < d.Width; ++c) {
        int x = d.Left + c;
        if (x >= 0 && x < out.GetWidth()) row[x] = line[static_cast<size_t>(c)];
      }
    }
  }
  return true;
}

// A colour picture of at most 256 colours keeps them exactly (a scanned
// page's white stays white); false when there are more.
bool ExactPalette(const Image& image, std::vector<GifPixelType>& indices, GifColorType* colors) {
  std::unordered_map<uint32_t, int> seen;
  int width = image.GetWidth(), step = image.GetBPP() / 8;
  for (int y = 0; y < image.GetHeight(); ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(image.GetPixelAddress(0, y));
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = row + x * step;
      // Blue, green and red make the key; the fourth byte of a 32-bit pixel is ignored, so alpha
      // does not count as a colour.
      uint32_t key = p[0] | (p[1] << 8) | (p[2] << 16);
      auto it = seen.find(key);
      if (it == seen.end()) {
        // Here a 257th colour has turned up. The indices and colours filled in so far are replaced
        // by the caller's quantiser.
        if (seen.size() == 256) return false;
        int index = static_cast<int>(seen.size());
        it = seen.emplace(key, index).first;
        colors[index] = GifColorType{p[2], p[1], p[0]};
      }
      indices[static_cast<size_t>(y) * width + x] = static_cast<GifPixelType>(it->second);
    }
  }
  return true;
}

}  // namespace

HRESULT DecodeGif(const uint8_t* data, size_t size, Image& out) {
  MemoryReader reader{data, size, 0};
  int error = 0;
  std::unique_ptr<GifFileType, DecoderCloser> gif(DGifOpen(&reader, ReadFromMemory, &error));
  if (!gif) return E_FAIL;
  GifFileType* g = gif.get();
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(g, &record) != GIF_OK) return E_FAIL;
    if (record == TERMINATE_RECORD_TYPE) return E_FAIL;  // no picture in the file
    if (record == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* block = nullptr;
      if (DGifGetExtension(g, &code, &block) != GIF_OK) return E_FAIL;
      // The remaining blocks must be read up to the null that ends the extension before the next
      // record can be read.
      while (block)
        if (DGifGetExtensionNext(g, &block) != GIF_OK) return E_FAIL;
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(g) != GIF_OK) return E_FAIL;
    // A screen size of zero falls back to the extent of the frame: left 10 and width 20 give 30.
    int width = g->SWidth > 0 ? g->SWidth : g->Image.Left + g->Image.Width;
    int height = g->SHeight > 0 ? g->SHeight : g->Image.Top + g->Image.Height;
    if (!FitsDecodeLimit(width, height, 8)) return E_FAIL;
    if (!out.Create(width, -height, 8)) return E_OUTOFMEMORY;
    // The frame's own colour map takes precedence over the one for the whole file.
    SetPalette(g->Image.ColorMap ? g->Image.ColorMap : g->SColorMap, out);
    // Fills the canvas before the frame is drawn, so the background remains wherever the frame
    // does not reach.
    if (g->SBackGroundColor > 0) {
      for (int y = 0; y < height; ++y)
        std::memset(out.GetPixelAddress(0, y), g->SBackGroundColor, static_cast<size_t>(width));
    }
    return ReadFrame(g, out) ? S_OK : E_FAIL;
  }
}

HRESULT EncodeGif(const Image& image, std::vector<uint8_t>& out) {
  int width = image.GetWidth(), height = image.GetHeight(), bpp = image.GetBPP();
  // GIF stores its sizes in 16 bits.
  if (width > 0xFFFF || height > 0xFFFF) return E_FAIL;
  size_t pixels = static_cast<size_t>(width) * height;
  std::vector<GifPixelType> indices(pixels);
  // giflib accepts only maps with a power of two entries, so the size is 256 or 1 << bpp, and
  // unused entries stay black.
  int mapSize = 256;
  GifColorType colors[256] = {};
  if (image.IsIndexed()) {
    mapSize = 1 << bpp;
    if (mapSize < 2) mapSize = 2;
    const std::vector<RGBQUAD>& palette = image.ColorTable();
    for (size_t i = 0; i < palette.size(); ++i)
      colors[i] = GifColorType{palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue};
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(image.GetPixelAddress(0, y));
      for (int x = 0; x < width; ++x)
        indices[static_cast<size_t>(y) * width + x] = static_cast<GifPixelType>(PackedIndex(row, x, bpp));
    }
  } else if (!ExactPalette(image, indices, colors)) {
    // More than 256 colours: giflib's median-cut quantiser.
    std::vector<GifByteType> red(pixels), green(pixels), blue(pixels);
    int step = bpp / 8;
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(image.GetPixelAddress(0, y));
      for (int x = 0; x < width; ++x) {
        size_t i = static_cast<size_t>(y) * width + x;
        blue[i] = row[x * step];
        green[i] = row[x * step + 1];
        red[i] = row[x * step + 2];
      }
    }
    if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &mapSize, red.data(),
                          green.data(), blue.data(), indices.data(), colors) != GIF_OK)
      return E_FAIL;
    // The quantiser writes back how many colours it used, which need not be a power of two, so the
    // full size is restored.
    mapSize = 256;
  }
  std::unique_ptr<ColorMapObject, MapFree> map(GifMakeMapObject(mapSize, colors));
  if (!map) return E_OUTOFMEMORY;

  int error = 0;
  std::unique_ptr<GifFileType, EncoderCloser> gif(EGifOpen(&out, WriteToVector, &error));
  if (!gif) return E_FAIL;
  GifFileType* g = gif.get();
  // The map goes in with the screen; the null in the image descriptor makes the frame use it.
  if (EGifPutScreenDesc(g, width, height, GifBitSize(mapSize), 0, map.get()) != GIF_OK ||
      EGifPutImageDesc(g, 0, 0, width, height, false, nullptr) != GIF_OK)
    return E_FAIL;
  for (int y = 0; y < height; ++y)
    if (EGifPutLine(g, indices.data() + static_cast<size_t>(y) * width, width) != GIF_OK) return E_FAIL;
  int closeError = 0;
  // Closing writes the end of the file and can fail, so its result decides the outcome. release()
  // keeps EncoderCloser from closing the handle a second time.
  bool closed = EGifCloseFile(gif.release(), &closeError) == GIF_OK;
  return closed ? S_OK : E_FAIL;
}

}  // namespace w32::imaging
