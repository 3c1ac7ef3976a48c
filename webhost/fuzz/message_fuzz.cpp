// The host's message decoder on arbitrary bytes: it answers or refuses,
// and what it accepts is a request it can act on.
#include "message_codec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto r = webhost::DecodeRequest(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!r) return 0;
  if (r->op != webhost::Request::Op::kCreate && r->handle < 1) std::abort();
  if (r->op == webhost::Request::Op::kCall && r->method.empty() && !r->dispid) std::abort();
  if (!r->args.is_array()) std::abort();
  webhost::EncodeSuccess(r->id, {{"echo", r->args}});
  return 0;
}
