// The PIN pad settings in "Wel32.ini" beside the library: [PinPad]
// PinBlockKey (16 hexadecimal digits) and AccountNumber (30 decimal
// digits). Neither is ever logged.
#pragma once

#include <string>

namespace wel32 {

struct PinSettings {
  std::string pinBlockKey;    // empty when not set
  std::string accountNumber;  // empty when not set
  ~PinSettings();             // wipes both
};

PinSettings ReadPinSettings();

}  // namespace wel32
