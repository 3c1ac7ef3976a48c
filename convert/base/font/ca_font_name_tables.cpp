/*
 * Maps a requested font name to the name of an installed one. Build fills m_families from the
 * catalog under lower-case keys, with a second key where stripping separators shortens the name,
 * so it has to run before Resolve can find anything. Resolve tries ever shorter forms of the
 * request, passing each to Lookup, which goes from the cache to exact keys, aliases and finally
 * similarity. The outcome is cached under the full lower-case request.
 */
#include "base/font/ca_font_name_tables.h"

#include <algorithm>
#include <set>

#include "base/ca_unicode_case.h"
#include "base/font/ca_font_alias_table.h"
#include "base/font/ica_font_catalog.h"

namespace {

bool IsIgnored(char c) { return c == ' ' || c == '-' || c == '_' || c == '.' || c == ','; }

// Names that differ only in case count as one set entry, and the spelling inserted first is kept.
struct LessNoCase {
  bool operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<unsigned char>(CA_AsciiToLower(x)) < static_cast<unsigned char>(CA_AsciiToLower(y));
    });
  }
};

bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (CA_AsciiToLower(*a) != CA_AsciiToLower(*b)) return false;
  // The loop also ends when just one string runs out; the terminators then differ, so a mere
  // prefix is not equal.
  return *a == *b;
}

// Every occurrence of part removed.
CCA_String RemoveAll(CCA_String text, const char* part) {
  text.Replace(part, "");
  return text;
}

// part removed when it occurs exactly once.
CCA_String RemoveIfOnce(const CCA_String& text, const char* part) {
  const int first = text.Find(part);
  if (first < 0) return text;
  const std::string s(text.GetCStr());
  // The second search starts one byte after the first hit, so overlapping repeats count too. With
  // one "ps" and one "mt", "timesnewromanpsmt" comes down to "timesnewroman".
  if (s.find(part, static_cast<size_t>(first) + 1) != std::string::npos) return text;
  return RemoveAll(text, part);
}

// UTF-8 text as code points (invalid bytes count one each).
std::u32string CodePoints(const char* text) {
  std::u32string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    unsigned c = *p;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
    int i = 1;
    // The terminating zero is no continuation byte, so a sequence cut off by the end of the text
    // stops here and is never read past.
    for (; i <= extra && (p[i] & 0xC0) == 0x80; ++i) cp = (cp << 6) | (p[i] & 0x3F);
    if (i <= extra) {  // broken sequence: take the lead byte alone
      cp = c;
      i = 1;
    }
    out.push_back(cp);
    p += i;
  }
  return out;
}

}  // namespace

CCA_String CCA_FontNameTables::Lower(const CCA_String& text) {
  CCA_String lower = text;
  lower.MakeLower();
  return lower;
}

CCA_String CCA_FontNameTables::Strip(const CCA_String& text) {
  std::string out;
  for (const char* p = text.GetCStr(); *p; ++p)
    if (!IsIgnored(*p)) out.push_back(*p);
  return CCA_String(out.c_str());
}

void CCA_FontNameTables::Build(ICA_FontCatalog* catalog) {
  if (!catalog) return;
  std::set<std::string, LessNoCase> names;
  for (const std::string& family : catalog->ListFamilies()) names.insert(family);
  // Collected apart from the set, because names inserted during the loop could be visited in turn
  // and asked for styles of their own.
  std::vector<std::string> styled;
  for (const std::string& family : names)
    for (const std::string& style : catalog->ListStyles(family))
      if (EqualNoCase(style.c_str(), "bold") || EqualNoCase(style.c_str(), "italic") ||
          EqualNoCase(style.c_str(), "bold italic"))
        styled.push_back(family + " " + style);
  names.insert(styled.begin(), styled.end());
  for (const std::string& name : names) AddName(CCA_String(name.c_str()));
}

// "Noto Sans" is stored under "noto sans" and "notosans", both giving the original spelling.
void CCA_FontNameTables::AddName(const CCA_String& name) {
  const CCA_String key = Lower(name);
  m_families.Set(key, name);
  const CCA_String stripped = Strip(key);
  if (stripped.GetLength() < key.GetLength()) m_families.Set(stripped, name);
}

