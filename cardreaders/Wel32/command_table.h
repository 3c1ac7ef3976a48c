// The command table: every command export is a row of it (command byte
// and result rule) run over its data by one of the helpers below; the
// exports in *_exports.cpp only lay out their data and their outputs.
#pragma once

#include "command.h"

#include <algorithm>
#include <cstring>

namespace wel32 {

// "-1": 0 on success and -1 on any failure; "as is": DC_command's result.
enum class Rule { kMinusOne, kAsIs };

struct Row {
  uint8_t command;
  Rule rule;
};

namespace rows {
// Contactless type A, sectors and values.
constexpr Row kRequest{0x42, Rule::kMinusOne}, kAnticoll{0x43, Rule::kMinusOne}, kSelect{0x44, Rule::kMinusOne},
    kLoadKey{0x45, Rule::kMinusOne}, kAuthentication{0x46, Rule::kMinusOne}, kHalt{0x47, Rule::kMinusOne},
    kRead{0x48, Rule::kMinusOne}, kWrite{0x49, Rule::kMinusOne}, kInitVal{0x4A, Rule::kMinusOne},
    kIncrement{0x4B, Rule::kMinusOne}, kDecrement{0x4C, Rule::kMinusOne}, kReadVal{0x4D, Rule::kMinusOne},
    kValueBackup{0x4E, Rule::kMinusOne}, kAuthenticationPass{0x4F, Rule::kMinusOne},
    kReset{0x40, Rule::kMinusOne}, kConfigCard{0x41, Rule::kMinusOne}, kAntennaOff{0x5A, Rule::kMinusOne},
    kAntennaOn{0x5B, Rule::kMinusOne}, kCardExist{0x55, Rule::kAsIs}, kCardStatus{0x55, Rule::kMinusOne},
    kMultiUid{0x56, Rule::kMinusOne}, kUidAts{0x57, Rule::kMinusOne}, kRfSim{0x58, Rule::kMinusOne},
    kSetPcdRate{0x5E, Rule::kMinusOne}, kGetPiccRate{0x5F, Rule::kMinusOne};
// Processor cards.
constexpr Row kCardPro{0x50, Rule::kAsIs}, kProReset{0x51, Rule::kMinusOne}, kProCommandSource{0x52, Rule::kMinusOne},
    kProCommandLink{0x54, Rule::kMinusOne};
// Contact slots.
constexpr Row kSetCpu{0x30, Rule::kMinusOne}, kCpuReset{0x31, Rule::kAsIs}, kCpuApdu{0x32, Rule::kMinusOne},
    kDownCpu{0x34, Rule::kMinusOne}, kSlotStatus{0x35, Rule::kMinusOne};
// Memory cards.
constexpr Row kInit4428{0x90, Rule::kAsIs}, kDown4428{0x92, Rule::kMinusOne}, kRead4428{0x93, Rule::kMinusOne},
    kWrite4428{0x94, Rule::kMinusOne}, kCount4428{0x95, Rule::kMinusOne}, kChangePass4428{0x96, Rule::kMinusOne},
    kCheckPass4428{0x97, Rule::kMinusOne}, kInit4442{0xA0, Rule::kAsIs}, kDown4442{0xA2, Rule::kMinusOne},
    kRead4442{0xA3, Rule::kMinusOne}, kWrite4442{0xA4, Rule::kMinusOne}, kReadProtection{0xA5, Rule::kMinusOne},
    kWriteProtection{0xA6, Rule::kMinusOne}, kReadPass4442{0xA7, Rule::kMinusOne},
    kChangePass4442{0xA8, Rule::kMinusOne}, kCheckPass4442{0xA9, Rule::kMinusOne}, kInit24{0x80, Rule::kAsIs},
    kCheck24{0x81, Rule::kMinusOne}, kDown24{0x82, Rule::kMinusOne}, kRead24{0x83, Rule::kMinusOne},
    kWrite24{0x84, Rule::kMinusOne}, kRead64{0x85, Rule::kMinusOne}, kWrite64{0x86, Rule::kMinusOne};
// Stripe and terminal services.
constexpr Row kMagReadAll{0x36, Rule::kMinusOne}, kMagStart{0x37, Rule::kAsIs}, kMagEnd{0x38, Rule::kAsIs},
    kMagGet{0x39, Rule::kAsIs}, kEepromRead{0x29, Rule::kMinusOne}, kEepromWrite{0x2A, Rule::kMinusOne},
    kFlashRead{0x2B, Rule::kMinusOne}, kFlashWrite{0x2C, Rule::kMinusOne}, kVersion{0x60, Rule::kMinusOne},
    kBeep{0x21, Rule::kMinusOne}, kLed{0x11, Rule::kMinusOne}, kBaudRate{0x10, Rule::kMinusOne},
    kSetClock{0x24, Rule::kMinusOne}, kGetClock{0x25, Rule::kMinusOne};
}  // namespace rows

inline int Apply(Rule rule, int result) { return rule == Rule::kAsIs || result == 0 ? result : -1; }

// Runs a row; the reply stays in *reply for the caller to lay out.
inline int Run(const Row& row, int handle, const Data& data, Reply* reply) {
  *reply = Send(handle, row.command, data);
  return Apply(row.rule, reply->result);
}

// Runs a row whose reply is not used.
inline int Run(const Row& row, int handle, const Data& data = {}) {
  Reply r;
  return Run(row, handle, data, &r);
}

// Runs a row and copies the reply (at most `capacity` bytes) to `out` when
// it succeeded; *length gets the count copied.
inline int RunInto(const Row& row, int handle, const Data& data, uint8_t* out, size_t* length = nullptr,
                   size_t capacity = kMaxReplyData) {
  Reply r;
  int result = Run(row, handle, data, &r);
  if (r.ok()) {
    size_t n = std::min(capacity, r.bytes.size());
    if (out && n) std::memcpy(out, r.bytes.data(), n);
    if (length) *length = n;
  }
  return result;
}

}  // namespace wel32
