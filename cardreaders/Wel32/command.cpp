// DC_command: one request and its reply on any kind of handle.
#include "command.h"

#include "frame.h"
#include "ports.h"

namespace wel32 {

int Command(int handle, uint8_t command, const uint8_t* data, size_t length, uint8_t* reply,
            int* replyLength) {
  std::string request = BuildRequest(command, data, length);
  std::string answer;
  int r = Exchange(handle, request, &answer);
  // A failed exchange has no answer to decode, so its code is returned and the reply is left
  // untouched.
  if (r < 0) return r;
  return DecodeReply(answer, reply, replyLength);
}

Reply Send(int handle, uint8_t command, const Data& data) {
  Reply r;
  r.bytes.resize(kMaxReplyData);
  int length = 0;
  r.result = Command(handle, command, data.data(), data.size(), r.bytes.data(), &length);
  // Cut to the decoded length, or to nothing on failure, so callers never see the zero filler.
  r.bytes.resize(r.ok() ? static_cast<size_t>(length) : 0);
  return r;
}

}  // namespace wel32
