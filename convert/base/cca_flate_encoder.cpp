/*
 * Gathers input over repeated AppendInput calls and compresses all of it in a single deflate call.
 * Encode leaves the gathered input in place, so a second call encodes the same bytes again.
 */
#include "base/cca_flate_encoder.h"

#include <zlib.h>

void CCA_FlateEncoder::AppendInput(const uint8_t* bytes, int count) { m_input.Append(bytes, count); }

bool CCA_FlateEncoder::Encode(CCA_ByteArray& output) {
  if (m_input.GetSize() <= 0) return false;
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  const uLong bound = deflateBound(&z, static_cast<uLong>(m_input.GetSize()));
  // deflateBound covers the worst case, so one Z_FINISH pass has room to end.
  bool ok = bound <= INT32_MAX && output.SetSize(static_cast<int>(bound));
  if (ok) {
    z.next_in = m_input.GetData();
    z.avail_in = static_cast<uInt>(m_input.GetSize());
    z.next_out = output.GetData();
    z.avail_out = static_cast<uInt>(bound);
    ok = deflate(&z, Z_FINISH) == Z_STREAM_END;
  }
  if (ok)
    output.SetSize(static_cast<int>(z.total_out));
  else
    output.SetSize(0);
  deflateEnd(&z);
  return ok;
}
