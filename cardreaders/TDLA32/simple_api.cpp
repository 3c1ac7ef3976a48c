// The simplified single-reader API: it opens "USB1" itself or works on the
// last opened handle, and traces its APDUs to "./debug.qx".
#include "contact_cards.h"
#include "exports.h"
#include "readers.h"
#include "stripe.h"
#include "support.h"

#include <cstring>
#include <string>
#include <vector>

using namespace tdla32;

namespace {

constexpr const char* kTraceFile = "./debug.qx";
// The trace's labels are GBK text: "发送：" and "上电".
constexpr const char* kSendLabel = "\xB7\xA2\xCB\xCD\xA3\xBA";
constexpr const char* kPowerOnLabel = "\xC9\xCF\xB5\xE7";
constexpr size_t kApduBuffer = 300;
constexpr size_t kResponseBuffer = 300;
constexpr int kNoResponse = -4;

// The handle the previous ICCPowerOn or ResetCard opened: the next one
// closes it while it is still open, so repeated calls keep one handle.
int g_ownHandle = 0;

std::string Hex(const unsigned char* bytes, size_t count) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(2 * count);
  for (size_t i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// An APDU's hex text for the trace. VERIFY, CHANGE REFERENCE DATA and
// RESET RETRY COUNTER carry a PIN in their data field: it is masked.
std::string TraceText(const unsigned char* apdu, size_t length) {
  if (length <= 5) return Hex(apdu, length);
  const uint8_t ins = apdu[1];
  if (ins != 0x20 && ins != 0x24 && ins != 0x2C) return Hex(apdu, length);
  size_t lc = std::min<size_t>(apdu[4], length - 5);
  std::string text = Hex(apdu, 5);
  for (size_t i = 0; i < lc; ++i) text += "**";
  return text + Hex(apdu + 5 + lc, length - 5 - lc);
}

void Trace(const std::string& text) { WriteDebugLog(text.c_str(), kTraceFile); }

int OpenOwnReader() {
  if (g_ownHandle > 0 && HandleIsValid(g_ownHandle)) CloseReader(g_ownHandle);
  int handle = OpenReader("USB1");
  SetLastOpenedHandle(handle);
  g_ownHandle = handle > 0 ? handle : 0;
  return handle;
}

}  // namespace

TDLA32_API int SetPowerOffDelay(int delay, int, int) {
  if (delay < 1 || delay > 255) return 1;
  SetPendingPowerOffDelay(static_cast<uint8_t>(delay));
  return 0;
}

TDLA32_API int ICCPowerOn(int) { return OpenOwnReader() > 0 ? 0 : kCannotOpen; }

TDLA32_API int ICCPowerOff() { return ICC_Reader_PowerOff(LastOpenedHandle(), 0x01); }

TDLA32_API int ResetCard(unsigned char* atr, int* atrLength) {
  Trace(kPowerOnLabel);
  int handle = OpenOwnReader();
  if (handle <= 0) return kCannotOpen;
  unsigned char local[64] = {0};
  int n = ICC_Reader_PowerOn(handle, 0x01, local);
  if (n < 0) return -2;
  if (atr) memcpy(atr, local, static_cast<size_t>(n));
  if (atrLength) *atrLength = n;
  Trace(Hex(local, static_cast<size_t>(n)));
  return 0;
}

TDLA32_API int Transmit(const unsigned char* apdu, int apduLength, unsigned char* response, int* responseLength) {
  if (!apdu || apduLength < 0 || static_cast<size_t>(apduLength) > kApduBuffer) return kNoResponse;
  std::vector<unsigned char> command(apdu, apdu + apduLength);
  Trace(kSendLabel);
  Trace(TraceText(command.data(), command.size()));
  const int handle = LastOpenedHandle();
  unsigned char answer[kResponseBuffer];
  int n = ExchangeApdu(handle, 0x01, apduLength, command.data(), answer, sizeof(answer));
  if (n == 2 && answer[0] == 0x61) {
    const unsigned char getResponse[5] = {0x00, 0xC0, 0x00, 0x00, answer[1]};
    n = ExchangeApdu(handle, 0x01, 5, getResponse, answer, sizeof(answer));
  }
  if (n == 2 && answer[0] == 0x6C && apduLength >= 5) {
    command[4] = answer[1];
    n = ExchangeApdu(handle, 0x01, apduLength, command.data(), answer, sizeof(answer));
  }
  if (n < 2) return kNoResponse;  // also a response too long for the buffer
  if (response) memcpy(response, answer, static_cast<size_t>(n));
  if (responseLength) *responseLength = n;
  Trace(Hex(answer, static_cast<size_t>(n)));
  return 0;
}

TDLA32_API int Get_Password(int, int) { return 0; }

TDLA32_API int Get_CardNO2_MagCard(int timeoutSeconds, int, int, char* track2, int* track2Length, char* track3,
                                   int* track3Length) {
  const int handle = OpenReader("USB1");
  if (handle <= 0) return -1;
  ICC_Reader_SetDeviceReadMode(handle, 0);
  std::vector<uint8_t> reply;
  StripeTracks tracks;
  if (ReadStripe(handle, timeoutSeconds, 0, &reply) != 0 || !SplitStripe(reply, &tracks)) {
    CloseReader(handle);
    return -1;
  }
  if (track2Length) *track2Length = tracks.track2Length;
  if (tracks.track2Length > 0) {
    if (track2) memcpy(track2, tracks.track2.data(), tracks.track2.size());
    if (track3Length) *track3Length = tracks.track3Length;
    if (track3 && !tracks.track3.empty()) memcpy(track3, tracks.track3.data(), tracks.track3.size());
  }
  ICC_Reader_SetDeviceReadMode(handle, 1);
  CloseReader(handle);
  return 0;
}

TDLA32_API int ICC_Reader_DispInfo(const char* text) {
  const int handle = LastOpenedHandle();
  ICC_CtlLight(handle);
  ICC_DispInfo(handle, 1, 0, text);
  return 0;
}
