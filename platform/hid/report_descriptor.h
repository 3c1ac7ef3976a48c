// The report lengths a HID report descriptor gives, as HidP_GetCaps
// reports them: per kind the longest report in bytes plus the report id
// byte (which Windows counts even when the device uses no report ids).
#pragma once

#include <cstddef>
#include <cstdint>

namespace w32 {
namespace hid {

struct DescriptorSummary {
  uint16_t usagePage = 0;  // of the first top-level collection
  uint16_t usage = 0;
  uint16_t inputLength = 0;
  uint16_t outputLength = 0;
  uint16_t featureLength = 0;
  bool usesReportIds = false;
};

// False for a descriptor that ends inside an item or pops more than it
// pushed; what was read up to there stays in *summary.
bool ParseReportDescriptor(const uint8_t* data, size_t size, DescriptorSummary* summary);

}  // namespace hid
}  // namespace w32
