/*
 * Reads the segments of a QR code out of a grey picture by trial. ReadQrSegments samples a module
 * grid for each version that fits, in each orientation and direction, ranks the grids by
 * PatternErrors and hands the best few to ReadGrid, which takes the format bits, the unmasked
 * codewords, the data blocks and at last the segments. No step corrects codeword errors, so a grid
 * is accepted only when its joined segment bytes equal the caller's payload. KanjiCodeText can
 * then turn accepted segments into UTF-8 through iconv.
 */
#include "imaging/barcode/qr_segments.h"

#include <opencv2/imgproc.hpp>

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace mvcam {

namespace {

// Error correction blocks per version and level (L, M, Q, H), ISO/IEC
// 18004 table 9: blocks of the first group, their data codewords, error
// correction codewords per block, blocks of the second group, their data
// codewords.
struct BlockSpec {
  int blocks1, data1, ecc, blocks2, data2;
};
// Indexed [version - 1][level]. Version 5 at level Q, {2, 15, 18, 2, 16}, has two blocks of 15
// data codewords and two of 16, each with 18 error correction codewords: 2 * 33 + 2 * 34 = 134 in
// all.
constexpr BlockSpec kBlocks[40][4] = {
  {{1, 19, 7, 0, 0}, {1, 16, 10, 0, 0}, {1, 13, 13, 0, 0}, {1, 9, 17, 0, 0}},  // 1
  {{1, 34, 10, 0, 0}, {1, 28, 16, 0, 0}, {1, 22, 22, 0, 0}, {1, 16, 28, 0, 0}},  // 2
  {{1, 55, 15, 0, 0}, {1, 44, 26, 0, 0}, {2, 17, 18, 0, 0}, {2, 13, 22, 0, 0}},  // 3
  {{1, 80, 20, 0, 0}, {2, 32, 18, 0, 0}, {2, 24, 26, 0, 0}, {4, 9, 16, 0, 0}},  // 4
  {{1, 108, 26, 0, 0}, {2, 43, 24, 0, 0}, {2, 15, 18, 2, 16}, {2, 11, 22, 2, 12}},  // 5
  {{2, 68, 18, 0, 0}, {4, 27, 16, 0, 0}, {4, 19, 24, 0, 0}, {4, 15, 28, 0, 0}},  // 6
  {{2, 78, 20, 0, 0}, {4, 31, 18, 0, 0}, {2, 14, 18, 4, 15}, {4, 13, 26, 1, 14}},  // 7
  {{2, 97, 24, 0, 0}, {2, 38, 22, 2, 39}, {4, 18, 22, 2, 19}, {4, 14, 26, 2, 15}},  // 8
  {{2, 116, 30, 0, 0}, {3, 36, 22, 2, 37}, {4, 16, 20, 4, 17}, {4, 12, 24, 4, 13}},  // 9
  {{2, 68, 18, 2, 69}, {4, 43, 26, 1, 44}, {6, 19, 24, 2, 20}, {6, 15, 28, 2, 16}},  // 10
  {{4, 81, 20, 0, 0}, {1, 50, 30, 4, 51}, {4, 22, 28, 4, 23}, {3, 12, 24, 8, 13}},  // 11
  {{2, 92, 24, 2, 93}, {6, 36, 22, 2, 37}, {4, 20, 26, 6, 21}, {7, 14, 28, 4, 15}},  // 12
  {{4, 107, 26, 0, 0}, {8, 37, 22, 1, 38}, {8, 20, 24, 4, 21}, {12, 11, 22, 4, 12}},  // 13
  {{3, 115, 30, 1, 116}, {4, 40, 24, 5, 41}, {11, 16, 20, 5, 17}, {11, 12, 24, 5, 13}},  // 14
  {{5, 87, 22, 1, 88}, {5, 41, 24, 5, 42}, {5, 24, 30, 7, 25}, {11, 12, 24, 7, 13}},  // 15
  {{5, 98, 24, 1, 99}, {7, 45, 28, 3, 46}, {15, 19, 24, 2, 20}, {3, 15, 30, 13, 16}},  // 16
  {{1, 107, 28, 5, 108}, {10, 46, 28, 1, 47}, {1, 22, 28, 15, 23}, {2, 14, 28, 17, 15}},  // 17
  {{5, 120, 30, 1, 121}, {9, 43, 26, 4, 44}, {17, 22, 28, 1, 23}, {2, 14, 28, 19, 15}},  // 18
  {{3, 113, 28, 4, 114}, {3, 44, 26, 11, 45}, {17, 21, 26, 4, 22}, {9, 13, 26, 16, 14}},  // 19
  {{3, 107, 28, 5, 108}, {3, 41, 26, 13, 42}, {15, 24, 30, 5, 25}, {15, 15, 28, 10, 16}},  // 20
  {{4, 116, 28, 4, 117}, {17, 42, 26, 0, 0}, {17, 22, 28, 6, 23}, {19, 16, 30, 6, 17}},  // 21
  {{2, 111, 28, 7, 112}, {17, 46, 28, 0, 0}, {7, 24, 30, 16, 25}, {34, 13, 24, 0, 0}},  // 22
  {{4, 121, 30, 5, 122}, {4, 47, 28, 14, 48}, {11, 24, 30, 14, 25}, {16, 15, 30, 14, 16}},  // 23
  {{6, 117, 30, 4, 118}, {6, 45, 28, 14, 46}, {11, 24, 30, 16, 25}, {30, 16, 30, 2, 17}},  // 24
  {{8, 106, 26, 4, 107}, {8, 47, 28, 13, 48}, {7, 24, 30, 22, 25}, {22, 15, 30, 13, 16}},  // 25
  {{10, 114, 28, 2, 115}, {19, 46, 28, 4, 47}, {28, 22, 28, 6, 23}, {33, 16, 30, 4, 17}},  // 26
  {{8, 122, 30, 4, 123}, {22, 45, 28, 3, 46}, {8, 23, 30, 26, 24}, {12, 15, 30, 28, 16}},  // 27
  {{3, 117, 30, 10, 118}, {3, 45, 28, 23, 46}, {4, 24, 30, 31, 25}, {11, 15, 30, 31, 16}},  // 28
  {{7, 116, 30, 7, 117}, {21, 45, 28, 7, 46}, {1, 23, 30, 37, 24}, {19, 15, 30, 26, 16}},  // 29
  {{5, 115, 30, 10, 116}, {19, 47, 28, 10, 48}, {15, 24, 30, 25, 25}, {23, 15, 30, 25, 16}},  // 30
  {{13, 115, 30, 3, 116}, {2, 46, 28, 29, 47}, {42, 24, 30, 1, 25}, {23, 15, 30, 28, 16}},  // 31
  {{17, 115, 30, 0, 0}, {10, 46, 28, 23, 47}, {10, 24, 30, 35, 25}, {19, 15, 30, 35, 16}},  // 32
  {{17, 115, 30, 1, 116}, {14, 46, 28, 21, 47}, {29, 24, 30, 19, 25}, {11, 15, 30, 46, 16}},  // 33
  {{13, 115, 30, 6, 116}, {14, 46, 28, 23, 47}, {44, 24, 30, 7, 25}, {59, 16, 30, 1, 17}},  // 34
  {{12, 121, 30, 7, 122}, {12, 47, 28, 26, 48}, {39, 24, 30, 14, 25}, {22, 15, 30, 41, 16}},  // 35
  {{6, 121, 30, 14, 122}, {6, 47, 28, 34, 48}, {46, 24, 30, 10, 25}, {2, 15, 30, 64, 16}},  // 36
  {{17, 122, 30, 4, 123}, {29, 46, 28, 14, 47}, {49, 24, 30, 10, 25}, {24, 15, 30, 46, 16}},  // 37
  {{4, 122, 30, 18, 123}, {13, 46, 28, 32, 47}, {48, 24, 30, 14, 25}, {42, 15, 30, 32, 16}},  // 38
  {{20, 117, 30, 4, 118}, {40, 47, 28, 7, 48}, {43, 24, 30, 22, 25}, {10, 15, 30, 67, 16}},  // 39
  {{19, 118, 30, 6, 119}, {18, 47, 28, 31, 48}, {34, 24, 30, 34, 25}, {20, 15, 30, 61, 16}},  // 40
};

// The two level bits of the format information, in the table's order.
constexpr int kLevelBits[4] = {1, 0, 3, 2};

// Modules along one side: 21 for version 1, 177 for version 40. The result is 1 modulo 4, which
// the direction test in ReadCodewords relies on.
int Dimension(int version) { return 17 + 4 * version; }

// The first centre is fixed at 6, on the timing line; the others are set from the far end
// backwards, so an uneven gap falls next to the first. Version 7: count 3, step 35 / 4 * 2 = 16,
// centres 6, 22, 38.
std::vector<int> AlignmentCentres(int version) {
  // Version 1 has no alignment patterns, though the count below would come to 2.
  if (version < 2) return {};
  const int count = version / 7 + 2;
  // Dividing before the last * 2 keeps the step even. For version 32 the formula would give 28
  // where the standard has 26.
  const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
  std::vector<int> centres(count);
  centres[0] = 6;
  for (int i = count - 1, at = version * 4 + 10; i >= 1; --i, at -= step) centres[i] = at;
  return centres;
}

// Modules that carry no data: finders with separators and format areas,
// timing patterns, alignment patterns, version areas.
std::vector<uint8_t> FunctionModules(int version) {
  const int n = Dimension(version);
  std::vector<uint8_t> f(size_t(n) * n, 0);
  auto mark = [&](int x0, int y0, int w, int h) {
    for (int y = std::max(0, y0); y < std::min(n, y0 + h); ++y)
      for (int x = std::max(0, x0); x < std::min(n, x0 + w); ++x) f[size_t(y) * n + x] = 1;
  };
  // Seven finder modules, one separator and the format strip in row and column 8 make 9 x 9. The
  // other two corners have the strip on one side only, hence 8 x 9 and 9 x 8.
  mark(0, 0, 9, 9);
  mark(n - 8, 0, 8, 9);
  mark(0, n - 8, 9, 8);
  mark(6, 0, 1, n);
  mark(0, 6, n, 1);
  const std::vector<int> centres = AlignmentCentres(version);
  for (size_t i = 0; i < centres.size(); ++i)
    for (size_t j = 0; j < centres.size(); ++j) {
      // These three pairs of centres fall on the finders, where no alignment pattern is drawn. The
      // pair (last, last) lies in the corner without a finder and is marked.
      const bool finder = (i == 0 && j == 0) || (i == 0 && j + 1 == centres.size()) ||
                          (j == 0 && i + 1 == centres.size());
      if (!finder) mark(centres[i] - 2, centres[j] - 2, 5, 5);
    }
  if (version >= 7) {
    mark(n - 11, 0, 3, 6);
    mark(0, n - 11, 6, 3);
  }
  return f;
}

// Row and column are y and x. Swapping them would change patterns 1, 2 and 4, while the others are
// symmetrical.
bool Masked(int pattern, int row, int col) {
  switch (pattern) {
    case 0: return (row + col) % 2 == 0;
    case 1: return row % 2 == 0;
    case 2: return col % 3 == 0;
    case 3: return (row + col) % 3 == 0;
    case 4: return (row / 2 + col / 3) % 2 == 0;
    case 5: return (row * col) % 2 + (row * col) % 3 == 0;
    case 6: return ((row * col) % 2 + (row * col) % 3) % 2 == 0;
    default: return ((row + col) % 2 + (row * col) % 3) % 2 == 0;
  }
}

// The 15 format bits of level bits and mask, as printed (BCH code, masked).
int FormatCode(int data) {
  // Division by 0x537 leaves a 10-bit remainder in `code`. For data 8, 0x2000 is reduced by 0x537
  // << 3 to 0x9B8 and by 0x537 << 1 to 0x3D6, so the result is 0x23D6 ^ 0x5412 = 0x77C4.
  int code = data << 10;
  for (int bit = 14; bit >= 10; --bit)
    if (code & (1 << bit)) code ^= 0x537 << (bit - 10);
  return ((data << 10) | code) ^ 0x5412;
}

// A grid of modules sampled from the picture: 1 dark.
class Grid {
 public:
  Grid(int n, std::vector<uint8_t> dark) : n_(n), dark_(std::move(dark)) {}
  int n() const { return n_; }
  // There is no range check: x and y must lie in 0..n - 1, and `dark_` must hold n * n modules row
  // by row.
  bool at(int x, int y) const { return dark_[size_t(y) * n_ + x] != 0; }

 private:
  int n_;
  std::vector<uint8_t> dark_;
};

// Samples an n x n grid whose outer corners are `corners` (in module
// order: (0,0), (n,0), (n,n), (0,n)).
Grid Sample(const cv::Mat& grey, const std::array<cv::Point2f, 4>& corners, int n) {
  const cv::Point2f square[4] = {{0, 0}, {float(n), 0}, {float(n), float(n)}, {0, float(n)}};
  // The transform goes from module to picture coordinates, so each module centre is looked up
  // directly and the picture itself is never warped.
  const cv::Mat h = cv::getPerspectiveTransform(square, corners.data());
  std::vector<cv::Point2f> centres, points;
  centres.reserve(size_t(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) centres.emplace_back(x + 0.5f, y + 0.5f);
  cv::perspectiveTransform(centres, points, h);
  std::vector<int> values(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    // Corners near the picture's edge can put a centre outside it; the nearest edge pixel is taken
    // instead, which keeps at() in range.
    const int x = std::clamp(cvRound(points[i].x), 0, grey.cols - 1);
    const int y = std::clamp(cvRound(points[i].y), 0, grey.rows - 1);
    values[i] = grey.at<uint8_t>(y, x);
  }
  // The code holds dark and light modules in about equal numbers: the
  // threshold lies midway between the two halves' means.
  std::vector<int> sorted(values);
  std::sort(sorted.begin(), sorted.end());
  long low = 0, high = 0;
  // Splitting by rank needs no threshold to begin with. Halves with means 40 and 220 give a
  // threshold of 130.
  const size_t half = sorted.size() / 2;
  for (size_t i = 0; i < sorted.size(); ++i) (i < half ? low : high) += sorted[i];
  const double threshold = (double(low) / std::max<size_t>(1, half) +
                            double(high) / std::max<size_t>(1, sorted.size() - half)) / 2;
  std::vector<uint8_t> dark(values.size());
  for (size_t i = 0; i < values.size(); ++i) dark[i] = values[i] < threshold;
  return Grid(n, std::move(dark));
}

// How far the grid is from a code of its size: wrong timing modules and
// finder modules.
int PatternErrors(const Grid& g) {
  const int n = g.n();
  int errors = 0;
  // Between the finders, row 6 and column 6 alternate, dark on even coordinates.
  for (int i = 8; i < n - 8; ++i) {
    errors += g.at(i, 6) != (i % 2 == 0);
    errors += g.at(6, i) != (i % 2 == 0);
  }
  auto finder = [&](int x0, int y0) {
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 7; ++x) {
        // Distance from the finder's centre: 0 and 1 are the dark core, 2 the light ring, 3 the
        // dark border.
        const int ring = std::max(std::abs(x - 3), std::abs(y - 3));
        errors += g.at(x0 + x, y0 + y) != (ring != 2);
      }
  };
  // The fourth corner has no finder, so a grid turned the wrong way scores badly. A grid with rows
  // and columns swapped scores the same as the right one, because these patterns are symmetrical
  // about the diagonal; it is told apart only later, when it is read.
  finder(0, 0);
  finder(n - 7, 0);
  finder(0, n - 7);
  return errors;
}

// Level index (table order) and mask of the format bits, or false.
bool ReadFormat(const Grid& g, int* level, int* mask) {
  const int n = g.n();
  int first = 0, second = 0;
  auto bit = [&](int& bits, int x, int y) { bits = (bits << 1) | (g.at(x, y) ? 1 : 0); };
  // The first copy runs round the top left finder, highest bit first, stepping over the timing
  // modules at x = 6 and y = 6.
  for (int x = 0; x < 6; ++x) bit(first, x, 8);
  bit(first, 7, 8);
  bit(first, 8, 8);
  bit(first, 8, 7);
  for (int y = 5; y >= 0; --y) bit(first, 8, y);
  // The second copy is split: seven bits up column 8 from the bottom, then eight along row 8 to
  // the right edge.
  for (int y = n - 1; y >= n - 7; --y) bit(second, 8, y);
  for (int x = n - 8; x < n; ++x) bit(second, x, 8);
  // Valid codes differ from one another in at least 7 bits, so up to 3 wrong bits still leave one
  // nearest code. Starting at 4 refuses anything further away. The nearer of the two copies
  // counts.
  int best = 4, bestData = -1;
  for (int data = 0; data < 32; ++data) {
    const int code = FormatCode(data);
    const int d = std::min(__builtin_popcount(code ^ first), __builtin_popcount(code ^ second));
    if (d < best) best = d, bestData = data;
  }
  if (bestData < 0) return false;
  const int levelBits = bestData >> 3;
  *level = int(std::find(kLevelBits, kLevelBits + 4, levelBits) - kLevelBits);
  *mask = bestData & 7;
  return true;
}

// The codewords in placement order, unmasked.
std::vector<uint8_t> ReadCodewords(const Grid& g, int version, int mask) {
  const int n = g.n();
  const std::vector<uint8_t> function = FunctionModules(version);
  std::vector<uint8_t> words;
  int bits = 0, count = 0;
  for (int right = n - 1; right >= 1; right -= 2) {
    // Column 6 is the vertical timing line and belongs to no pair. Moving to 5 makes the remaining
    // pairs 5-4, 3-2 and 1-0.
    if (right == 6) right = 5;
    // Pairs alternate in direction, the rightmost going upward: `right` + 1 starts at n, whose 2
    // bit is clear, and each step of 2 flips that bit. The skip keeps the alternation: 8 gives 9,
    // upward, and 5 gives 6, downward.
    const bool upward = ((right + 1) & 2) == 0;
    for (int v = 0; v < n; ++v) {
      const int y = upward ? n - 1 - v : v;
      for (int j = 0; j < 2; ++j) {
        const int x = right - j;
        if (function[size_t(y) * n + x]) continue;
        // A module differing from its mask is a 1, which undoes the mask. Note the argument
        // orders: at() takes x first, Masked the row.
        bits = (bits << 1) | ((g.at(x, y) != Masked(mask, y, x)) ? 1 : 0);
        if (++count == 8) {
          words.push_back(uint8_t(bits));
          bits = count = 0;
        }
      }
    }
  }
  // Bits that fill no whole byte are dropped: version 2 has 359 data modules, so 44 codewords and
  // 7 bits over.
  return words;
}

// The data codewords of the blocks, block after block.
bool DataCodewords(const std::vector<uint8_t>& words, const BlockSpec& spec, std::vector<uint8_t>* data) {
  const int blocks = spec.blocks1 + spec.blocks2;
  const int total = spec.blocks1 * (spec.data1 + spec.ecc) + spec.blocks2 * (spec.data2 + spec.ecc);
  // The check covers the error correction codewords too, so `at` below cannot run past the end.
  if (int(words.size()) < total) return false;
  std::vector<std::vector<uint8_t>> perBlock(blocks);
  size_t at = 0;
  const int longest = std::max(spec.data1, spec.data2);
  // Codewords are interleaved: one from each block per round, with shorter blocks dropping out of
  // the last round. In version 5 at level Q, words 0 to 3 go to blocks 0 to 3, and words 60 and 61
  // to blocks 2 and 3.
  for (int i = 0; i < longest; ++i)
    for (int b = 0; b < blocks; ++b)
      if (i < (b < spec.blocks1 ? spec.data1 : spec.data2)) perBlock[b].push_back(words[at++]);
  data->clear();
  for (const auto& block : perBlock) data->insert(data->end(), block.begin(), block.end());
  return true;
}

// Takes bits from the highest of each byte down. It holds a reference, so the bytes must outlive
// it. A read longer than what is left fails without moving on or touching the value.
class BitReader {
 public:
  explicit BitReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  size_t left() const { return bytes_.size() * 8 - at_; }
  bool Read(int count, unsigned* value) {
    if (count < 0 || size_t(count) > left()) return false;
    unsigned v = 0;
    for (int i = 0; i < count; ++i, ++at_) v = (v << 1) | ((bytes_[at_ / 8] >> (7 - at_ % 8)) & 1);
    *value = v;
    return true;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

// Width of the character count field, which grows at versions 10 and 27. The default case is
// kanji, so the modes without a count must not be passed.
int CountBits(QrMode mode, int version) {
  const int range = version <= 9 ? 0 : version <= 26 ? 1 : 2;
  switch (mode) {
    case QrMode::kNumeric: return (int[]){10, 12, 14}[range];
    case QrMode::kAlphanumeric: return (int[]){9, 11, 13}[range];
    case QrMode::kByte: return (int[]){8, 16, 16}[range];
    default: return (int[]){8, 10, 12}[range];
  }
}

// False when the data ends inside a segment or holds an impossible value; `segments` then keeps
// those parsed before it.
bool ParseSegments(const std::vector<uint8_t>& data, int version, std::vector<QrSegment>* segments) {
  static const char kAlnum[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
  BitReader in(data);
  segments->clear();
  unsigned mode = 0;
  // Mode 0 is the terminator. A full code may have it cut short, so fewer than 4 bits left also
  // ends the list.
  while (in.left() >= 4 && in.Read(4, &mode) && mode != 0) {
    QrSegment s{QrMode(mode), {}, 0};
    unsigned v = 0, count = 0;
    switch (QrMode(mode)) {
      case QrMode::kNumeric:
        if (!in.Read(CountBits(s.mode, version), &count)) return false;
        for (; count >= 3; count -= 3) {
          // Three digits take 10 bits, a remaining two 7 and a single one 4, so eight digits take
          // 27. Digits are written one by one to keep leading zeros: 12 becomes "012".
          if (!in.Read(10, &v) || v > 999) return false;
          s.bytes += char('0' + v / 100), s.bytes += char('0' + v / 10 % 10), s.bytes += char('0' + v % 10);
        }
        if (count == 2) {
          if (!in.Read(7, &v) || v > 99) return false;
          s.bytes += char('0' + v / 10), s.bytes += char('0' + v % 10);
        } else if (count == 1) {
          if (!in.Read(4, &v) || v > 9) return false;
          s.bytes += char('0' + v);
        }
        break;
      case QrMode::kAlphanumeric:
        if (!in.Read(CountBits(s.mode, version), &count)) return false;
        for (; count >= 2; count -= 2) {
          // A pair is 45 * first + second: "AC" is 10 * 45 + 12 = 462.
          if (!in.Read(11, &v) || v >= 45 * 45) return false;
          s.bytes += kAlnum[v / 45], s.bytes += kAlnum[v % 45];
        }
        if (count == 1) {
          if (!in.Read(6, &v) || v >= 45) return false;
          s.bytes += kAlnum[v];
        }
        break;
      case QrMode::kByte:
        if (!in.Read(CountBits(s.mode, version), &count)) return false;
        for (; count > 0; --count) {
          if (!in.Read(8, &v)) return false;
          s.bytes += char(v);
        }
        break;
      case QrMode::kKanji:
        if (!in.Read(CountBits(s.mode, version), &count)) return false;
        for (; count > 0; --count) {
          if (!in.Read(13, &v)) return false;
          // Undoes the packing of a Shift JIS pair into 13 bits. 0xE3A is 18 * 0xC0 + 0xBA, so w
          // is 0x12BA and the pair 0x93FA. From 0x1F00 on, the other offset skips to lead bytes
          // 0xE0 and up.
          unsigned w = (v / 0xC0) << 8 | (v % 0xC0);
          w += w < 0x1F00 ? 0x8140 : 0xC140;
          s.bytes += char(w >> 8), s.bytes += char(w & 0xFF);
        }
        break;
      case QrMode::kEci:
        if (!in.Read(8, &v)) return false;
        // The leading bits tell the designator's length: 0 leaves 7 bits, 10 leaves 14 and 110
        // leaves 21. `count` is borrowed for the bytes after the first.
        if ((v & 0x80) == 0) {
          s.value = v;
        } else if ((v & 0xC0) == 0x80) {
          if (!in.Read(8, &count)) return false;
          s.value = (v & 0x3F) << 8 | count;
        } else if ((v & 0xE0) == 0xC0) {
          if (!in.Read(16, &count)) return false;
          s.value = (v & 0x1F) << 16 | count;
        } else {
          return false;
        }
        break;
      case QrMode::kStructuredAppend:
        if (!in.Read(16, &v)) return false;
        s.value = v;
        break;
      case QrMode::kFnc1First:
        break;
      case QrMode::kFnc1Second:
        if (!in.Read(8, &v)) return false;
        s.value = v;
        break;
      default:
        // The length of an unknown segment cannot be told, so nothing after it could be parsed.
        return false;
    }
    segments->push_back(std::move(s));
  }
  return true;
}

// True means only that the bits parsed; a misread codeword can still give well-formed segments,
// which is why the caller compares payloads.
bool ReadGrid(const Grid& g, int version, std::vector<QrSegment>* segments) {
  int level = 0, mask = 0;
  if (!ReadFormat(g, &level, &mask) || level > 3) return false;
  std::vector<uint8_t> data;
  return DataCodewords(ReadCodewords(g, version, mask), kBlocks[version - 1][level], &data) &&
         ParseSegments(data, version, segments);
}

// Converts between character sets; empty with `ok` false on failure.
std::string Convert(const std::string& bytes, const char* from, bool* ok) {
  std::string out;
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == iconv_t(-1)) {
    *ok = false;
    return out;
  }
  // Four bytes of room per input byte are enough for the character sets used here; a half-width
  // katakana byte in CP932, for instance, becomes three.
  out.resize(bytes.size() * 4 + 4);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size(), outLeft = out.size();
  char* o = &out[0];
  // `ok` is only ever set to false, so the caller must start it as true. After a failure part way,
  // `out` holds what was converted until then.
  if (iconv(cd, &in, &inLeft, &o, &outLeft) == size_t(-1)) *ok = false;
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// Converting UTF-8 to itself makes iconv check each sequence. Plain ASCII and empty input pass.
bool IsUtf8(const std::string& bytes) {
  bool ok = true;
  Convert(bytes, "UTF-8", &ok);
  return ok;
}

}  // namespace

bool ReadQrSegments(const cv::Mat& grey, const std::vector<cv::Point2f>& corners,
                    const std::string& payload, std::vector<QrSegment>* segments) {
  if (grey.empty() || grey.type() != CV_8UC1 || corners.size() != 4) return false;
  // The longer of two neighbouring sides limits the versions tried: 100 pixels admit up to 101
  // modules, version 21.
  const double side = std::max(cv::norm(corners[0] - corners[1]), cv::norm(corners[1] - corners[2]));
  // Each orientation and reading direction of the four corners, each
  // version whose modules are at least a pixel: the grid with the fewest
  // pattern errors is read.
  struct Candidate {
    int errors, version;
    std::array<cv::Point2f, 4> corners;
  };
  std::vector<Candidate> candidates;
  for (int version = 1; version <= 40 && Dimension(version) <= side + 1; ++version) {
    for (int start = 0; start < 4; ++start)
      for (int direction : {1, 3}) {
        std::array<cv::Point2f, 4> c;
        // A direction of 3 is one step back modulo 4: from start 0 it gives corners 0, 3, 2, 1,
        // the mirrored order.
        for (int i = 0; i < 4; ++i) c[i] = corners[(start + i * direction) % 4];
        const Grid g = Sample(grey, c, Dimension(version));
        candidates.push_back({PatternErrors(g), version, c});
      }
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.errors < b.errors; });
  // Mirrored grids tie and the sort leaves ties in no set order, so several candidates are tried.
  // Each is sampled again, since candidates keep their corners but not their grid.
  for (size_t i = 0; i < candidates.size() && i < 4; ++i) {
    const Candidate& c = candidates[i];
    if (ReadGrid(Sample(grey, c.corners, Dimension(c.version)), c.version, segments) &&
        QrSegmentPayload(*segments) == payload)
      return true;
  }
  // A rejected grid may have left its segments here.
  segments->clear();
  return false;
}

// The other modes carry their content in `value` and add no bytes. ReadQrSegments accepts a grid
// by this string, so a change here changes which readings pass.
std::string QrSegmentPayload(const std::vector<QrSegment>& segments) {
  std::string payload;
  for (const QrSegment& s : segments)
    if (s.mode == QrMode::kNumeric || s.mode == QrMode::kAlphanumeric || s.mode == QrMode::kByte ||
        s.mode == QrMode::kKanji)
      payload += s.bytes;
  return payload;
}

std::string KanjiCodeText(const std::vector<QrSegment>& segments) {
  std::string text;
  bool ok = true;
  for (const QrSegment& s : segments) {
    switch (s.mode) {
      case QrMode::kKanji:
        // CP932 is the Windows form of Shift JIS, with additional characters.
        text += Convert(s.bytes, "CP932", &ok);
        break;
      case QrMode::kByte:
        // Each byte segment is judged by itself, so one code may mix kept and converted segments.
        text += IsUtf8(s.bytes) ? s.bytes : Convert(s.bytes, "GB18030", &ok);
        break;
      case QrMode::kNumeric:
      case QrMode::kAlphanumeric:
        text += s.bytes;
        break;
      default:
        break;
    }
    // One failed segment discards the whole text rather than returning it with a gap.
    if (!ok) return std::string();
  }
  return text;
}

}  // namespace mvcam
