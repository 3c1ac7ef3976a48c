// Answers to reset, NDEF memories and stripe replies of any content
// through the ATR walk, the NDEF walk and the track split.
#include "contact_cards.h"
#include "ndef.h"
#include "stripe.h"

#include <cstdint>
#include <cstddef>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tdla32::PlanForAtr(data, size);
  tdla32::NdefText(data, size);
  tdla32::StripeTracks tracks;
  tdla32::SplitStripe(std::vector<uint8_t>(data, data + size), &tracks);
  return 0;
}
