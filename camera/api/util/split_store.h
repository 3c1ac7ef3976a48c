// The pieces a CStringAndFilePro keeps from its last splits, one list per
// character width.
#pragma once

#include "StringAndFilePro.h"

#include <string>
#include <vector>

struct CStringAndFilePro::SplitStore {
  std::vector<std::wstring> wide;
  std::vector<std::string> narrow;
};
