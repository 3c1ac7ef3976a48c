// The library's own PIN dialogs, shown when no PIN pad answers.
#pragma once

#include <string>

namespace tdla32 {

// The result the dialog gives when the user cancels it.
constexpr int kDialogCancelled = static_cast<int>(0x8010006EU);
// The most characters the caller's copy of a dialog PIN holds.
constexpr int kDialogPinLength = 19;

// Shows the dialog of `promptType` (1 enter, 2 old, 3 new, 4 confirm PIN)
// and waits for it. 0 with the typed text in `pin`; kDialogCancelled; -1
// when the dialog cannot be shown; the prompt type itself, with no text,
// for a type outside 1..4. One dialog at a time in the process.
int ShowPinDialog(int promptType, std::string* pin);

}  // namespace tdla32
