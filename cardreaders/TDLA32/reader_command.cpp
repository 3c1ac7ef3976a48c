/*
 * Checks the request, runs one exchange and maps its outcome: local errors are negative, a
 * non-zero status byte is returned as it stands, and only status 0 fills the outputs.
 */
#include "reader_command.h"

#include "readers.h"
#include "transport.h"

#include <cstring>

namespace tdla32 {

int ReaderCommand(int handle, unsigned char command, int n, const unsigned char* data,
                  int* replyLength, unsigned char* reply) {
  if (n < 0 || static_cast<size_t>(n) > kMaxRequestData || (n > 0 && !data)) return kBadArgument;
  Exchange ex = RunExchange(AsHandle(handle), command, data, static_cast<size_t>(n));
  if (ex.outcome != Exchange::kDone) return kBadHandle;
  if (ex.first[3] != 0) return ex.first[3];
  if (replyLength) *replyLength = static_cast<int>(ex.data.size());
  // The copy takes no capacity, so the caller's buffer must hold the whole reply.
  if (reply && !ex.data.empty()) memcpy(reply, ex.data.data(), ex.data.size());
  return 0;
}

}  // namespace tdla32
