// CRandomEx and the library's two plain random exports.
#include "RandomEx.h"

#include "api/util/random_maker.h"

namespace {
// One maker serves the exports below. It is built on the first call, and C++ runs that
// initialization once even if several threads arrive together. It keeps nothing but its clock
// pointer, so no call affects a later one.
const mvcam::RandomMaker& Maker() {
  static const mvcam::RandomMaker maker;
  return maker;
}
}  // namespace

int nRandomEx = 0;

int fnRandomEx() { return 42; }

CRandomEx::CRandomEx() = default;

CRandomEx& CRandomEx::operator=(const CRandomEx&) { return *this; }

// Returns 0 on success and 1 for a refused range, in which case `result` keeps its old value.
int CRandomEx::MakeRandomIntNumber(int minimum, int maximum, int& result, int seed) {
  return Maker().MakeInt(minimum, maximum, result, seed);
}

int CRandomEx::MakeRandomDoubleNumber(int decimalDigits, double& result, double minimum, double maximum, int seed) {
  return Maker().MakeDouble(decimalDigits, result, minimum, maximum, seed);
}

int CRandomEx::MakeRandomChar(RANDOM_STRING_TYPE sets, char& result, int seed) {
  return Maker().MakeChar(sets, result, seed);
}

// `output` needs room for `count` characters; no terminator is written.
int CRandomEx::MakeRandomString(int count, RANDOM_STRING_TYPE sets, wchar_t* output, bool repeat) {
  return Maker().MakeString(count, sets, output, repeat);
}

int CRandomEx::MakeRandomString(int count, RANDOM_STRING_TYPE sets, char* output, bool repeat) {
  return Maker().MakeString(count, sets, output, repeat);
}
