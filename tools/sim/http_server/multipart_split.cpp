// Splits multipart/form-data bodies recorded by the test server.
#include <ck_sim/http_sim_server.h>

#include <cctype>

namespace ck_sim {
namespace {

std::string Trim(std::string s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The value of `key=` in a header value (quoted or not), and whether it was there.
bool Param(const std::string& value, const std::string& key, std::string* out) {
  size_t pos = 0;
  while ((pos = value.find(key + "=", pos)) != std::string::npos) {
    bool boundaryBefore = pos == 0 || value[pos - 1] == ';' || value[pos - 1] == ' ';
    size_t v = pos + key.size() + 1;
    // Rejects a match inside a longer key: a search for "name" also hits the end of "filename=",
    // where the character before it is 'e', and goes on behind it.
    if (!boundaryBefore) { pos = v; continue; }
    // A quoted value runs to the next quote, with backslashes taken as they are. Without a closing
    // quote the parameter counts as absent.
    if (v < value.size() && value[v] == '"') {
      size_t end = value.find('"', v + 1);
      if (end == std::string::npos) return false;
      *out = value.substr(v + 1, end - v - 1);
    } else {
      size_t end = value.find(';', v);
      *out = Trim(value.substr(v, end == std::string::npos ? std::string::npos : end - v));
    }
    return true;
  }
  return false;
}

}  // namespace

std::vector<MultipartPart> SplitMultipart(const std::string& contentType,
                                          const std::string& body) {
  std::vector<MultipartPart> parts;
  std::string boundary;
  // Only the type check ignores case; the boundary is read from the original text because its case
  // matters.
  if (Lower(contentType).find("multipart/") != 0 || !Param(contentType, "boundary", &boundary) ||
      boundary.empty())
    return parts;
  const std::string delimiter = "--" + boundary;
  // Text in front of the first delimiter is skipped.
  size_t pos = body.find(delimiter);
  if (pos == std::string::npos) return parts;
  for (;;) {
    size_t after = pos + delimiter.size();
    if (body.compare(after, 2, "--") == 0) break;  // closing delimiter
    // A malformed body gives no parts at all, even when earlier ones were already split.
    if (body.compare(after, 2, "\r\n") != 0) return {};
    size_t headStart = after + 2;
    size_t headEnd = body.find("\r\n\r\n", headStart);
    if (headEnd == std::string::npos) return {};
    // The CR LF in front of a delimiter belongs to the delimiter and not to the data, so data may
    // contain CR LF itself. Starting behind the head keeps header text out of the search.
    size_t next = body.find("\r\n" + delimiter, headEnd + 4);
    if (next == std::string::npos) return {};
    MultipartPart part;
    std::string head = body.substr(headStart, headEnd - headStart);
    size_t lineStart = 0;
    while (lineStart <= head.size()) {
      size_t lineEnd = head.find("\r\n", lineStart);
      std::string line = head.substr(lineStart, lineEnd == std::string::npos ? std::string::npos
                                                                             : lineEnd - lineStart);
      size_t colon = line.find(':');
      if (colon != std::string::npos)
        part.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
      if (lineEnd == std::string::npos) break;
      lineStart = lineEnd + 2;
    }
    for (const auto& h : part.headers) {
      std::string name = Lower(h.first);
      if (name == "content-disposition") {
        Param(h.second, "name", &part.name);
        // Keeps an empty file name apart from a missing one, as both leave `filename` empty.
        part.hasFilename = Param(h.second, "filename", &part.filename);
      } else if (name == "content-type") {
        part.contentType = h.second;
      }
    }
    part.data = body.substr(headEnd + 4, next - headEnd - 4);
    parts.push_back(std::move(part));
    // `next` points at the CR LF, so 2 more puts `pos` on the dashes of the delimiter, where the
    // next round expects it.
    pos = next + 2;
  }
  return parts;
}

}  // namespace ck_sim
