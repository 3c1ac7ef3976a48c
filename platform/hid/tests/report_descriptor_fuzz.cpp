// Report descriptors of any shape: the walk never reads past the end.
#include "hid/report_descriptor.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  w32::hid::DescriptorSummary s;
  w32::hid::ParseReportDescriptor(data, size, &s);
  return 0;
}
