// Reading back what the scans wrote, and what scanimage makes of the same
// page, as top-down packed rows (1 bit: 0 is black; colour: R, G, B).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace velmora_test {

struct Image {
  int width = 0;
  int height = 0;
  int bits = 0;
  std::vector<uint8_t> rows;
  int RowBytes() const { return (width * bits + 7) / 8; }
};

inline uint32_t Le32(const std::string& d, size_t at) {
  return static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8 |
         static_cast<uint8_t>(d[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d[at + 3])) << 24;
}
inline uint16_t Le16(const std::string& d, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8);
}

// The library's own single-strip TIFF (174-byte header).
inline Image FromOurTiff(const std::string& d) {
  Image img;
  if (d.size() < 174 || d.compare(0, 4, std::string("II*\0", 4)) != 0) return img;
  img.width = static_cast<int>(Le32(d, 10 + 8));
  img.height = static_cast<int>(Le32(d, 22 + 8));
  uint16_t bps = Le16(d, 34 + 8), spp = Le16(d, 82 + 8);
  img.bits = bps * spp;
  size_t bytes = Le32(d, 106 + 8);
  img.rows.assign(d.begin() + 174, d.begin() + 174 + std::min(bytes, d.size() - 174));
  return img;
}

inline Image FromBmp(const std::string& d) {
  Image img;
  if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') return img;
  uint32_t offBits = Le32(d, 10);
  img.width = static_cast<int>(Le32(d, 18));
  int height = static_cast<int>(Le32(d, 22));
  img.bits = Le16(d, 28);
  img.height = height < 0 ? -height : height;
  size_t stride = ((static_cast<size_t>(img.width) * img.bits + 31) / 32) * 4;
  int rowBytes = img.RowBytes();
  for (int y = 0; y < img.height; ++y) {
    int src = height > 0 ? img.height - 1 - y : y;
    size_t at = offBits + stride * src;
    if (at + rowBytes > d.size()) return Image();
    std::string row = d.substr(at, rowBytes);
    if (img.bits == 24)
      for (int x = 0; x < img.width; ++x) std::swap(row[x * 3], row[x * 3 + 2]);
    img.rows.insert(img.rows.end(), row.begin(), row.end());
  }
  return img;
}

// scanimage's PNM of one page; P4 marks black with 1, turned round here.
// scanimage passes rows on as the device sends them, so with `lostPixels`
// each row carries that many pixels more than the header says.
// The test backend cancels its reader thread asynchronously at the end of a
// page, which now and then leaves scanimage itself hanging: a run that does
// not end within its time is killed and asked again.
inline Image FromScanimage(const std::string& args, int lostPixels = 0) {
  Image img;
  std::string command = "timeout -s KILL 20 scanimage --format=pnm " + args + " 2>/dev/null";
  std::string d;
  for (int attempt = 0; attempt < 3 && (d.size() < 3 || d[0] != 'P'); ++attempt) {
    d.clear();
    FILE* p = popen(command.c_str(), "r");
    if (!p) return img;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) d.append(buf, n);
    if (pclose(p) != 0) d.clear();
  }
  if (d.size() < 3 || d[0] != 'P') return img;
  char kind = d[1];
  size_t pos = 2;
  auto number = [&]() {
    while (pos < d.size() && (isspace(static_cast<unsigned char>(d[pos])) || d[pos] == '#')) {
      if (d[pos] == '#')
        while (pos < d.size() && d[pos] != '\n') ++pos;
      else
        ++pos;
    }
    int v = 0;
    while (pos < d.size() && isdigit(static_cast<unsigned char>(d[pos]))) v = v * 10 + (d[pos++] - '0');
    return v;
  };
  img.width = number();
  img.height = number();
  if (kind != '4') number();  // maximum value
  ++pos;                      // one blank before the data
  img.bits = kind == '4' ? 1 : kind == '5' ? 8 : 24;
  size_t stride = (static_cast<size_t>(img.width + lostPixels) * img.bits + 7) / 8;
  std::string raw = d.substr(pos);
  for (int y = 0; y < img.height; ++y) {
    std::string row = raw.substr(std::min(raw.size(), stride * y), img.RowBytes());
    row.resize(img.RowBytes());
    img.rows.insert(img.rows.end(), row.begin(), row.end());
  }
  if (kind == '4')
    for (auto& b : img.rows) b = static_cast<uint8_t>(~b);
  return img;
}

// The first feeder page of test:0 as scanimage reads it.
inline Image Reference(const std::string& mode, int depth, int dpi, const std::string& extra = "",
                       int lostPixels = 0) {
  return FromScanimage("-d test:0 --source 'Automatic Document Feeder' --mode " + mode + " --depth " +
                           std::to_string(depth) + " --resolution " + std::to_string(dpi) + " " + extra,
                       lostPixels);
}

// Rows compared without the padding bits past the last pixel of 1-bit rows.
inline bool SamePixels(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height || a.bits != b.bits) return false;
  int rowBytes = a.RowBytes();
  if (a.rows.size() < static_cast<size_t>(rowBytes) * a.height ||
      b.rows.size() < static_cast<size_t>(rowBytes) * b.height)
    return false;
  int tailBits = (a.width * a.bits) % 8;
  uint8_t lastMask = tailBits ? static_cast<uint8_t>(0xFF << (8 - tailBits)) : 0xFF;
  for (int y = 0; y < a.height; ++y) {
    const uint8_t* ra = a.rows.data() + static_cast<size_t>(y) * rowBytes;
    const uint8_t* rb = b.rows.data() + static_cast<size_t>(y) * rowBytes;
    if (std::memcmp(ra, rb, rowBytes - 1) != 0) return false;
    if ((ra[rowBytes - 1] & lastMask) != (rb[rowBytes - 1] & lastMask)) return false;
  }
  return true;
}

}  // namespace velmora_test
