// Reply reports of any content reassembled by the APDU and record reads:
// the input is cut into 33-byte reports that the terminal answers with.
#include "exports.h"
#include <tdla32_sim/terminal.h>

#include <w32/hid_virtual.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto terminal = std::make_shared<tdla32sim::Terminal>();
  static int plugged = w32::hid::PlugVirtualDevice(terminal);
  static int handle = ICC_Reader_Open("USB1");
  (void)plugged;
  setenv("W32_HID_TIMEOUT_MS", "1", 1);
  std::vector<tdla32sim::Report> replies;
  for (size_t at = 0; at + 33 <= size; at += 33) {
    tdla32sim::Report r;
    std::copy(data + at, data + at + 33, r.begin());
    replies.push_back(r);
  }
  std::vector<unsigned char> out(70000);
  unsigned char apdu[] = {0x00, 0xA4};
  terminal->Edit([&](tdla32sim::Script& s) { s.nextReplies = replies; });
  PICC_Reader_Application(handle, 2, apdu, out.data());
  terminal->Edit([&](tdla32sim::Script& s) { s.nextReplies = replies; });
  PICC_Reader_ID_Read(handle, out.data());
  terminal->Edit([&](tdla32sim::Script& s) { s.nextReplies = replies; });
  PICC_Reader_ID_ReadUID(handle, out.data());
  return 0;
}
