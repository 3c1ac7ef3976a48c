// The generic command exchange that the command families share.
#pragma once

namespace tdla32 {

// Sends `command` with `n` data bytes and delivers the reply's data and
// length. Returns the terminal's status when it is not 0, -12 when a
// report cannot be sent or read, -14 when the data do not fit the frame's
// two-byte length, else 0. The handle is not checked (callers do).
int ReaderCommand(int handle, unsigned char command, int n, const unsigned char* data,
                  int* replyLength, unsigned char* reply);

}  // namespace tdla32
