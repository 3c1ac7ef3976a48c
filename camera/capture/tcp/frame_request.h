// Requests of the frame-server protocol. A request is a 4-byte length
// prefix (the body's length as ASCII decimal digits, left-aligned, the rest
// zero bytes) and a body of two records, each (type, length, data) with
// 32-bit little-endian integers: the command record and the stream record
// (stream code, 4, four spaces). The prefix and the body go out with two
// separate sends.
#pragma once

#include <cstdint>

namespace mvcam {
namespace tcp {

// Command types.
constexpr int32_t kAskSizes = 0;
constexpr int32_t kAskFrame = 1;
constexpr int32_t kSetSize = 2;
constexpr int32_t kGetCameraControl = 3;
constexpr int32_t kSetCameraControl = 4;
constexpr int32_t kGetVideoProcAmp = 5;
constexpr int32_t kSetVideoProcAmp = 6;

// Command data is formatted into this many bytes (at most 19 characters).
constexpr int kCommandDataBytes = 20;
constexpr int kMaxRequestBody = kCommandDataBytes + 20;

// The data of the commands that carry no text of their own.
constexpr char kFourSpaces[] = "    ";

struct FrameRequest {
  char prefix[4] = {};
  char body[kMaxRequestBody] = {};
  int bodyLength = 0;
};

// AppendRequestRecords: types 2 to 6 carry `data` (at most 19 characters
// are used); any other type carries four spaces.
FrameRequest BuildFrameRequest(int32_t type, const char* data, int32_t streamCode);

// Command data texts: "%d*%d"; "%d" and "%d:%d" padded with spaces to at
// least 4 characters.
struct CommandData {
  char text[kCommandDataBytes] = {};
};
CommandData SizeData(int width, int height);
CommandData PropertyData(long property);
CommandData PropertyValueData(long property, long value);

}  // namespace tcp
}  // namespace mvcam
