// Answers to reset and NDEF memories of any content through the ATR walk
// and the NDEF walk.
#include "contact_cards.h"
#include "ndef.h"

#include <cstdint>
#include <cstddef>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tdla32::PlanForAtr(data, size);
  tdla32::NdefText(data, size);
  return 0;
}
