// Reply encoding and test pictures of the frame server.
#include <ck_sim/frame_sim_server.h>

#include <turbojpeg.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace ck_sim {
namespace {

// Writes the lowest byte first, whatever the host's byte order. Shifting the unsigned copy makes
// -1 come out as four FF bytes.
void AppendInt(std::string* out, int32_t value) {
  char bytes[4];
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  out->append(bytes, 4);
}

}  // namespace

std::string EncodeFrameRecord(const FrameRecord& record) {
  std::string out;
  AppendInt(&out, record.type);
  AppendInt(&out, static_cast<int32_t>(record.data.size()));
  out += record.data;
  return out;
}

// The length counts the body alone, not its own 12 bytes. One record {0, "1*1"} makes a body of 8
// + 3 = 11 bytes, so the reply is "11", ten zero bytes and the body, 23 bytes in all.
std::string EncodeFrameReply(const std::vector<FrameRecord>& records) {
  std::string body;
  for (const auto& r : records) body += EncodeFrameRecord(r);
  std::string length = std::to_string(body.size());
  length.resize(12, '\0');
  return length + body;
}

std::string MakeFrameJpeg(int width, int height, std::array<uint8_t, 3> top,
                          std::array<uint8_t, 3> bottom) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("frame sim: no picture size");
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    // With an odd height the lower half gets the extra row: of 5 rows, 0 and 1 are top and 2 to 4
    // bottom.
    const auto& c = y < height / 2 ? top : bottom;
    unsigned char* row = pixels.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) std::memcpy(row + x * 3, c.data(), 3);
  }
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // A pitch of 0 means tightly packed rows, as filled above. With a null buffer TurboJPEG
  // allocates the output, which tjFree must release.
  int rc = tjCompress2(tj, pixels.data(), width, 0, height, TJPF_BGR, &jpeg, &size, TJSAMP_444,
                       95, 0);
  std::string bytes;
  if (rc == 0) bytes.assign(reinterpret_cast<char*>(jpeg), size);
  tjFree(jpeg);
  tjDestroy(tj);
  // Thrown only after the buffer and the handle have been released.
  if (bytes.empty()) throw std::runtime_error("frame sim: cannot encode a JPEG");
  return bytes;
}

}  // namespace ck_sim
