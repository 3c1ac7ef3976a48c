// Case mapping and character classes for the library's own text types.
// Byte text (GBK or UTF-8, as the caller decides) folds only ASCII letters:
// lead and trail bytes of multi-byte characters are never touched, so UTF-8
// stays valid. UTF-16 units fold by the simple one-to-one mapping of the
// common scripts (Latin, Greek, Cyrillic, Armenian, full-width Latin).
// None of it depends on the process's locale.
#pragma once

char CA_AsciiToLower(char c);
char CA_AsciiToUpper(char c);
bool CA_AsciiIsSpace(char c);

char16_t CA_UnicodeToLower(char16_t c);
bool CA_UnicodeIsSpace(char16_t c);
