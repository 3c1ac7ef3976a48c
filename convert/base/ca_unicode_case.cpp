/*
 * Folds and classifies one character at a time by range tests and fixed offsets, with no tables
 * and no state. CA_UnicodeToLower tries the scripts in order of code and returns at the first
 * match; a unit that matches nothing comes back unchanged. One unit in gives one unit out, so
 * folding keeps a text's length.
 */
#include "base/ca_unicode_case.h"

// Bytes from 0x80 up fail the range test whether char is signed or not, so they pass through.
char CA_AsciiToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char CA_AsciiToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool CA_AsciiIsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

namespace {

// Upper/lower pairs that sit side by side: the capital at the even (or odd)
// code, the small letter one above it.
bool InPairRange(char16_t c, char16_t first, char16_t last) {
  // The parity is counted from first, so first must itself be a capital: from 0x139, 0x13B counts
  // as a capital and 0x13C does not.
  return c >= first && c <= last && ((c - first) % 2) == 0;
}

}  // namespace

char16_t CA_UnicodeToLower(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  auto plus = [c](int d) { return static_cast<char16_t>(c + d); };
  // Latin-1 Supplement.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return plus(32);
  // Latin Extended-A.
  if (InPairRange(c, 0x100, 0x136) || InPairRange(c, 0x139, 0x147) ||
      InPairRange(c, 0x14A, 0x176) || InPairRange(c, 0x179, 0x17D))
    return plus(1);
  // This capital's small letter lies back in Latin-1; adding 1 would give 0x179, another capital.
  if (c == 0x178) return 0xFF;
  // Latin Extended-B (the regular runs).
  if (InPairRange(c, 0x1CD, 0x1DB) || InPairRange(c, 0x1DE, 0x1EE) ||
      InPairRange(c, 0x1F8, 0x21E) || InPairRange(c, 0x222, 0x232) ||
      InPairRange(c, 0x246, 0x24E))
    return plus(1);
  // Greek.
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return plus(37);
  if (c == 0x38C) return 0x3CC;
  // The small letters are 0x3CD and 0x3CE, further off than those of the neighbours above.
  if (c == 0x38E || c == 0x38F) return plus(63);
  if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB)) return plus(32);
  if (InPairRange(c, 0x3D8, 0x3EE)) return plus(1);
  // Cyrillic.
  if (c >= 0x400 && c <= 0x40F) return plus(80);
  if (c >= 0x410 && c <= 0x42F) return plus(32);
  if (InPairRange(c, 0x460, 0x480) || InPairRange(c, 0x48A, 0x4BE) ||
      InPairRange(c, 0x4D0, 0x52E))
    return plus(1);
  // Capitals sit at odd codes here (0x4C1 gives 0x4C2), because 0x4C0 has its small letter at the
  // far end, 0x4CF.
  if (c >= 0x4C1 && c <= 0x4CD && ((c - 0x4C1) % 2) == 0) return plus(1);
  if (c == 0x4C0) return 0x4CF;
  // Armenian.
  if (c >= 0x531 && c <= 0x556) return plus(48);
  // Latin Extended Additional.
  if (InPairRange(c, 0x1E00, 0x1E94) || InPairRange(c, 0x1EA0, 0x1EFE)) return plus(1);
  // Roman numerals, circled letters, full-width Latin.
  if (c >= 0x2160 && c <= 0x216F) return plus(16);
  if (c >= 0x24B6 && c <= 0x24CF) return plus(26);
  if (c >= 0xFF21 && c <= 0xFF3A) return plus(32);
  return c;
}

bool CA_UnicodeIsSpace(char16_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      // The zero-width space, 0x200B, lies just outside this run and does not count.
      return c >= 0x2000 && c <= 0x200A;
  }
}
