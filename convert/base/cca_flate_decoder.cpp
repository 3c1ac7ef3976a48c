#include "base/cca_flate_decoder.h"

#include <zlib.h>

#include <algorithm>

namespace {

class Inflater {
 public:
  Inflater() { m_ok = inflateInit2(&m_z, -15) == Z_OK; }
  ~Inflater() {
    if (m_ok) inflateEnd(&m_z);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  bool ok() const { return m_ok; }
  z_stream* z() { return &m_z; }

 private:
  z_stream m_z{};
  bool m_ok = false;
};

// Past kFreeOutput bytes the output may be at most kMaxRatio times the
// input: real documents stay far below, while a small bomb that would
// expand a thousandfold is refused once it has cost little memory.
constexpr int64_t kFreeOutput = int64_t(64) << 20;
constexpr int64_t kMaxRatio = 128;

}  // namespace

int64_t CCA_FlateDecoder::AllowedOutput(int64_t inputSize) {
  return std::max(kFreeOutput, inputSize * kMaxRatio);
}

void CCA_FlateDecoder::AppendInput(const uint8_t* bytes, int count) { m_input.Append(bytes, count); }

bool CCA_FlateDecoder::Decode(CCA_ByteArray& output, int expectedSize) {
  if (m_input.GetSize() <= 0 || expectedSize < 0) return false;
  const int64_t allowed = std::min<int64_t>(m_maxOutput, AllowedOutput(m_input.GetSize()));
  const int64_t limit = expectedSize > 0 ? expectedSize : allowed;
  if (expectedSize > allowed) return false;
  Inflater inf;
  if (!inf.ok()) return false;
  z_stream* z = inf.z();
  z->next_in = m_input.GetData();
  z->avail_in = static_cast<uInt>(m_input.GetSize());

  // At least one byte of room, so that a stream promising nothing can
  // still show that it ends (or that it does not).
  int64_t capacity = std::max<int64_t>(1, std::min<int64_t>(limit, std::max<int64_t>(int64_t(m_input.GetSize()) * 2, 4096)));
  if (!output.SetSize(static_cast<int>(capacity))) return false;
  int64_t produced = 0;
  for (;;) {
    z->next_out = output.GetData() + produced;
    z->avail_out = static_cast<uInt>(capacity - produced);
    const int rc = inflate(z, Z_FINISH);
    produced = capacity - z->avail_out;
    if (rc == Z_STREAM_END && produced <= limit) break;
    const bool needRoom = (rc == Z_BUF_ERROR || rc == Z_OK) && z->avail_out == 0;
    if (!needRoom || capacity >= limit || produced > limit) {
      output.SetSize(0);
      return false;
    }
    capacity = std::min<int64_t>(limit, capacity * 2);
    if (!output.SetSize(static_cast<int>(capacity))) {
      output.SetSize(0);
      return false;
    }
  }
  if (expectedSize > 0 && produced != expectedSize) {
    output.SetSize(0);
    return false;
  }
  output.SetSize(static_cast<int>(produced));
  return true;
}
