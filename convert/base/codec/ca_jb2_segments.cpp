#include "base/codec/ca_jb2_segments.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Segment types (T.88 7.3).
enum : int {
  kSymbolDictionary = 0,
  kTextRegion = 4,  // intermediate; 6 and 7 immediate
  kPatternDictionary = 16,
  kHalftoneRegion = 20,  // 22, 23
  kGenericRegion = 36,   // 38, 39
  kImmediateGenericRegion = 38,
  kRefinementRegion = 40,  // 42, 43
  kPageInformation = 48,
  kEndOfPage = 49,
  kEndOfStripe = 50,
  kEndOfFile = 51,
};

// Each symbol decoded and each text instance placed counts as this many
// pixels of work.
constexpr int64_t kItemWork = 64;
// Every halftone grid cell is decoded as a grey value of up to 32 planes
// before its pattern is drawn.
constexpr int64_t kCellPlanes = 32;
constexpr uint32_t kUnknown = 0xFFFFFFFF;

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Both sizes and their product within the pixel ceiling (no overflow).
bool WithinCeiling(int64_t width, int64_t height) {
  return width <= kCaDecodeMaxPixels && height <= kCaDecodeMaxPixels && width * height <= kCaDecodeMaxPixels;
}

bool IsRegion(int type) {
  switch (type) {
    case 4: case 6: case 7: case 20: case 22: case 23: case 36: case 38: case 39: case 40: case 42: case 43:
      return true;
    default:
      return false;
  }
}

struct Segment {
  uint32_t number = 0;
  int type = 0;
  uint64_t length = 0;  // kUnknown until found
};

class Cursor {
 public:
  Cursor(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}
  size_t At() const { return m_at; }
  size_t Left() const { return m_size - m_at; }
  bool Skip(uint64_t n) {
    if (n > Left()) return false;
    m_at += static_cast<size_t>(n);
    return true;
  }
  bool U8(uint8_t* v) {
    if (Left() < 1) return false;
    *v = m_bytes[m_at++];
    return true;
  }
  bool U32(uint32_t* v) {
    if (Left() < 4) return false;
    *v = Be32(m_bytes + m_at);
    m_at += 4;
    return true;
  }

 private:
  const uint8_t* m_bytes;
  size_t m_size;
  size_t m_at = 0;
};

// A segment header (T.88 7.2.2 to 7.2.7).
bool ReadHeader(Cursor& c, Segment* s) {
  uint8_t flags = 0, counts = 0;
  uint32_t pageOrLength = 0;
  if (!c.U32(&s->number) || !c.U8(&flags) || !c.U8(&counts)) return false;
  s->type = flags & 0x3F;
  uint64_t referred = counts >> 5;
  if (referred == 7) {
    // Long form: a 32-bit count, then one retention bit per segment and
    // one for this one.
    uint8_t rest[3];
    for (uint8_t& b : rest)
      if (!c.U8(&b)) return false;
    referred = uint64_t(counts & 0x1F) << 24 | uint64_t(rest[0]) << 16 | rest[1] << 8 | rest[2];
    if (!c.Skip((referred + 8) / 8)) return false;
  } else if (referred > 4) {
    return false;
  }
  const uint64_t numberSize = s->number <= 256 ? 1 : s->number <= 65536 ? 2 : 4;
  if (!c.Skip(referred * numberSize)) return false;
  if (!c.Skip((flags & 0x40) ? 4 : 1)) return false;  // page association
  if (!c.U32(&pageOrLength)) return false;
  s->length = pageOrLength;
  return true;
}

// The length of an immediate generic region of unknown length: its coded
// data ends with FF AC (arithmetic) or 00 00 (MMR) and a 4-byte row count.
bool FindGenericRegionEnd(const uint8_t* data, size_t available, uint64_t* length) {
  if (available < 18) return false;
  const uint8_t marker[2] = {static_cast<uint8_t>((data[17] & 1) ? 0x00 : 0xFF),
                             static_cast<uint8_t>((data[17] & 1) ? 0x00 : 0xAC)};
  for (size_t at = 18; at + 2 + 4 <= available; ++at)
    if (data[at] == marker[0] && data[at + 1] == marker[1]) {
      *length = at + 2 + 4;
      return true;
    }
  return false;
}

// What the segments of the first page ask for.
class Tally {
 public:
  // False when one segment alone is past the ceiling or cannot be read.
  bool Add(int type, const uint8_t* data, uint64_t length) {
    if (type == kPageInformation && !m_havePage) {
      if (length < 8) return false;
      m_havePage = true;
      m_pageWidth = Be32(data);
      m_pageHeight = Be32(data + 4);
      return true;
    }
    if (type == kEndOfStripe) {
      if (length < 4) return false;
      m_lowestRow = std::max<int64_t>(m_lowestRow, int64_t(Be32(data)) + 1);
      return true;
    }
    if (type == kSymbolDictionary) return AddSymbolDictionary(data, length);
    if (type == kPatternDictionary) return AddPatternDictionary(data, length);
    if (!IsRegion(type)) return true;
    // Region segment information: width, height, x, y, flags.
    if (length < 17) return false;
    const int64_t width = Be32(data), height = Be32(data + 4);
    if (!WithinCeiling(width, height)) return false;
    m_lowestRow = std::max<int64_t>(m_lowestRow, int64_t(Be32(data + 12)) + height);
    if (!Count(width * height)) return false;
    if (type >= kTextRegion && type <= 7) return AddTextRegion(data, length);
    if (type >= kHalftoneRegion && type <= 23) return AddHalftoneRegion(data, length);
    return true;
  }

