// The way worker threads reach the receiver window with the library's
// notification messages.
#pragma once

#include <w32/types.h>

namespace mvcam {

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Queued; the thread goes on at once.
  virtual void Post(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // Waits until the receiver has handled the message.
  virtual LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // Whether a receiver is there to take a message (and what it carries).
  virtual bool HasReceiver() const { return true; }
};

}  // namespace mvcam
