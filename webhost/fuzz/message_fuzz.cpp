// The host's message decoder on arbitrary bytes: it answers or refuses,
// and what it accepts is a request it can act on. The same bytes as a frame
// message: its header decodes within the caps or not at all.
#include "frame_wire.h"
#include "message_codec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto h = webhost::DecodeFrameHeader(text)) {
    if (h->width == 0 || h->height == 0 || h->width > webhost::kMaxFrameSide ||
        h->height > webhost::kMaxFrameSide)
      std::abort();
    if (webhost::EncodeFrame(*h, text.substr(webhost::kFrameHeaderBytes)) != text) std::abort();
  }
  auto r = webhost::DecodeRequest(text);
  if (!r) return 0;
  if (r->op != webhost::Request::Op::kCreate && r->handle < 1) std::abort();
  if (r->op == webhost::Request::Op::kCall && r->method.empty() && !r->dispid) std::abort();
  if (!r->args.is_array()) std::abort();
  if (r->op == webhost::Request::Op::kInput) {
    const webhost::InputEvent& in = r->input;
    if (in.window < 1 || in.x < -10000 || in.x > 10000 || in.y < -10000 || in.y > 10000) std::abort();
    if (in.button < 0 || in.button > 2) std::abort();
    if (in.type == webhost::InputEvent::Type::kKey && (in.vk < 1 || in.vk > 254)) std::abort();
    if (in.type == webhost::InputEvent::Type::kChar && (in.ch == 0 || in.ch > 0x10FFFF || (in.ch >= 0xD800 && in.ch <= 0xDFFF)))
      std::abort();
    webhost::Layer layer{in.window, in.x, in.y, 1, 1, r->method, false, true, r->progId};
    webhost::EncodeLayers(r->handle, {layer});
  }
  webhost::EncodeSuccess(r->id, {{"echo", r->args}});
  return 0;
}
