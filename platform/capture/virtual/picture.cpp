/*
 * Supplies BGR frames, either decoded from picture files or drawn as a test pattern. LoadPicture
 * chooses a decoder by the first bytes of the file and keeps results in a process-wide cache
 * guarded by a mutex. Cached pictures are shared and const, so ScalePicture builds a new picture,
 * and ShiftBrightness is meant for such a copy.
 */
#include "capture/virtual/picture.h"

#include "capture/debug.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>

namespace w32 {
namespace capture {
namespace virtualcam {
namespace {

bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

bool DecodeJpeg(const std::vector<uint8_t>& bytes, BgrPicture* out) {
  tjhandle tj = tjInitDecompress();
  if (!tj) return false;
  int w = 0, h = 0, subsamp = 0, colorspace = 0;
  // The header is read first because the pixel buffer must have its full size before decompression
  // writes into it.
  bool ok = tjDecompressHeader3(tj, bytes.data(), bytes.size(), &w, &h, &subsamp, &colorspace) == 0 &&
            w > 0 && h > 0;
  if (ok) {
    out->width = w;
    out->height = h;
    out->pixels.resize(static_cast<size_t>(w) * h * 3);
    ok = tjDecompress2(tj, bytes.data(), bytes.size(), out->pixels.data(), w, 0, h, TJPF_BGR,
                       TJFLAG_ACCURATEDCT) == 0;
  }
  tjDestroy(tj);
  return ok;
}

bool DecodePng(const std::string& path, BgrPicture* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format has to be set before PNG_IMAGE_SIZE, which computes the buffer size from it.
  image.format = PNG_FORMAT_BGR;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->pixels.resize(PNG_IMAGE_SIZE(image));
  // The output format has no alpha, so transparent parts are blended onto this grey.
  png_color background{64, 64, 64};
  bool ok = png_image_finish_read(&image, &background, out->pixels.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// BMP and PPM through libjpeg-turbo's image loader.
bool DecodeOther(const std::string& path, BgrPicture* out) {
  // Presetting the format makes the loader convert to BGR. The alignment of 1 asks for rows
  // without padding, as BgrPicture requires.
  int w = 0, h = 0, format = TJPF_BGR;
  unsigned char* pixels = tjLoadImage(path.c_str(), &w, 1, &h, &format, 0);
  if (!pixels) return false;
  out->width = w;
  out->height = h;
  out->pixels.assign(pixels, pixels + static_cast<size_t>(w) * h * 3);
  tjFree(pixels);
  return true;
}

// A cache entry is valid while the file's modification time and size both match. A change that
// keeps both goes unnoticed.
struct CachedPicture {
  time_t mtime = 0;
  off_t size = 0;
  std::shared_ptr<const BgrPicture> picture;
};

}  // namespace

std::shared_ptr<const BgrPicture> LoadPicture(const std::string& path) {
  static std::mutex mutex;
  // Never deleted, so it remains usable while other static objects are destroyed at exit.
  static std::map<std::string, CachedPicture>* cache = new std::map<std::string, CachedPicture>();
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return nullptr;
  {
    // The lock covers the lookup but not the decoding, so a slow file does not hold up other
    // threads. Two threads may then decode the same file, and the later one's entry stays.
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache->find(path);
    if (it != cache->end() && it->second.mtime == st.st_mtime && it->second.size == st.st_size)
      return it->second.picture;
  }
  auto picture = std::make_shared<BgrPicture>();
  std::vector<uint8_t> bytes;
  bool ok = false;
  // The size check makes the signature bytes below valid to read.
  if (ReadFile(path, &bytes) && bytes.size() > 3) {
    if (bytes[0] == 0xFF && bytes[1] == 0xD8)
      ok = DecodeJpeg(bytes, picture.get());
    else if (bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N')
      ok = DecodePng(path, picture.get());
    else
      ok = DecodeOther(path, picture.get());
  }
  // Failures are not cached, so the next call tries the file again.
  if (!ok || picture->width <= 0 || picture->height <= 0) {
    ERR("picture %s cannot be decoded", path.c_str());
    return nullptr;
  }
  // Replacing an entry does not disturb users of the old picture, since their shared_ptr keeps it
  // alive.
  std::lock_guard<std::mutex> lock(mutex);
  (*cache)[path] = CachedPicture{st.st_mtime, st.st_size, picture};
  return picture;
}

namespace {

// Draws the source into the w by h rectangle at (x0, y0), which must lie inside the target. Column
// positions and weights are worked out once and reused for each row.
void ScaleInto(const BgrPicture& source, BgrPicture* target, int x0, int y0, int w, int h) {
  const double sx = static_cast<double>(source.width) / w;
  const double sy = static_cast<double>(source.height) / h;
  std::vector<int> left(w), right(w);
  std::vector<int> fx(w);
  for (int x = 0; x < w; ++x) {
    // Maps pixel centres, not corners. Going from 2 to 4 columns, x = 1 gives 1.5 * 0.5 - 0.5 =
    // 0.25, so left is 0 and the weight 64 of 256. At the edges both neighbours become the same
    // pixel, so nothing outside the source is read.
    double u = (x + 0.5) * sx - 0.5;
    if (u < 0) u = 0;
    int i = static_cast<int>(u);
    if (i >= source.width - 1) i = source.width - 1;
    left[x] = i;
    right[x] = std::min(i + 1, source.width - 1);
    fx[x] = static_cast<int>((u - i) * 256);
  }
  for (int y = 0; y < h; ++y) {
    double v = (y + 0.5) * sy - 0.5;
    if (v < 0) v = 0;
    int j = static_cast<int>(v);
    if (j >= source.height - 1) j = source.height - 1;
    int j2 = std::min(j + 1, source.height - 1);
    int fy = static_cast<int>((v - j) * 256);
    const uint8_t* top = source.row(j);
    const uint8_t* bottom = source.row(j2);
    uint8_t* out = target->row(y0 + y) + static_cast<size_t>(x0) * 3;
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        int a = top[left[x] * 3 + c], b = top[right[x] * 3 + c];
        int d = bottom[left[x] * 3 + c], e = bottom[right[x] * 3 + c];
        int upper = a * 256 + (b - a) * fx[x];
        int lower = d * 256 + (e - d) * fx[x];
        // Both weights are scaled by 256, so the sum is scaled by 65536; adding 32768 rounds to
        // nearest.
        int value = (upper * 256 + (lower - upper) * fy + 32768) >> 16;
        out[x * 3 + c] = static_cast<uint8_t>(std::clamp(value, 0, 255));
      }
    }
  }
}

}  // namespace

BgrPicture ScalePicture(const BgrPicture& source, int width, int height, PictureFit fit) {
  BgrPicture target;
  target.width = width;
  target.height = height;
  target.pixels.assign(static_cast<size_t>(width) * height * 3, 40);
  if (fit == PictureFit::kStretch) {
    ScaleInto(source, &target, 0, 0, width, height);
    return target;
  }
  // The smaller ratio lets the whole picture fit. A 640x480 source in 1280x720 has ratios 2 and
  // 1.5, giving 960x720 with 160 columns of background on each side.
  double scale = std::min(static_cast<double>(width) / source.width,
                          static_cast<double>(height) / source.height);
  // A very thin source could round down to 0, which ScaleInto would divide by.
  int w = std::max(1, static_cast<int>(source.width * scale));
  int h = std::max(1, static_cast<int>(source.height * scale));
  ScaleInto(source, &target, (width - w) / 2, (height - h) / 2, w, h);
  return target;
}

BgrPicture RenderPattern(int width, int height, Pattern pattern, int64_t frame) {
  // White, yellow, cyan, green, magenta, red, blue, black (B, G, R).
  static const uint8_t kBars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0},
                                      {0, 255, 0},     {255, 0, 255}, {0, 0, 255},
                                      {255, 0, 0},     {0, 0, 0}};
  BgrPicture p;
  p.width = width;
  p.height = height;
  p.pixels.resize(static_cast<size_t>(width) * height * 3);
  const int barsEnd = height * 2 / 3;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = p.row(y);
    for (int x = 0; x < width; ++x) {
      if (y < barsEnd) {
        // x * 8 / width stays within 0 to 7: at width 640 each bar is 80 columns wide.
        const uint8_t* c = kBars[x * 8 / width];
        row[x * 3] = c[0];
        row[x * 3 + 1] = c[1];
        row[x * 3 + 2] = c[2];
      } else {
        // Runs from 0 in the first column to 255 in the last; a width of 1 would otherwise divide
        // by zero.
        uint8_t g = static_cast<uint8_t>(width > 1 ? x * 255 / (width - 1) : 0);
        row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = g;
      }
    }
  }
  if (pattern == Pattern::kMoving) {
    // At 640x480 the side is 60 and the span 580, so the square moves 4 pixels a frame and is back
    // at the left after 145 frames. The span keeps its right edge inside the row.
    int side = std::max(2, std::min(width, height) / 8);
    int span = std::max(1, width - side);
    int x0 = static_cast<int>(frame * 4 % span);
    int y0 = (height - side) / 2;
    for (int y = y0; y < y0 + side && y < height; ++y)
      std::memset(p.row(y) + static_cast<size_t>(x0) * 3, 255, static_cast<size_t>(side) * 3);
  }
  return p;
}

void ShiftBrightness(BgrPicture* picture, int offset) {
  if (offset == 0) return;
  // The sum is computed as int, so it can pass 255 or fall below 0 before being clamped instead of
  // wrapping.
  for (uint8_t& v : picture->pixels) v = static_cast<uint8_t>(std::clamp(v + offset, 0, 255));
}

}  // namespace virtualcam
}  // namespace capture
}  // namespace w32
