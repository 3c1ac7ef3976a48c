// Stand-in for the JPEG converter BMPTOJPG.dll: BToJ turns a 24-bit bitmap
// file into a JPEG file through libjpeg-turbo at quality 75 (README.md).
#include "script.h"

#include <w32/path.h>

#include <turbojpeg.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Names the script to load and the journal to write to. STANDIN_ENTRY at the end repeats the same
// text as a literal, so change both together.
constexpr char kScript[] = "BMPTOJPG_SCRIPT";

// Little-endian. The top byte is widened before its shift because 0x80 or more shifted by 24 would
// not fit a signed int.
uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The rows of an uncompressed 24-bit bitmap, top row first, RGB.
bool ReadBitmap(const std::string& path, std::vector<uint8_t>* rgb, int* width, int* height) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as empty and fails the size check below.
  std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return false;
  int32_t w = static_cast<int32_t>(Get32(&f[18])), h = static_cast<int32_t>(Get32(&f[22]));
  // The limits on h also keep the negation below from overflowing.
  if ((f[28] | f[29] << 8) != 24 || Get32(&f[30]) != 0 || w <= 0 || h == 0 || w > 20000 || h > 20000 || h < -20000)
    return false;
  bool bottomUp = h > 0;
  int rows = bottomUp ? h : -h;
  // Rows are padded to a multiple of four bytes: 102 pixels take 306 bytes, stored as 308.
  size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
  size_t offset = Get32(&f[10]);
  // The offset is checked first so that the subtraction cannot wrap, and dividing by the stride
  // avoids an overflowing product.
  if (offset > f.size() || (f.size() - offset) / stride < static_cast<size_t>(rows)) return false;
  rgb->resize(static_cast<size_t>(w) * rows * 3);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = &f[offset + (bottomUp ? rows - 1 - y : y) * stride];
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &(*rgb)[(static_cast<size_t>(y) * w + x) * 3];
      px[0] = row[3 * x + 2];
      px[1] = row[3 * x + 1];
      px[2] = row[3 * x];
    }
  }
  *width = w;
  *height = rows;
  return true;
}

// Returns 1 once the JPEG is written and 0 on failure. A scripted "result" is journalled and
// returned before either path is opened.
int BToJ(const char* bmpPath, const char* jpgPath) {
  standin::Script script = standin::Script::Load(kScript);
  if (script.Has("result")) {
    int forced = static_cast<int>(script.Int("result", 0));
    standin::Journal(kScript, "BToJ %s %s -> %d", bmpPath ? bmpPath : "(null)", jpgPath ? jpgPath : "(null)", forced);
    return forced;
  }
  int result = 0;
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  if (bmpPath && jpgPath && ReadBitmap(w32::ToHostPath(std::string(bmpPath)), &rgb, &w, &h)) {
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    int quality = static_cast<int>(script.Int("quality", 75));
    // Pitch 0 means rows without padding, which is how ReadBitmap packs them. The null buffer lets
    // the library allocate the output, which tjFree releases.
    if (tj && tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &jpeg, &size, TJSAMP_420, quality, 0) == 0) {
      std::ofstream out(w32::ToHostPath(std::string(jpgPath)), std::ios::binary);
      out.write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(size));
      result = out.good() ? 1 : 0;
    }
    tjFree(jpeg);
    if (tj) tjDestroy(tj);
  }
  standin::Journal(kScript, "BToJ %s %s -> %d", bmpPath ? bmpPath : "(null)", jpgPath ? jpgPath : "(null)", result);
  return result;
}

}  // namespace

STANDIN_ENTRY("BMPTOJPG_SCRIPT", BToJ, BToJ);
