/*
 * Serves font requests from tables filled by AddFont, AddFile and SetFallback. Match settles on a
 * name, scores the fonts answering to it and returns a file name that ReadFontFile then looks up.
 * Requests and reads are recorded even when they fail.
 */
#include "base/font/cca_table_font_catalog.h"

#include <cstdlib>
#include <cstring>

#include "base/ca_memory.h"
#include "base/ca_unicode_case.h"

namespace {

bool SameNoCase(const std::string& a, const std::string& b) {
  // Equal lengths keep b[i] in range below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (CA_AsciiToLower(a[i]) != CA_AsciiToLower(b[i])) return false;
  return true;
}

// A font answers to its family name and to the family with its style.
bool Names(const CA_TableFont& font, const std::string& face) {
  return SameNoCase(font.family, face) || SameNoCase(font.family + " " + font.style, face);
}

}  // namespace

std::vector<std::string> CCA_TableFontCatalog::ListFamilies() {
  std::vector<std::string> names;
  for (const CA_TableFont& font : m_fonts) {
    bool seen = false;
    // The comparison is exact: "Arial" and "ARIAL" would both be listed, though Match treats them
    // alike.
    for (const std::string& name : names) seen = seen || name == font.family;
    if (!seen) names.push_back(font.family);
  }
  return names;
}

std::vector<std::string> CCA_TableFontCatalog::ListStyles(const std::string& family) {
  std::vector<std::string> styles;
  for (const CA_TableFont& font : m_fonts)
    if (SameNoCase(font.family, family)) styles.push_back(font.style);
  return styles;
}

bool CCA_TableFontCatalog::Match(const CA_FontRequest& request, CA_FontMatch* match) {
  m_requests.push_back(request);
  std::string face = request.face;
  bool any = false;
  for (const CA_TableFont& font : m_fonts) any = any || Names(font, face);
  if (!any) {
    auto fallback = m_fallbacks.find(request.charset);
    if (fallback != m_fallbacks.end())
      face = fallback->second;
    else if (!m_fonts.empty())
      face = m_fonts.front().family;
    else
      return false;
  }
  const CA_TableFont* best = nullptr;
  int bestScore = 0;
  for (const CA_TableFont& font : m_fonts) {
    if (!Names(font, face)) continue;
    // The lowest score wins. For "Arial", weight 700, upright: Regular 400 scores 300, Bold 700
    // scores 0 and Bold Italic 700 scores 10000, so Bold is chosen.
    const int score = (SameNoCase(font.family, face) ? 0 : -100000) +  // the styled name first
                      (font.italic != request.italic ? 10000 : 0) + std::abs(font.weight - request.weight);
    // The strict comparison leaves a tie with the earlier font in the table.
    if (!best || score < bestScore) {
      best = &font;
      bestScore = score;
    }
  }
  // Reached when the fallback family itself is not in the table.
  if (!best) return false;
  match->face = best->family;
  match->file = best->file;
  match->faceIndex = best->faceIndex;
  return true;
}

uint8_t* CCA_TableFontCatalog::ReadFontFile(const CA_FontMatch& match, int* size) {
  ++m_reads;
  auto file = m_files.find(match.file);
  // An empty file counts as unreadable; *size is left untouched whenever null is returned.
  if (file == m_files.end() || file->second.empty()) return nullptr;
  auto* block = static_cast<uint8_t*>(CA_Alloc(file->second.size()));
  if (!block) return nullptr;
  std::memcpy(block, file->second.data(), file->second.size());
  *size = static_cast<int>(file->second.size());
  return block;
}
