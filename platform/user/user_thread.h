// What the window system keeps per thread: its queue and the messages it is
// handling for other threads. A thread's windows (without messages), timers
// and hooks go when it ends, and senders still waiting on it get 0.
#pragma once

#include "user/message_queue.h"

#include <memory>
#include <vector>

namespace w32 {
namespace user {

class UserThread {
 public:
  explicit UserThread(DWORD tid);
  UserThread(const UserThread&) = delete;
  UserThread& operator=(const UserThread&) = delete;

  // The calling thread's state, made (with its queue) on first use.
  static UserThread& Current();

  DWORD tid() const { return tid_; }
  const std::shared_ptr<MessageQueue>& queue() const { return queue_; }

  // Messages from other threads being handled now, innermost last.
  std::vector<SentMessage*> receiving;

  // The thread's own key state (GetKeyState), as of the input messages
  // it has taken from its queue.
  uint8_t keys[256] = {};

  // What GetMessageTime and GetMessagePos report.
  DWORD messageTime = 0;
  POINT messagePos{};

  // Destroys the thread's windows and retires its queue. Runs once.
  void End();

 private:
  const DWORD tid_;
  std::shared_ptr<MessageQueue> queue_;
  bool ended_ = false;
};

}  // namespace user
}  // namespace w32
