/*
 * Converts the texts that identify a server and its stream into a host, a port and a numeric code.
 * Failed or partial input leaves the outputs as they were, so callers can preset defaults.
 */
#include "capture/tcp/server_text.h"

#include <w32/text.h>

#include <cstdlib>
#include <vector>

namespace mvcam {
namespace tcp {

bool WideToAnsi(const wchar_t* text, size_t maxBytes, std::string* out) {
  if (!text) return false;
  // The length -1 makes the count include the terminator, hence the minus one in the limit check.
  int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0 || static_cast<size_t>(bytes) - 1 > maxBytes) return false;
  std::vector<char> buffer(static_cast<size_t>(bytes));
  if (WideCharToMultiByte(CP_ACP, 0, text, -1, buffer.data(), bytes, nullptr, nullptr) != bytes)
    return false;
  out->assign(buffer.data());
  return true;
}

void SplitServerText(const std::string& server, std::string* host, int* port) {
  size_t colon = server.find(':');
  if (colon == std::string::npos) {
    *host = server;
    // The port is left alone and keeps the caller's default.
    return;
  }
  *host = server.substr(0, colon);
  *port = std::atoi(server.c_str() + colon + 1);
}

std::string StreamCodeText(const wchar_t* id2) {
  std::string code;
  for (const wchar_t* p = id2; p && *p; ++p)
    code += (*p > 0 && *p < 0x80) ? static_cast<char>(*p) : '?';
  // A lone "0" becomes "10" and "1" becomes "11"; "20" is already complete.
  if (code.size() == 1) code.insert(code.begin(), '1');
  return code;
}

int StreamCodeOf(const std::string& code) {
  if (code == "10") return 10;
  if (code == "11") return 11;
  if (code == "20") return 20;
  if (code == "21") return 21;
  return -1;
}

}  // namespace tcp
}  // namespace mvcam
