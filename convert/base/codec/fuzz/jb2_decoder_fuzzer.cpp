// Feeds arbitrary bytes to the JBIG2 decoder through CA_DecodeImage.
#include "decode_fuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzDecode(data, size, 5); }
