// Stand-in for the ID card photo decoder IDCard.dll: GetBmp(path) decodes a
// decoder input file (decoder_input.h) and writes the 102 x 126 bitmap
// beside it, under the input's name with the extension ".bmp".
#include "card_photo.h"
#include "script.h"

#include <idcard_decoder/decoder_input.h>

#include <w32/path.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr char kScript[] = "IDCARD_SCRIPT";

std::string BitmapPathOf(const std::string& input) {
  size_t slash = input.find_last_of('/');
  size_t dot = input.find_last_of('.');
  std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? input
                                                                                               : input.substr(0, dot);
  return stem + ".bmp";
}

int Decode(const char* path) {
  using namespace idcard_decoder;
  if (!path) return -1;
  std::string input = w32::ToHostPath(std::string(path));
  std::ifstream in(input, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < kInputSize || bytes[0] != 'W' || bytes[1] != 'L' || bytes[2] != 102 || bytes[4] != 126)
    return -1;
  std::vector<uint8_t> payload(card_photo::kPayloadSize);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = bytes[kInputHeader + i] ^ kDecoderInputMask;
  card_photo::Picture picture;
  if (!card_photo::DecodePayload(payload.data(), payload.size(), &picture)) return -1;
  std::vector<uint8_t> file = card_photo::ToBitmapFile(picture);
  std::ofstream out(BitmapPathOf(input), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return out ? 1 : -2;
}

}  // namespace

// Bound at load time by its callers, so a plain export.
extern "C" __attribute__((visibility("default"))) int GetBmp(const char* path) {
  standin::Script script = standin::Script::Load(kScript);
  int result = script.Has("result") ? static_cast<int>(script.Int("result", 0)) : Decode(path);
  standin::Journal(kScript, "GetBmp %s -> %d", path ? path : "(null)", result);
  return result;
}
