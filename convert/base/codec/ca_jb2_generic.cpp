#include "base/codec/ca_jb2_generic.h"

#include <cstring>

namespace {

// Probability estimation: Qe, next index after an MPS, after an LPS, and
// whether an LPS swaps the sense of the MPS.
struct QeEntry {
  uint16_t qe;
  uint8_t nmps, nlps, swap;
};
const QeEntry kQe[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},  {0x0521, 5, 29, 0},
    {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},  {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0},
    {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0}, {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1},
    {0x5401, 16, 14, 0}, {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0}, {0x1C01, 25, 22, 0},
    {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0}, {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0},
    {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0}, {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0},
    {0x02A1, 36, 33, 0}, {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0}, {0x0005, 45, 42, 0},
    {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

// The MQ coder. Each context is one byte: the state index in the low 7
// bits and the MPS in the top bit.
class MqEncoder {
 public:
  explicit MqEncoder(std::vector<uint8_t>* out) : m_out(out) {
    m_start = out->size();
    out->push_back(0);  // the byte before the first: carries may reach it, it is dropped
  }

  void Encode(uint8_t& context, int bit) {
    const int index = context & 0x7F;
    const int mps = context >> 7;
    const uint32_t qe = kQe[index].qe;
    m_a -= qe;
    if (bit == mps) {
      if (m_a & 0x8000) {
        m_c += qe;
        return;
      }
      if (m_a < qe)
        m_a = qe;
      else
        m_c += qe;
      context = static_cast<uint8_t>(kQe[index].nmps | (mps << 7));
    } else {
      if (m_a < qe)
        m_c += qe;
      else
        m_a = qe;
      const int newMps = kQe[index].swap ? 1 - mps : mps;
      context = static_cast<uint8_t>(kQe[index].nlps | (newMps << 7));
    }
    do {
      m_a <<= 1;
      m_c <<= 1;
      if (--m_ct == 0) ByteOut();
    } while (!(m_a & 0x8000));
  }

  // Ends the code with the 0xFF 0xAC marker.
  void Flush() {
    const uint32_t temp = m_c + m_a;
    m_c |= 0xFFFF;
    if (m_c >= temp) m_c -= 0x8000;
    m_c <<= m_ct;
    ByteOut();
    m_c <<= m_ct;
    ByteOut();
    if (m_out->back() != 0xFF) m_out->push_back(0xFF);
    m_out->push_back(0xAC);
    m_out->erase(m_out->begin() + static_cast<std::ptrdiff_t>(m_start));
  }

 private:
  void ByteOut() {
    uint8_t& b = m_out->back();
    if (b == 0xFF) {
      Emit20();
    } else if (m_c < 0x8000000) {
      Emit19();
    } else {
      ++b;
      if (b == 0xFF) {
        m_c &= 0x7FFFFFF;
        Emit20();
      } else {
        Emit19();
      }
    }
  }
  void Emit20() {
    m_out->push_back(static_cast<uint8_t>(m_c >> 20));
    m_c &= 0xFFFFF;
    m_ct = 7;
  }
  void Emit19() {
    m_out->push_back(static_cast<uint8_t>(m_c >> 19));
    m_c &= 0x7FFFF;
    m_ct = 8;
  }

  std::vector<uint8_t>* m_out;
  size_t m_start = 0;
  uint32_t m_a = 0x8000;
  uint32_t m_c = 0;
  int m_ct = 12;
};

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Segment header of the sequential organisation: no referred-to segments,
// page 1.
void SegmentHeader(std::vector<uint8_t>& out, uint32_t number, uint8_t type, uint32_t length) {
  Put32(out, number);
  out.push_back(type);
  out.push_back(0);
  out.push_back(1);
  Put32(out, length);
}

// The generic-region data: template 0 with the nominal adaptive pixels
// (3, -1), (-3, -1), (2, -2), (-2, -2) and typical prediction.
std::vector<uint8_t> CodeGenericRegion(const uint8_t* rows, int stride, int width, int height) {
  std::vector<uint8_t> code;
  MqEncoder mq(&code);
  std::vector<uint8_t> contexts(65536, 0);
  // Rows unpacked to one byte per pixel with 4 blank pixels either side;
  // three rows in turn: y - 2, y - 1, y.
  const int padded = width + 8;
  std::vector<uint8_t> lines(3 * static_cast<size_t>(padded), 0);
  uint8_t* up2 = &lines[0];
  uint8_t* up1 = &lines[padded];
  uint8_t* cur = &lines[2 * static_cast<size_t>(padded)];
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  std::vector<uint8_t> previous(rowBytes, 0);
  bool ltp = false;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rows + static_cast<size_t>(y) * stride;
    // The last byte's bits past the width are not part of the picture.
    bool same = true;
    for (size_t i = 0; i + 1 < rowBytes && same; ++i) same = row[i] == previous[i];
    const uint8_t tailMask = static_cast<uint8_t>(0xFF << ((8 - width % 8) % 8));
    if (same) same = ((row[rowBytes - 1] ^ previous[rowBytes - 1]) & tailMask) == 0;
    mq.Encode(contexts[0x9B25], same != ltp);
    ltp = same;
    uint8_t* x0 = cur + 4;
    for (int x = 0; x < width; ++x) x0[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
    if (!same) {
      const uint8_t* a = up2 + 4;
      const uint8_t* b = up1 + 4;
      // Three sliding windows: the current row's four pixels to the left,
      // seven pixels of the row above and five of the row above that.
      uint32_t near = 0;
      uint32_t above = b[3] | b[2] << 1 | b[1] << 2 | b[0] << 3;
      uint32_t above2 = a[2] | a[1] << 1 | a[0] << 2;
      for (int x = 0; x < width; ++x) {
        mq.Encode(contexts[near | above << 4 | above2 << 11], x0[x]);
        near = ((near << 1) | x0[x]) & 0xF;
        above = ((above << 1) | b[x + 4]) & 0x7F;
        above2 = ((above2 << 1) | a[x + 3]) & 0x1F;
      }
    }
    memcpy(previous.data(), row, rowBytes);
    uint8_t* oldest = up2;
    up2 = up1;
    up1 = cur;
    cur = oldest;
  }
  mq.Flush();
  return code;
}

}  // namespace

std::vector<uint8_t> CA_EncodeJbig2Page(const uint8_t* rows, int stride, int width, int height) {
  std::vector<uint8_t> out;
  if (!rows || width <= 0 || height <= 0) return out;
  static const uint8_t kFileHeader[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
  out.assign(kFileHeader, kFileHeader + 8);
  out.push_back(0x01);  // sequential, page count known
  Put32(out, 1);
  // Page information: size, no resolution, default pixel white, no stripes.
  SegmentHeader(out, 0, 48, 19);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));
  Put32(out, 0);
  Put32(out, 0);
  out.push_back(0);
  out.push_back(0);
  out.push_back(0);
  // Immediate generic region covering the page.
  const std::vector<uint8_t> code = CodeGenericRegion(rows, stride, width, height);
  SegmentHeader(out, 1, 38, static_cast<uint32_t>(17 + 1 + 8 + code.size()));
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));
  Put32(out, 0);
  Put32(out, 0);
  out.push_back(0);     // combination operator OR
  out.push_back(0x08);  // arithmetic, template 0, typical prediction on
  static const uint8_t kAdaptive[8] = {3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE};
  out.insert(out.end(), kAdaptive, kAdaptive + 8);
  out.insert(out.end(), code.begin(), code.end());
  SegmentHeader(out, 2, 49, 0);
  SegmentHeader(out, 3, 51, 0);
  return out;
}
