// PIN entry with a spoken prompt: the keypad type decides the voice code,
// its flag and the entry mode; a pad that does not take the prompt leaves
// the PIN to the library's own dialog.
#include "exports.h"
#include "pacer.h"
#include "pin_dialog.h"
#include "pin_pad.h"
#include "readers.h"
#include "transport.h"

#include <cstring>
#include <string>

using namespace tdla32;

namespace {

constexpr int kPadFailed = -39;
constexpr int kPadTimedOut = -32;
constexpr uint32_t kPromptPauseMs = 1000;

// The keypad type fields of the 0x10 reply, each copied from its fixed
// place and ended at its first NUL.
struct KeypadType {
  std::string field1, field2, field3, field4;
};

std::string Field(const Report& r, size_t first, size_t last) {
  std::string text(reinterpret_cast<const char*>(r.data() + first), last - first + 1);
  return text.substr(0, text.find('\0'));
}

bool QueryKeypad(int handle, KeypadType* type) {
  if (!HandleIsValid(handle)) return false;
  Report r;
  if (!RunFirstReport(AsHandle(handle), 0x10, nullptr, 0, &r) || r[3] != 0) return false;
  *type = {Field(r, 5, 8), Field(r, 9, 12), Field(r, 13, 17), Field(r, 18, 25)};
  return true;
}

uint8_t PromptVoice(int promptType) {
  static const uint8_t codes[] = {0x04, 0x0B, 0x0D, 0x0C};
  return promptType >= 1 && promptType <= 4 ? codes[promptType - 1] : 0x00;
}

uint8_t GetPassVoice(int promptType) {
  static const uint8_t codes[] = {0x04, 0x0D, 0x0C, 0x0E};
  return promptType >= 1 && promptType <= 4 ? codes[promptType - 1] : 0x00;
}

bool Voice(int handle, uint8_t code, uint8_t flag) { return ICC_DispSound(handle, code, flag) == 0; }

int Deliver(const std::string& pin, int* length, char* out) {
  if (length) *length = static_cast<int>(pin.size());
  if (out) std::memcpy(out, pin.c_str(), pin.size() + 1);
  return 0;
}

// Waits out the spoken prompt, then takes the PIN from the pad.
int PadEntry(int handle, int timeoutSeconds, int mode, bool vSeries, int* length, char* pin) {
  CurrentPacer().Pause(kPromptPauseMs);
  std::string digits;
  int rc = RunPinEntry(handle, timeoutSeconds, mode, vSeries, &digits);
  if (rc == -2) return kPadTimedOut;
  if (rc != 0) return kPadFailed;
  return Deliver(digits, length, pin);
}

int DialogEntry(int promptType, int* length, char* pin) {
  std::string text;
  int rc = ShowPinDialog(promptType, &text);
  if (rc != 0) return rc;
  rc = Deliver(text, length, pin);
  std::fill(text.begin(), text.end(), '\0');
  return rc;
}

// A pad other than the V series: the prompt, then a plain entry, or the
// dialog when the pad does not take the prompt.
int PromptedEntry(int handle, int timeoutSeconds, int promptType, bool namedPad, int* length, char* pin) {
  if (!Voice(handle, PromptVoice(promptType), namedPad ? 0 : 1)) return DialogEntry(promptType, length, pin);
  return PadEntry(handle, timeoutSeconds, namedPad ? 0 : 1, false, length, pin);
}

}  // namespace

TDLA32_API int ICC_GetInputPassEx(int handle, int timeoutSeconds, int* length, char* pin, int, int promptType) {
  KeypadType type;
  if (!QueryKeypad(handle, &type)) return DialogEntry(promptType, length, pin);
  if (!type.field1.empty() && type.field1[0] == 'V') {
    if (type.field3 == "V2.04" && type.field1 == "V1.2") {
      if (!Voice(handle, PromptVoice(promptType), 1)) return kPadFailed;
      return PadEntry(handle, timeoutSeconds, 1, false, length, pin);
    }
    if (!Voice(handle, 0x04, type.field1 == "V4.0" ? 0 : 1)) return kPadFailed;
    return PadEntry(handle, timeoutSeconds, 1, true, length, pin);
  }
  const bool namedPad = type.field3 == "089</" || type.field3 == "099</" || type.field3 == "198</";
  return PromptedEntry(handle, timeoutSeconds, promptType, namedPad, length, pin);
}

TDLA32_API int ICC_Reader_GetPIN(int promptType, int* length, char* pin, int timeoutSeconds) {
  const int handle = LastOpenedHandle();
  if (!HandleIsValid(handle)) return DialogEntry(promptType, length, pin);
  return PromptedEntry(handle, timeoutSeconds, promptType, false, length, pin);
}

TDLA32_API int ICC_Reader_GetPass(int handle, int timeoutSeconds, const char* lcdText, int promptType, int* length,
                                  char* pin) {
  if (ICC_CtlLight(handle) != 0) return DialogEntry(promptType, length, pin);
  Voice(handle, GetPassVoice(promptType), 1);
  ICC_CtlLight(handle);
  ICC_DispInfo(handle, 1, 0, lcdText);
  return PadEntry(handle, timeoutSeconds, 1, false, length, pin);
}
