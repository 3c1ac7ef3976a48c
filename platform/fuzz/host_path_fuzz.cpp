// Windows paths (drive letters, both separators, UNC and device forms,
// long and odd names) translated to host paths, in 8-bit and wide text.
#include <w32/path.h>

#include "fuzz_root.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) { return UseFreshW32Root("host_path_fuzz"); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  w32::ToHostPath(bytes);
  std::wstring wide;
  for (size_t i = 0; i + 2 <= size; i += 2) wide.push_back(static_cast<wchar_t>(data[i] | data[i + 1] << 8));
  w32::ToHostPath(std::wstring_view(wide));
  return 0;
}
