// HID report descriptor walk (HID 1.11, section 6.2.2): short items are a
// prefix byte (tag in bits 7-4, type in bits 3-2, size code in bits 1-0:
// 0, 1, 2 or 4 data bytes) and their data; long items (prefix 0xFE) carry
// their own data size and are skipped.
#include "hid/report_descriptor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace w32 {
namespace hid {

namespace {

struct Globals {
  uint32_t usagePage = 0;
  uint32_t reportSize = 0;
  uint32_t reportCount = 0;
  uint32_t reportId = 0;
};

// Bits per report id, per kind (0 input, 1 output, 2 feature).
using Bits = std::map<uint32_t, uint64_t>;

uint16_t LongestBytes(const Bits& bits) {
  uint64_t longest = 0;
  for (const auto& e : bits) longest = std::max(longest, (e.second + 7) / 8);
  if (bits.empty()) return 0;
  return static_cast<uint16_t>(std::min<uint64_t>(longest + 1, 0xFFFF));
}

}  // namespace

bool ParseReportDescriptor(const uint8_t* data, size_t size, DescriptorSummary* summary) {
  *summary = DescriptorSummary{};
  Globals g;
  std::vector<Globals> stack;
  Bits bits[3];
  uint32_t localUsage = 0;
  bool haveUsage = false, topSeen = false;
  int depth = 0;
  bool ok = true;
  size_t i = 0;
  while (i < size) {
    uint8_t prefix = data[i++];
    if (prefix == 0xFE) {  // long item: size, tag, data
      if (i + 2 > size) return false;
      size_t len = data[i];
      i += 2;
      if (len > size - i) return false;
      i += len;
      continue;
    }
    size_t len = prefix & 3;
    if (len == 3) len = 4;
    if (len > size - i) return false;
    uint32_t value = 0;
    for (size_t k = 0; k < len; ++k) value |= static_cast<uint32_t>(data[i + k]) << (8 * k);
    i += len;
    uint8_t tagType = prefix & 0xFC;
    switch (tagType) {
      case 0x80:  // Input
      case 0x90:  // Output
      case 0xB0: {  // Feature
        int kind = tagType == 0x80 ? 0 : tagType == 0x90 ? 1 : 2;
        uint64_t add = static_cast<uint64_t>(g.reportSize) * g.reportCount;
        bits[kind][g.reportId] += add;
        haveUsage = false;
        break;
      }
      case 0xA0:  // Collection
        if (depth == 0 && !topSeen) {
          topSeen = true;
          summary->usagePage = static_cast<uint16_t>(g.usagePage);
          summary->usage = static_cast<uint16_t>(haveUsage ? localUsage : 0);
        }
        ++depth;
        haveUsage = false;
        break;
      case 0xC0:  // End Collection
        if (depth > 0) --depth;
        break;
      case 0x04: g.usagePage = value; break;
      case 0x74: g.reportSize = value; break;
      case 0x84:
        g.reportId = value;
        summary->usesReportIds = true;
        break;
      case 0x94: g.reportCount = value; break;
      case 0xA4: stack.push_back(g); break;  // Push
      case 0xB4:  // Pop
        if (stack.empty()) {
          ok = false;
        } else {
          g = stack.back();
          stack.pop_back();
        }
        break;
      case 0x08:  // Usage
        if (!haveUsage) {
          localUsage = len == 4 ? (value & 0xFFFF) : value;
          haveUsage = true;
        }
        break;
      default:
        break;
    }
    if (!ok) break;
  }
  summary->inputLength = LongestBytes(bits[0]);
  summary->outputLength = LongestBytes(bits[1]);
  summary->featureLength = LongestBytes(bits[2]);
  return ok;
}

}  // namespace hid
}  // namespace w32
