// Contact CPU cards: the slot table, power-on with speed negotiation, and
// APDU exchanges, as the memory cards and the simplified API use them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tdla32 {

// The slot code of 0x72, 0x73, 0x76, 0x77 and 0x7A for a slot number.
uint8_t SlotCode(int slot);
// The slot code and power-on parameter of 0x74 and 0x75.
struct PowerOnCode {
  uint8_t code;
  uint8_t parameter;
};
PowerOnCode PowerOnCodeOf(int slot);

// A power-off delay (1..255) for the next single-report APDU; 0 clears it.
void SetPendingPowerOffDelay(uint8_t delay);
uint8_t PendingPowerOffDelay();

// An APDU to the card in `slot`: the response length, -20 refused, -12 no
// report exchange or a reply that claims more than its report holds, -14
// bad arguments, kResponseTooLong when the response
// does not fit `capacity` (nothing is delivered then).
constexpr int kResponseTooLong = -1000;
int ExchangeApdu(int handle, int slot, int length, const unsigned char* apdu, unsigned char* response,
                 size_t capacity);

// Where the PPS and clock steps of a cold power-on stand for an ATR.
struct AtrPlan {
  bool negotiate = false;   // a PPS request goes to the card
  bool clock = false;       // the clock command follows
  bool checkAnswer = false;  // the PPS answer is examined
  uint8_t pps1 = 0;
};
AtrPlan PlanForAtr(const uint8_t* atr, size_t length);

}  // namespace tdla32
