// The two events of the close request (in the machine's namespace),
// opened once the listener thread of a loaded component has made them.
#pragma once

#include <w32/sync.h>

namespace travik_test {

struct ListenerEvents {
  HANDLE request = nullptr;  // "test912event1"
  HANDLE answer = nullptr;   // "test912event2"

  // Waits up to a second for the listener to make them.
  static ListenerEvents Open() {
    ListenerEvents e;
    for (int i = 0; (!e.request || !e.answer) && i < 200; ++i) {
      if (!e.request) e.request = OpenEventA(EVENT_ALL_ACCESS, FALSE, "Global\\test912event1");
      if (!e.answer) e.answer = OpenEventA(EVENT_ALL_ACCESS, FALSE, "Global\\test912event2");
      if (!e.request || !e.answer) Sleep(5);
    }
    return e;
  }
};

}  // namespace travik_test
