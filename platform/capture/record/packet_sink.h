// Where an encoder's packets go, and the loop that hands them over.
#pragma once

#include <w32/hresult.h>

#include <functional>

struct AVCodecContext;
struct AVPacket;

namespace w32 {
namespace capture {

using PacketSink = std::function<HRESULT(AVPacket* packet)>;

// Hands every packet the codec has ready to `sink`, one at a time through
// `packet`. The codec is emptied even when the sink fails; the sink's first
// failure is the result then.
HRESULT DrainPackets(AVCodecContext* codec, AVPacket* packet, const PacketSink& sink);

}  // namespace capture
}  // namespace w32