  // The page itself, once all its segments are in.
  bool Finish() {
    if (!m_havePage) return true;  // jbig2dec refuses a page it never saw
    const int64_t height = m_pageHeight == kUnknown ? m_lowestRow : int64_t(m_pageHeight);
    return WithinCeiling(m_pageWidth, height) && Count(int64_t(m_pageWidth) * height);
  }

  int64_t Work() const { return m_work; }

 private:
  bool Count(int64_t pixels) {
    m_work += pixels;
    return m_work <= kCaJb2MaxWork;
  }

  bool AddSymbolDictionary(const uint8_t* data, uint64_t length) {
    if (length < 2) return false;
    const uint16_t flags = Be16(data);
    const bool huffman = flags & 1, refineAggregate = flags & 2;
    const int templateNumber = (flags >> 10) & 3;
    const bool refinementTemplate1 = flags & 0x1000;
    uint64_t at = 2;
    if (!huffman) at += templateNumber == 0 ? 8 : 2;
    if (refineAggregate && !refinementTemplate1) at += 4;
    if (length < at + 8) return false;
    return Count(kItemWork * int64_t(Be32(data + at + 4)));  // SDNUMNEWSYMS
  }

  bool AddPatternDictionary(const uint8_t* data, uint64_t length) {
    if (length < 7) return false;
    const int64_t cell = int64_t(data[1]) * data[2];
    const int64_t patterns = int64_t(Be32(data + 3)) + 1;
    if (patterns * cell > kCaDecodeMaxPixels) return false;
    m_largestPattern = std::max(m_largestPattern, cell);
    return Count(patterns * cell);
  }

  bool AddTextRegion(const uint8_t* data, uint64_t length) {
    if (length < 19) return false;
    const uint16_t flags = Be16(data + 17);
    const bool huffman = flags & 1, refine = flags & 2, refinementTemplate1 = flags & 0x8000;
    uint64_t at = 19;
    if (huffman) at += 2;
    if (refine && !refinementTemplate1) at += 4;
    if (length < at + 4) return false;
    return Count(kItemWork * int64_t(Be32(data + at)));  // SBNUMINSTANCES
  }

  bool AddHalftoneRegion(const uint8_t* data, uint64_t length) {
    if (length < 26) return false;
    const int64_t across = Be32(data + 18), down = Be32(data + 22);
    if (!WithinCeiling(across, down)) return false;
    const int64_t cells = across * down;
    return Count(cells * (kCellPlanes + m_largestPattern));
  }

  bool m_havePage = false;
  uint32_t m_pageWidth = 0, m_pageHeight = 0;
  int64_t m_lowestRow = 0;
  int64_t m_largestPattern = 0;
  int64_t m_work = 0;
};

// The data of one segment starting at `at`: its length, found when the
// header left it open. False when the bytes end first.
bool DataLength(const uint8_t* bytes, size_t size, size_t at, Segment& s) {
  if (s.length == kUnknown) {
    if (s.type != kImmediateGenericRegion) return false;
    return FindGenericRegionEnd(bytes + at, size - at, &s.length);
  }
  return s.length <= size - at;
}

}  // namespace

bool CA_PlanJbig2(const uint8_t* bytes, size_t size, CA_Jb2Plan* plan) {
  static const uint8_t kId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
  if (!bytes || size < 9 || std::memcmp(bytes, kId, 8) != 0) return false;
  const uint8_t flags = bytes[8];
  Cursor c(bytes, size);
  if (!c.Skip(9 + ((flags & 2) ? 0 : 4))) return false;  // the page count, when known
  Tally tally;

  if (flags & 1) {
    // Sequential: each header followed by its data.
    for (;;) {
      Segment s;
      if (!ReadHeader(c, &s) || !DataLength(bytes, size, c.At(), s)) return false;
      if (!tally.Add(s.type, bytes + c.At(), s.length)) return false;
      c.Skip(s.length);
      if (s.type == kEndOfPage) break;
      if (s.type == kEndOfFile) return false;  // the file ends before its page does
    }
  } else {
    // Random access: every header up to the end of file, then the data in
    // the same order.
    std::vector<Segment> headers;
    for (;;) {
      Segment s;
      if (!ReadHeader(c, &s) || s.length == kUnknown) return false;
      headers.push_back(s);
      if (s.type == kEndOfFile) break;
    }
    bool pageEnded = false;
    for (const Segment& s : headers) {
      if (s.length > c.Left() || !tally.Add(s.type, bytes + c.At(), s.length)) return false;
      c.Skip(s.length);
      if (s.type == kEndOfPage) {
        pageEnded = true;
        break;
      }
    }
    if (!pageEnded) return false;
  }
  if (!tally.Finish()) return false;
  plan->feed = c.At();
  plan->work = tally.Work();
  return true;
}