// Edit distance over code points, scaled by the longer length: "arial" and "ariel" differ by one
// edit in five, giving 0.8. An empty side gives 0.
double CCA_FontNameTables::Similarity(const char* a, const char* b) {
  const std::u32string s = CodePoints(a), t = CodePoints(b);
  if (s.empty() || t.empty()) return 0.0;
  std::vector<size_t> row(t.size() + 1);
  for (size_t j = 0; j <= t.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= s.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= t.size(); ++j) {
      // A single row serves the whole table: row[j] still holds the previous row's value here, and
      // diagonal keeps the one to its left, which has already been overwritten.
      const size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (s[i - 1] == t[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return 1.0 - static_cast<double>(row[t.size()]) / static_cast<double>(std::max(s.size(), t.size()));
}

bool CCA_FontNameTables::LookupFamily(const char* key, CCA_String* installed) const {
  return m_families.Lookup(key, *installed);
}

bool CCA_FontNameTables::Lookup(const CCA_String& key, CCA_String* installed) {
  CCA_String cached;
  // An empty cached name records a failed request and is treated as a miss, so the full search
  // runs again.
  if (m_cache.Lookup(key, cached) && !cached.IsEmpty()) {
    *installed = cached;
    return true;
  }
  if (LookupFamily(key, installed)) return true;
  const CA_FontAlias* rows = CA_FontAliasRows();
  for (int i = 0, n = CA_FontAliasCount(); i < n; ++i) {
    if (!EqualNoCase(rows[i].requested, key.GetCStr())) continue;
    for (const char* substitute : rows[i].substitutes)
      if (*substitute && LookupFamily(Lower(CCA_String(substitute)), installed)) return true;
    // Only the first row for a name is used; if none of its substitutes is installed, the
    // similarity search follows.
    break;
  }
  double best = 0.0;
  bool found = false;
  CA_POSITION pos = m_families.GetFirstPosition();
  while (pos) {
    CCA_String entryKey, name;
    m_families.GetNextPair(pos, entryKey, name);
    const double similarity = Similarity(key, entryKey);
    // The strict comparison lets the entry met first win a tie.
    if (similarity >= kSimilarityThreshold && similarity > best) {
      best = similarity;
      *installed = name;
      found = true;
    }
  }
  return found;
}

// "Arial-BoldMT" is tried as "arial-boldmt", "arialboldmt", "arialbold" and then "arial", stopping
// at the first success. Each form gets the similarity search too, so a near match for a longer
// form wins over an exact match for a shorter one.
bool CCA_FontNameTables::Resolve(const CCA_String& requested, CCA_String* installed) {
  const CCA_String key = Lower(requested);
  CCA_String found;
  bool ok = Lookup(key, &found);
  const CCA_String k2 = Strip(key);
  if (!ok && k2.GetLength() < key.GetLength()) ok = Lookup(k2, &found);
  const CCA_String k3 = RemoveIfOnce(RemoveIfOnce(k2, "ps"), "mt");
  if (!ok && k3.GetLength() < k2.GetLength()) ok = Lookup(k3, &found);
  bool slantTried = false, boldTried = false;
  if (!ok) {
    if (k3.Find("oblique") >= 0) {
      slantTried = true;
      ok = Lookup(RemoveAll(k3, "oblique"), &found);
    } else if (k3.Find("italic") >= 0) {
      slantTried = true;
      ok = Lookup(RemoveAll(k3, "italic"), &found);
    }
  }
  if (!ok && k3.Find("bold") >= 0) {
    boldTried = true;
    ok = Lookup(RemoveAll(k3, "bold"), &found);
  }
  // Needed when the name carries both styles, since the attempts above each removed just one of
  // them from k3.
  if (!ok && slantTried && boldTried)
    ok = Lookup(RemoveAll(RemoveAll(RemoveAll(k3, "bold"), "italic"), "oblique"), &found);
  m_cache.Set(key, ok ? found : CCA_String());
  if (ok) *installed = found;
  return ok;
}
