/*
 * Pulls the text out of page XML by plain string search, without an XML parser, and scores how
 * closely two UTF-8 texts agree. TextCodesOf finds opening TextCode tags and passes what follows
 * each one through Unescape. Agreement tallies both texts per code point through Counts, so the
 * order of the characters doesn't change the score. No state is kept between calls.
 */
#include "pdf_text_check.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace pdf_text_check {

namespace {

// Code points of UTF-8 text.
std::u32string Decode(const std::string& text) {
  const QVector<uint> units = QString::fromStdString(text).toUcs4();
  return std::u32string(units.begin(), units.end());
}

// Makes one pass from left to right and never rescans its own output, so "&amp;lt;" gives "&lt;"
// and not "<". An unknown entity, or "&#" with no later semicolon, is copied as it stands.
std::string Unescape(const std::string& text) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& e : kEntities) {
        const std::string name = e.first;
        if (text.compare(i, name.size(), name) == 0) {
          out += e.second;
          i += name.size();
          replaced = true;
          break;
        }
      }
      if (!replaced && text.compare(i, 2, "&#") == 0) {
        const size_t end = text.find(';', i);
        if (end != std::string::npos) {
          const bool hex = text[i + 2] == 'x' || text[i + 2] == 'X';
          // In "&#x41;" the digits start 3 characters in, giving "41" in base 16, the letter A.
          const std::string digits = text.substr(i + (hex ? 3 : 2), end - i - (hex ? 3 : 2));
          const unsigned long cp = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
          const char32_t point = static_cast<char32_t>(cp);
          out += QString::fromUcs4(&point, 1).toStdString();
          i = end + 1;
          replaced = true;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

std::map<char32_t, long> Counts(const std::string& text) {
  std::map<char32_t, long> out;
  for (char32_t c : Decode(text))
    if (c > 0x20 && c != 0xA0 && c != 0x3000 && c != 0xFEFF) ++out[c];
  return out;
}

}  // namespace

std::string TextCodesOf(const std::string& contentXml) {
  std::string out;
  size_t at = 0;
  while ((at = contentXml.find("TextCode", at)) != std::string::npos) {
    // An opening tag: "<ofd:TextCode" or "<TextCode", not "</...".
    const size_t open = contentXml.rfind('<', at);
    const size_t close = contentXml.find('>', at);
    if (open == std::string::npos || close == std::string::npos) break;
    // Closing and empty tags are skipped; otherwise the text after them would be taken as content.
    if (contentXml[open + 1] == '/' || contentXml[close - 1] == '/') {
      at = close;
      continue;
    }
    const size_t end = contentXml.find('<', close);
    if (end == std::string::npos) break;
    out += Unescape(contentXml.substr(close + 1, end - close - 1));
    at = end;
  }
  return out;
}

double Agreement(const std::string& ours, const std::string& theirs) {
  const std::map<char32_t, long> a = Counts(ours), b = Counts(theirs);
  long totalA = 0, totalB = 0, shared = 0;
  for (const auto& [c, n] : a) {
    totalA += n;
    auto it = b.find(c);
    // "aab" against "abb" shares one a and one b, so the result is 2 / 3.
    if (it != b.end()) shared += std::min(n, it->second);
  }
  for (const auto& [c, n] : b) totalB += n;
  const long larger = std::max(totalA, totalB);
  return larger == 0 ? 1.0 : static_cast<double>(shared) / static_cast<double>(larger);
}

}  // namespace pdf_text_check
