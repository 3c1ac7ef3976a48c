// The process state and the helpers the methods share.
#include "component.h"
#include "daily_log.h"
#include "serial_port_list.h"

#include <algorithm>
#include <cstring>

namespace travik {

ProcessState& State() {
  static ProcessState* state = new ProcessState();  // outlives every caller
  return *state;
}

// Overwrites the kept text while the string still knows its size; clear() first would leave the
// loop nothing to cover. The volatile pointer keeps the zero writes from being optimised away as
// dead stores. An empty key passes through without effect.
void WipeKeys() {
  std::string& key = State().privateKey;
  volatile char* p = key.data();
  for (size_t i = 0; i < key.size(); ++i) p[i] = 0;
  key.clear();
  key.shrink_to_fit();
}

namespace {

// Copies up to the first zero byte, the given size or 511 characters, whichever comes first, so
// the terminator always fits: a 600-character text is stored as 511 with dwSize 511.
void FillTrack(MagTrackEntry* entry, int number, const char* text, size_t size) {
  const size_t n = std::min(strnlen(text, size), sizeof(entry->data) - 1);
  entry->track = number;
  entry->status = 0;
  entry->dwSize = static_cast<int32_t>(n);
  std::memcpy(entry->data, text, n);
  entry->data[n] = '\0';
}

}  // namespace

void FillTracksByMask(MagTracks* tracks, const char* const texts[3], const size_t sizes[3]) {
  const int mask = tracks->mask;
  // A mask outside 1 to 7 leaves the records untouched.
  if (mask < 1 || mask > 7) return;
  if (mask & 1) FillTrack(&tracks->track[0], 0, texts[0], sizes[0]);
  if (mask & 2) FillTrack(&tracks->track[1], 1, texts[1], sizes[1]);
  // The tests use the local copy, so mask 7 fills all three entries although the record ends up
  // holding 4.
  if (mask & 4) {
    if (mask != 4) tracks->mask = 4;  // the caller finds 4 there afterwards
    FillTrack(&tracks->track[2], 2, texts[2], sizes[2]);
  }
}

void PutHexTrack(MagTrackEntry* entry, const unsigned char* bytes, int n) {
  static const char digits[] = "0123456789ABCDEF";
  // Two digits per byte plus the terminator must fit in 512 bytes, so at most 255 bytes are shown;
  // a negative count gives an empty text.
  n = std::max(0, std::min(n, static_cast<int>(sizeof(entry->data) - 1) / 2));
  entry->track = 0;
  entry->status = 0;
  entry->dwSize = 2 * n;
  for (int i = 0; i < n; ++i) {
    entry->data[2 * i] = digits[bytes[i] >> 4];
    entry->data[2 * i + 1] = digits[bytes[i] & 15];
  }
  entry->data[2 * n] = '\0';
}

std::vector<int> UsablePortNumbers() {
  std::vector<SSerInfo> list;
  try {
    EnumSerialPorts(list);
  } catch (const PortListError& e) {
    WriteDailyLog("%s", e.what());
    return {};
  }
  return PortNumbers(list, [](const std::string& name) { WriteDailyLog("COM is %s", name.c_str()); });
}

}  // namespace travik
