// The id texts of the frame-server source: the server text (address and
// optional port) and the stream-code text.
#pragma once

#include <string>

namespace mvcam {
namespace tcp {

// The wide text in the ANSI code page; false for a null text or one longer
// than `maxBytes` bytes.
bool WideToAnsi(const wchar_t* text, size_t maxBytes, std::string* out);

// "host:port" into its parts; without a colon the whole text is the host
// and `port` stays as it was. The port is read like atoi.
void SplitServerText(const std::string& server, std::string* host, int* port);

// The stream-code text: a single character c stands for "1c"; null is
// empty.
std::string StreamCodeText(const wchar_t* id2);
// 10, 11, 20 or 21 for those texts; -1 for any other.
int StreamCodeOf(const std::string& code);

}  // namespace tcp
}  // namespace mvcam
