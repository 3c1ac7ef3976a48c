// The modules beside the card reader: the resident ID card module.
#include <wel32_sim/terminal.h>

namespace wel32sim {

namespace {
constexpr uint8_t kOk = 0x00, kNoCard = 0x86, kUnknown = 0x7F;
}  // namespace

uint8_t Terminal::HandleModules(uint8_t command, const Bytes& d, Bytes* r) {
  (void)d;
  State& s = state_;
  switch (command) {
    case 0x53:
      Log("id find");
      return s.idCardPresent ? kOk : kNoCard;
    case 0x01:
      Log("id read");
      if (!s.idCardPresent) return kNoCard;
      *r = s.idBody.empty() ? idmodule::AnswerBody(s.idCard) : s.idBody;
      return kOk;
    default:
      return kUnknown;
  }
}

}  // namespace wel32sim
