/*
 * Compares dotted versions without converting them to integers, so no field can overflow. Fields
 * splits and validates the text into digit strings without leading zeros, and the public functions
 * work on those lists.
 */
#include "version_compare.h"

#include <cctype>
#include <vector>

namespace update {
namespace {

std::string Trim(const std::string& text) {
  size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = text.find_last_not_of(" \t\r\n");
  return text.substr(b, e - b + 1);
}

// Each field as its digits without leading zeros, so any length compares.
bool Fields(const std::string& raw, std::vector<std::string>* fields) {
  std::string text = Trim(raw);
  if (text.empty()) return false;
  std::string field;
  bool sawDigit = false;
  // Runs one step past the end so that the last field is closed like the others. A field without
  // digits fails, as in "1..2" or "2.".
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      if (!sawDigit) return false;
      size_t nz = field.find_first_not_of('0');
      // "007" is stored as "7" and "0" as an empty string, the same value a missing field gets in
      // CompareVersions.
      fields->push_back(nz == std::string::npos ? "" : field.substr(nz));
      field.clear();
      sawDigit = false;
    } else if (std::isdigit(static_cast<unsigned char>(text[i]))) {
      field += text[i];
      sawDigit = true;
    } else {
      return false;
    }
  }
  return true;
}

int CompareField(const std::string& a, const std::string& b) {
  // Without leading zeros the longer string is the larger number, so "10" beats "9"; equal lengths
  // compare as text.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

bool ParseVersion(const std::string& text, std::string* normalized) {
  std::vector<std::string> fields;
  if (!Fields(text, &fields)) return false;
  if (normalized) {
    normalized->clear();
    for (size_t i = 0; i < fields.size(); ++i)
      *normalized += (i ? "." : "") + (fields[i].empty() ? std::string("0") : fields[i]);
  }
  return true;
}

int CompareVersions(const std::string& a, const std::string& b) {
  std::vector<std::string> fa, fb;
  Fields(a, &fa);
  Fields(b, &fb);
  size_t n = fa.size() > fb.size() ? fa.size() : fb.size();
  for (size_t i = 0; i < n; ++i) {
    // "3.3" and "3.3.0" are equal, as the missing third field and the zero are both empty here.
    int c = CompareField(i < fa.size() ? fa[i] : "", i < fb.size() ? fb[i] : "");
    if (c) return c;
  }
  return 0;
}

bool IsNewerVersion(const std::string& candidate, const std::string& installed) {
  if (!ParseVersion(candidate)) return false;
  // Against this base a candidate of "0" or "0.0" is not newer.
  std::string base = ParseVersion(installed) ? installed : "0";
  return CompareVersions(candidate, base) > 0;
}

}  // namespace update
