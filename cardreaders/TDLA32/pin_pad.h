// What the prompted PIN entries share with the plain one.
#pragma once

#include <string>

namespace tdla32 {

// Starts a plain PIN entry (0x6C) and waits for its keys, as digits.
// `vSeries` reads the key count of a V-series pad (one byte) and lets a
// 0x22 poll wait on. 0, -1 aborted or -2 time-out (the entry cancelled).
int RunPinEntry(int handle, int timeoutSeconds, int mode, bool vSeries, std::string* digits);

}  // namespace tdla32
