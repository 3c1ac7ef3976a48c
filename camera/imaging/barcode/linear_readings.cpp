#include "imaging/barcode/linear_readings.h"

#include <algorithm>
#include <cctype>

namespace mvcam {

namespace {

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The GS1 mod-10 check: weights 3 and 1 from the digit left of the check
// digit.
bool Mod10Passes(const std::string& digits) {
  if (!AllDigits(digits) || digits.size() < 2) return false;
  int sum = 0;
  int weight = 3;
  for (size_t i = digits.size() - 1; i-- > 0;) {
    sum += (digits[i] - '0') * weight;
    weight = weight == 3 ? 1 : 3;
  }
  return (10 - sum % 10) % 10 == digits.back() - '0';
}

// UPC-E carries the number system, six digits and the check digit of the
// UPC-A number it stands for.
std::string UpcEToUpcA(const std::string& e) {
  const std::string d = e.substr(1, 6);
  std::string body;
  switch (d[5]) {
    case '0':
    case '1':
    case '2': body = d.substr(0, 2) + d[5] + "0000" + d.substr(2, 3); break;
    case '3': body = d.substr(0, 3) + "00000" + d.substr(3, 2); break;
    case '4': body = d.substr(0, 4) + "00000" + d[4]; break;
    default: body = d.substr(0, 5) + "0000" + d[5]; break;
  }
  return e.substr(0, 1) + body + e.substr(7, 1);
}

bool Isbn10Passes(const std::string& text) {
  if (text.size() != 10 || !AllDigits(text.substr(0, 9))) return false;
  int sum = 0;
  for (int i = 0; i < 9; ++i) sum += (text[i] - '0') * (10 - i);
  const char last = text[9];
  const int check = last == 'X' || last == 'x' ? 10 : (std::isdigit(static_cast<unsigned char>(last)) ? last - '0' : -1);
  return check >= 0 && (sum + check) % 11 == 0;
}

bool IsLinear(const std::string& type) { return type != "QR-Code" && type != "PDF417"; }

bool Overlap(const SymbolReading& a, const SymbolReading& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool Better(const SymbolReading& a, const SymbolReading& b) {
  const bool aPasses = PassesCheckDigit(a.type, a.text), bPasses = PassesCheckDigit(b.type, b.text);
  if (aPasses != bPasses) return aPasses;
  return a.right - a.left > b.right - b.left;
}

}  // namespace

bool PassesCheckDigit(const std::string& type, const std::string& text) {
  if (type == "EAN-13" || type == "ISBN-13") return text.size() == 13 && Mod10Passes(text);
  if (type == "EAN-8") return text.size() == 8 && Mod10Passes(text);
  if (type == "UPC-A") return text.size() == 12 && Mod10Passes(text);
  if (type == "UPC-E") return text.size() == 8 && AllDigits(text) && Mod10Passes(UpcEToUpcA(text));
  if (type == "ISBN-10") return Isbn10Passes(text);
  return true;
}

void PutBestLinearReadingsFirst(std::vector<SymbolReading>& readings) {
  // Few readings per picture: move a better overlapping reading up in front
  // of the first worse one it overlaps, until none is left to move (with a
  // bound, as overlapping need not chain).
  const size_t rounds = readings.size() * readings.size();
  bool moved = true;
  for (size_t round = 0; moved && round < rounds; ++round) {
    moved = false;
    for (size_t i = 0; i < readings.size() && !moved; ++i) {
      if (!IsLinear(readings[i].type)) continue;
      for (size_t j = i + 1; j < readings.size(); ++j) {
        if (!IsLinear(readings[j].type) || !Overlap(readings[i], readings[j]) || !Better(readings[j], readings[i]))
          continue;
        std::rotate(readings.begin() + static_cast<long>(i), readings.begin() + static_cast<long>(j),
                    readings.begin() + static_cast<long>(j) + 1);
        moved = true;
        break;
      }
    }
  }
}

}  // namespace mvcam
