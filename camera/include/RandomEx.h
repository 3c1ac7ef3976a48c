// CRandomEx: random integers, decimal numbers, characters and strings for
// names and test data (not for security).
#pragma once

#include <w32/types.h>

// The character sets a random character is taken from; combine the bits.
enum RANDOM_STRING_TYPE : int {
  RST_CAPITAL_LETTERS = 1,  // A to Z
  RST_SMALL_LETTERS = 2,    // a to z
  RST_DIGITS = 4,           // 0 to 9
  RST_SYMBOLS = 8,          // the printable symbols 33-47, 58-64, 91-96, 123-126
  RST_LETTERS_AND_DIGITS = 7,
};

class W32_EXPORT CRandomEx {
 public:
  CRandomEx();
  CRandomEx& operator=(const CRandomEx& other);

  // 0 done, 1 rejected (minimum above maximum, or a negative minimum).
  static int MakeRandomIntNumber(int minimum, int maximum, int& result, int seed);
  // 0 done, 1 rejected (maximum below minimum, more than 10 digits, maximum
  // above 2147483647, or a bound that does not fit once scaled).
  static int MakeRandomDoubleNumber(int decimalDigits, double& result, double minimum, double maximum,
                                    int seed);
  // 0 done, 1 no character set selected.
  static int MakeRandomChar(RANDOM_STRING_TYPE sets, char& result, int seed);
  // Writes `count` characters without a NUL; without repetition it stops
  // when the sets run out. 1 when no set is selected in repeat mode.
  static int MakeRandomString(int count, RANDOM_STRING_TYPE sets, wchar_t* output, bool repeat);
  static int MakeRandomString(int count, RANDOM_STRING_TYPE sets, char* output, bool repeat);
};

// Returns 42.
W32_EXPORT int fnRandomEx();
// 0; nothing in the library reads or writes it.
extern W32_EXPORT int nRandomEx;
