/*
 * Parses "key = value" text into an ordered list of pairs and answers queries on it. Journal and
 * Resolve load the file afresh on each call, so a rewritten file takes effect at once.
 * Single-value lookups use the last entry of a key, while All and Lists go through its repeats as
 * well.
 */
#include "script.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace standin {

// Carriage returns count as blanks, so files with CRLF line ends parse like the others.
std::string Trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r')) --e;
  return std::string(text.substr(b, e - b));
}

// Empty items are dropped: "A,,B," gives A and B. After the last item start becomes size + 1,
// which ends the loop.
std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string item = Trim(text.substr(start, comma - start));
    if (!item.empty()) items.push_back(item);
    start = comma + 1;
  }
  return items;
}

Script Script::Parse(std::string_view text) {
  Script s;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    // The first '=' splits the line, so a value may hold more of them: "a=b=c" gives key a and
    // value "b=c".
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    s.entries_.emplace_back(Trim(std::string_view(line).substr(0, eq)), Trim(std::string_view(line).substr(eq + 1)));
  }
  return s;
}

// Plain stdio: Resolve runs inside the dynamic loader's symbol lookup.
Script Script::Load(const char* envVar) {
  const char* path = std::getenv(envVar);
  if (!path || !*path) return Script();
  FILE* f = std::fopen(path, "rb");
  if (!f) return Script();
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return Parse(text);
}

bool Script::Has(std::string_view key) const {
  for (auto& e : entries_)
    if (e.first == key) return true;
  return false;
}

std::string Script::Text(std::string_view key, std::string_view fallback) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->first == key) return it->second;
  return std::string(fallback);
}

long Script::Int(std::string_view key, long fallback) const {
  if (!Has(key)) return fallback;
  std::string v = Text(key);
  char* end = nullptr;
  // Base 0 reads "0x10" as 16 and "010" as 8. Trailing text is ignored, so "12ab" is 12; without
  // leading digits end stays at the start and the fallback is used.
  long n = std::strtol(v.c_str(), &end, 0);
  return end == v.c_str() ? fallback : n;
}

double Script::Number(std::string_view key, double fallback) const {
  if (!Has(key)) return fallback;
  std::string v = Text(key);
  char* end = nullptr;
  double d = std::strtod(v.c_str(), &end);
  return end == v.c_str() ? fallback : d;
}

std::vector<std::string> Script::All(std::string_view key) const {
  std::vector<std::string> values;
  for (auto& e : entries_)
    if (e.first == key) values.push_back(e.second);
  return values;
}

std::vector<std::string> Script::List(std::string_view key) const { return SplitList(Text(key)); }

bool Script::Lists(std::string_view key, std::string_view item) const {
  for (auto& v : All(key))
    for (auto& i : SplitList(v))
      if (i == item) return true;
  return false;
}

namespace {
std::mutex g_journalLock;
}

void Journal(const char* envVar, const char* format, ...) {
  std::string path = Script::Load(envVar).Text("journal");
  if (path.empty()) return;
  char line[2048];
  va_list args;
  va_start(args, format);
  // A longer line is cut to 2047 bytes and its terminator.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // Held from open to close, so lines from several threads of this process do not mix.
  std::lock_guard<std::mutex> lock(g_journalLock);
  if (FILE* f = std::fopen(path.c_str(), "ab")) {
    std::fprintf(f, "%s\n", line);
    std::fclose(f);
  }
}

void* Resolve(const char* envVar, const char* name, void* entry) {
  return Script::Load(envVar).Lists("missing", name) ? nullptr : entry;
}

}  // namespace standin
