// A frame server's reply as the TCP source takes it: the 12-byte length
// field, then records split and read (sizes, values, JPEG frames decoded
// within the fixed pixel cap of a source that announces no size).
#include "capture/tcp/frame_reply.h"
#include "imaging/files/jpeg_frame.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace tcp = mvcam::tcp;
  if (size < tcp::kReplyLengthBytes) return 0;
  char field[tcp::kReplyLengthBytes];
  std::memcpy(field, data, sizeof field);
  const int announced = tcp::ParseReplyLength(field);
  // The body as the reader receives it: at most its buffer, and only what
  // the length field announced.
  const size_t available = size - tcp::kReplyLengthBytes;
  if (announced <= 0 || announced > tcp::kReaderBodyBytes || static_cast<size_t>(announced) > available)
    return 0;
  std::vector<char> body(reinterpret_cast<const char*>(data) + tcp::kReplyLengthBytes,
                         reinterpret_cast<const char*>(data) + tcp::kReplyLengthBytes + announced);
  std::vector<tcp::ReplyRecord> records;
  if (!tcp::SplitReplyRecords(body.data(), announced, &records)) return 0;
  for (const tcp::ReplyRecord& r : records) {
    if (r.data < body.data() || r.data + r.length > body.data() + body.size()) __builtin_trap();
    switch (r.type) {
      case tcp::kSizeRecord: {
        int width = 0, height = 0;
        tcp::ParseSizeText(r, &width, &height);
        break;
      }
      case tcp::kCameraControlRecord:
      case tcp::kVideoProcAmpRecord: {
        int values[6] = {};
        tcp::ParseSixValues(r, values);
        break;
      }
      case tcp::kJpegRecord:
        // The fuzzer's memory limit stands in for the 100-megapixel cap.
        mvcam::DecodeJpegFrame(reinterpret_cast<const unsigned char*>(r.data),
                               static_cast<unsigned long>(r.length), 4000000);
        break;
      default:
        break;
    }
  }
  return 0;
}
