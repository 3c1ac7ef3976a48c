/*
 * Decodes the first image of a GIF into a 32-bit bitmap. LoadStream opens the file through giflib,
 * which pulls its bytes from the reader by way of ReadFromStream, and checks the screen size;
 * GetBitmap then walks the records, gathers colour indexes in a screen-sized buffer and finally
 * turns them into colours. The giflib handle keeps its place in the stream between calls, so
 * GetBitmap carries on where LoadStream stopped.
 */
#include "base/codec/cca_gif_codec.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "base/cca_dib.h"
#include "base/codec/ca_decode_limits.h"
#include "base/ica_stream_reader.h"

namespace {

const char kLib[] = "GIF-LIB";

// giflib takes a count shorter than it asked for as a read error, so a failed block is reported as
// 0 bytes.
int ReadFromStream(GifFileType* gif, GifByteType* bytes, int count) {
  auto* reader = static_cast<ICA_StreamReader*>(gif->UserData);
  return reader->ReadBlock(bytes, count) ? count : 0;
}

void PrintGifError(int code) {
  const char* text = GifErrorString(code);
  if (text)
    fprintf(stderr, "GIF-LIB error: %s.\n", text);
  else
    fprintf(stderr, "GIF-LIB undefined error %d.\n", code);
}

}  // namespace

CCA_GifDecoder::~CCA_GifDecoder() {
  if (m_gif) {
    int error = 0;
    // Runs before the base destructor, so the reader is moved back after giflib has finished with
    // it.
    DGifCloseFile(m_gif, &error);
  }
}

int CCA_GifDecoder::LoadStream(ICA_StreamReader* reader, int restorePosition) {
  // A decoder opens one file in its life; a second open would overwrite the handle and leak it.
  if (!reader || m_gif) return 0;
  KeepReader(reader, restorePosition);
  int error = 0;
  m_gif = DGifOpen(reader, ReadFromStream, &error);
  if (!m_gif) {
    PrintGifError(error);
    return 0;
  }
  if (m_gif->SWidth <= 0 || m_gif->SHeight <= 0) {
    fprintf(stderr, "\n%s: %s\n", kLib, "invalid image size");
    return 0;
  }
  // The screen is allocated later: it must meet the decode ceiling now.
  if (!CA_DecodeSizeFits(m_gif->SWidth, m_gif->SHeight, CA_DIB_ARGB)) return 0;
  return 1;
}

int CCA_GifDecoder::GetWidth() { return m_gif ? m_gif->SWidth : 0; }
int CCA_GifDecoder::GetHeight() { return m_gif ? m_gif->SHeight : 0; }

void CCA_GifDecoder::GetResolution(int* xDpi, int* yDpi) { NoResolution(xDpi, yDpi); }

CCA_Dib* CCA_GifDecoder::GetBitmap() {
  if (!m_gif) return nullptr;
  const int width = m_gif->SWidth;
  const int height = m_gif->SHeight;
  std::vector<GifByteType> screen;
  try {
    // Cells the image does not cover keep the background index. On a 10x10 screen with a 4x4
    // image, 84 cells stay as filled here.
    screen.assign(static_cast<size_t>(width) * height, static_cast<GifByteType>(m_gif->SBackGroundColor));
  } catch (const std::bad_alloc&) {
    fprintf(stderr, "\n%s: %s\n", kLib, "Failed to allocate memory required, aborted.");
    return nullptr;
  }
  // Indexes run from 0 to 255, so -1 matches none and the bitmap is fully opaque unless a graphics
  // control extension names an index.
  int transparent = -1;
  bool imageRead = false;
  GifRecordType record;
  while (!imageRead) {
    if (DGifGetRecordType(m_gif, &record) == GIF_ERROR) {
      PrintGifError(m_gif->Error);
      return nullptr;
    }
    // A file that ends before any image still goes on to the colour step, with a screen of
    // background index alone.
    if (record == TERMINATE_RECORD_TYPE) break;
    if (record == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(m_gif) == GIF_ERROR) {
        PrintGifError(m_gif->Error);
        return nullptr;
      }
      const GifImageDesc& d = m_gif->Image;
      fprintf(stderr, "\n%s: Image %d at (%d, %d) [%dx%d]:     ", kLib, 1, d.Left, d.Top, d.Width, d.Height);
      // Rows are written straight into the screen buffer, so the image must lie wholly inside it:
      // on a screen 100 wide, Left 60 with Width 41 reaches 101 and is refused.
      if (d.Left < 0 || d.Top < 0 || d.Width < 0 || d.Height < 0 || int64_t(d.Left) + d.Width > width ||
          int64_t(d.Top) + d.Height > height) {
        fprintf(stderr, "Image %d is not confined to screen dimension, aborted.\n", 1);
        return nullptr;
      }
      auto readRow = [&](int row) {
        return DGifGetLine(m_gif, &screen[static_cast<size_t>(d.Top + row) * width + d.Left], d.Width) != GIF_ERROR;
      };
      bool ok = true;
      // A zero-width image may have Left equal to the screen width, and the index of its last row
      // could then lie one past the buffer; no line is read for it.
      if (d.Width > 0) {
        if (d.Interlace) {
          // Interlaced rows arrive in four passes. For 10 rows the order is 0, 8, then 4, then 2,
          // 6, then 1, 3, 5, 7, 9.
          static const int kStart[4] = {0, 4, 2, 1};
          static const int kStep[4] = {8, 8, 4, 2};
          for (int pass = 0; pass < 4 && ok; ++pass)
            for (int row = kStart[pass]; row < d.Height && ok; row += kStep[pass]) ok = readRow(row);
        } else {
          for (int row = 0; row < d.Height && ok; ++row) ok = readRow(row);
        }
      }
      if (!ok) {
        PrintGifError(m_gif->Error);
        return nullptr;
      }
      imageRead = true;
    } else if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(m_gif, &code, &ext) == GIF_ERROR) {
        PrintGifError(m_gif->Error);
        return nullptr;
      }
      // ext[0] is the block's length; bit 0 of the flags in ext[1] says that ext[4] holds a
      // transparent index.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1)) transparent = ext[4];
      // The remaining sub-blocks must be read up to the null that ends them, or the next record
      // type would be taken from the middle of the extension.
      while (ext) {
        if (DGifGetExtensionNext(m_gif, &ext) == GIF_ERROR) {
          PrintGifError(m_gif->Error);
          return nullptr;
        }
      }
    }
  }
  // The image's own colour map takes precedence over the screen's.
  const ColorMapObject* map = m_gif->Image.ColorMap ? m_gif->Image.ColorMap : m_gif->SColorMap;
  if (!map) {
    fprintf(stderr, "Gif Image does not have a colormap\n");
    return nullptr;
  }
  std::unique_ptr<CCA_Dib> dib(new CCA_Dib());
  if (!dib->CreateForRows(width, height, CA_DIB_ARGB)) return nullptr;
  for (int y = 0; y < height; ++y) {
    uint8_t* out = dib->GetScanline(y);
    const GifByteType* in = &screen[static_cast<size_t>(y) * width];
    for (int x = 0; x < width; ++x) {
      const int index = in[x];
      // Indexes past a short map read as black.
      const GifColorType c = index < map->ColorCount ? map->Colors[index] : GifColorType{0, 0, 0};
      out[4 * x] = c.Blue;
      out[4 * x + 1] = c.Green;
      out[4 * x + 2] = c.Red;
      // The test covers background cells too: if the background index is the transparent one, the
      // area around the image also gets alpha 0.
      out[4 * x + 3] = index == transparent ? 0 : 255;
    }
  }
  return dib.release();
}
