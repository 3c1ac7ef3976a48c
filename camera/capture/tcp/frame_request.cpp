/*
 * Lays out requests in fixed buffers, ready to send. The data helpers format a command's text, and
 * BuildFrameRequest wraps it with the stream record and the length prefix. Nothing is allocated,
 * and texts are cut at 19 characters.
 */
#include "capture/tcp/frame_request.h"

#include <cstdio>
#include <cstring>

namespace mvcam {
namespace tcp {
namespace {

void PutInt(char* at, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PadToFour(CommandData* data) {
  // Property 4 becomes "4" and three spaces; a text of four or more characters stays as it is.
  size_t n = std::strlen(data->text);
  while (n < 4) data->text[n++] = ' ';
  data->text[n] = 0;
}

}  // namespace

FrameRequest BuildFrameRequest(int32_t type, const char* data, int32_t streamCode) {
  FrameRequest r;
  // A null text also falls back to the four spaces.
  const bool carriesText = type >= kSetSize && type <= kSetVideoProcAmp && data;
  const char* text = carriesText ? data : kFourSpaces;
  size_t n = carriesText ? strnlen(text, kCommandDataBytes - 1) : 4;
  char* at = r.body;
  PutInt(at, type);
  PutInt(at + 4, static_cast<int32_t>(n));
  std::memcpy(at + 8, text, n);
  at += 8 + n;
  PutInt(at, streamCode);
  PutInt(at + 4, 4);
  std::memcpy(at + 8, kFourSpaces, 4);
  // Two 8-byte headers and the stream record's four spaces make 20, so "640*480" gives 27.
  r.bodyLength = static_cast<int>(n) + 20;
  char digits[12];
  std::snprintf(digits, sizeof(digits), "%d", r.bodyLength);
  // The length lies between 20 and 39, so two digits are copied without a terminator and the other
  // prefix bytes stay zero.
  std::memcpy(r.prefix, digits, std::strlen(digits));
  return r;
}

CommandData SizeData(int width, int height) {
  CommandData d;
  std::snprintf(d.text, sizeof(d.text), "%d*%d", width, height);
  return d;
}

CommandData PropertyData(long property) {
  CommandData d;
  std::snprintf(d.text, sizeof(d.text), "%ld", property);
  PadToFour(&d);
  return d;
}

CommandData PropertyValueData(long property, long value) {
  CommandData d;
  std::snprintf(d.text, sizeof(d.text), "%ld:%ld", property, value);
  PadToFour(&d);
  return d;
}

}  // namespace tcp
}  // namespace mvcam
