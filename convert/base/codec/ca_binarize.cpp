// Black-and-white reduction by Otsu's threshold, for the bilevel encoders.
#include <cstring>
#include <memory>
#include <vector>

#include "base/cca_dib.h"
#include "base/codec/ca_image_codec.h"

namespace {

// A format-2 copy of a 1-bit bitmap in which 0 is black and 1 white.
CCA_Dib* NormaliseOneBit(const CCA_Dib& source) {
  std::unique_ptr<CCA_Dib> out(new CCA_Dib());
  if (!out->Create(source.GetWidth(), source.GetHeight(), CA_DIB_INDEX1)) return nullptr;
  // Only the bytes that hold pixels are copied, row by row, so the two pitches need not agree; 10
  // pixels take 2 bytes.
  const size_t rowBytes = (static_cast<size_t>(source.GetWidth()) + 7) / 8;
  for (int y = 0; y < source.GetHeight(); ++y) std::memcpy(out->GetScanline(y), source.GetScanline(y), rowBytes);
  if (source.GetPaletteTable()) out->SetPalette(source.GetPaletteTable(), 2);
  out->BuildPalette();
  // The alpha byte is ignored in the test for black. Swapping the palette and flipping the bits go
  // together: a 0 pixel under a white entry 0 becomes a 1 and stays white.
  if ((out->GetPaletteEntry(0) & 0x00FFFFFF) != 0) {
    out->SetPaletteEntry(0, 0xFF000000);
    out->SetPaletteEntry(1, 0xFFFFFFFF);
    for (int y = 0; y < out->GetHeight(); ++y) {
      uint8_t* row = out->GetScanline(y);
      for (uint32_t i = 0; i < out->GetPitch(); ++i) row[i] = static_cast<uint8_t>(~row[i]);
    }
  }
  return out.release();
}

}  // namespace

int CA_OtsuThreshold(const int histogram[256]) {
  int first = -1, last = -1;
  for (int j = 0; j < 256; ++j)
    if (histogram[j]) {
      if (first < 0) first = j;
      last = j;
    }
  if (first < 0) return 0;
  if (first == last) return last;
  if (last == first + 1) return first;
  long double total = 0, moment = 0;
  for (int j = 0; j < 256; ++j) {
    total += histogram[j];
    moment += static_cast<long double>(j) * histogram[j];
  }
  // The best split puts values up to t in the dark class; the threshold,
  // the first value counted white, is the one after it. (Answering t
  // itself would turn an image of two grey levels entirely white.)
  long double w0 = 0, m0 = 0, best = -1;
  int threshold = first + 1;
  for (int t = 0; t < last; ++t) {
    // w0 and m0 are the dark class's pixel count and sum of values; the white class follows by
    // subtracting them from the totals, so one pass is enough.
    w0 += histogram[t];
    m0 += static_cast<long double>(t) * histogram[t];
    // Below first the dark class is empty and its mean would divide by zero. The loop stops short
    // of last for the same reason, as the white class would be empty there.
    if (t < first) continue;
    const long double w1 = total - w0;
    const long double diff = m0 / w0 - (moment - m0) / w1;
    const long double sigma = diff * diff * (w1 / total) * (w0 / total);
    // The strict comparison keeps the first of equal splits. With only levels 10 and 200 present,
    // each t from 10 to 199 scores the same and the threshold stays 11.
    if (sigma > best) {
      best = sigma;
      threshold = t + 1;
    }
  }
  return threshold;
}

// Counts pairs of a pixel's value and the mean of its 3x3 neighbourhood, then looks for the split
// of those pairs with the greatest variance between its two classes.
int CA_OtsuThreshold2D(uint8_t** rows, int width, int height) {
  if (!rows || width <= 0 || height <= 0) return 0;
  std::vector<double> table(256 * 256, 0.0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int sum = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < width && ny < height) sum += rows[ny][nx];
        }
      // Neighbours outside the image count as 0 and the divisor stays 9, so a corner of an even
      // image of value 90 gets 4 * 90 / 9 = 40.
      table[rows[y][x] * 256 + sum / 9] += 1;
    }
  const double count = static_cast<double>(width) * height;
  double meanG = 0, meanM = 0;
  for (int g = 0; g < 256; ++g)
    for (int m = 0; m < 256; ++m) {
      double& p = table[g * 256 + m];
      p /= count;
      meanG += g * p;
      meanM += m * p;
    }
  double weight = 0, sumG = 0, sumM = 0, best = -1;
  int bestG = 0, bestM = 0;
  for (int g = 0; g < 256; ++g)
    for (int m = 0; m < 256; ++m) {
      const double p = table[g * 256 + m];
      weight += p;
      sumG += g * p;
      sumM += m * p;
      // A class with no weight, or with all of it, leaves nothing to compare and would make the
      // divisor below zero.
      if (weight <= 0 || weight >= 1) continue;
      const double dg = weight * meanG - sumG, dm = weight * meanM - sumM;
      // This is the between-class variance of both coordinates added together, worked out without
      // first dividing for the class means.
      const double trace = (dg * dg + dm * dm) / (weight * (1 - weight));
      if (trace > best) {
        best = trace;
        bestG = g;
        bestM = m;
      }
    }
  // The pair is folded into the single grey level a caller can compare pixels with: 120 and 131
  // give 125.
  return (bestG + bestM) / 2;
}

CCA_Dib* CA_BinarizeImage(const CCA_Dib* bitmap, int method) {
  if (!bitmap || !bitmap->GetBuffer()) return nullptr;
  if (bitmap->GetBPP() == 1) return NormaliseOneBit(*bitmap);
  std::unique_ptr<CCA_Dib> grey;
  const CCA_Dib* source = bitmap;
  // The code below reads one byte per pixel, so deeper bitmaps are converted first. grey owns that
  // copy and has to live as long as source is used.
  if (bitmap->GetBPP() > 8) {
    grey.reset(bitmap->CloneConvert(CA_DIB_INDEX8));
    if (!grey) return nullptr;
    source = grey.get();
  }
  const int width = source->GetWidth(), height = source->GetHeight();
  int threshold;
  if (method == 1) {
    std::vector<uint8_t*> rows(height);
    for (int y = 0; y < height; ++y) rows[y] = source->GetScanline(y);
    threshold = CA_OtsuThreshold2D(rows.data(), width, height);
  } else {
    int histogram[256] = {0};
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = source->GetScanline(y);
      for (int x = 0; x < width; ++x) ++histogram[row[x]];
    }
    threshold = CA_OtsuThreshold(histogram);
  }
  std::unique_ptr<CCA_Dib> out(new CCA_Dib());
  if (!out->Create(width, height, CA_DIB_INDEX1)) return nullptr;
  out->BuildPalette();
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = source->GetScanline(y);
    uint8_t* row = out->GetScanline(y);
    // Only white pixels are written, so this relies on Create leaving the bits at 0. The leftmost
    // pixel is the highest bit: x = 10 sets 0x20 in byte 1.
    for (int x = 0; x < width; ++x)
      if (in[x] >= threshold) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  }
  return out.release();
}
