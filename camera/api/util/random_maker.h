// The random values behind CRandomEx, with the clock they read passed in.
//
// A draw with seed s seeds the C runtime's generator (state * 214013 +
// 2531011, bits 16-30 of the state) with s and draws r1, seeds it with the
// milliseconds of the local time and draws r2, seeds it with r1 + r2 and
// draws the result: equal seeds within one millisecond give equal values.
#pragma once

#include <cstdint>
#include <string>

namespace mvcam {

// Milliseconds (0-999) of the current local time.
int LocalMilliseconds();

class RandomMaker {
 public:
  using MillisecondClock = int (*)();
  explicit RandomMaker(MillisecondClock clock = &LocalMilliseconds) : clock_(clock) {}

  // One draw, 0 to 32767.
  int Draw(int seed) const;

  int MakeInt(int minimum, int maximum, int& result, int seed) const;
  int MakeDouble(int decimalDigits, double& result, double minimum, double maximum, int seed) const;
  int MakeChar(int sets, char& result, int seed) const;
  int MakeString(int count, int sets, char* output, bool repeat) const;
  int MakeString(int count, int sets, wchar_t* output, bool repeat) const;

  // The candidates of a set selection, in table order.
  static std::string Candidates(int sets);

 private:
  template <class Ch>
  int MakeStringOf(int count, int sets, Ch* output, bool repeat) const;
  // A character from `candidates` (no draw when there is only one).
  char Pick(const std::string& candidates, int seed) const;

  MillisecondClock clock_;
};

}  // namespace mvcam
