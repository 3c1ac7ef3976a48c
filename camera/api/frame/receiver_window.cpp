#include "api/frame/receiver_window.h"

#include <atomic>

namespace mvcam {

namespace {
// Read by worker threads when they notify; written by exports.
std::atomic<HWND> g_receiver{nullptr};
}  // namespace

HWND ReceiverWindow() { return g_receiver.load(); }

void SetReceiverWindow(HWND window) { g_receiver.store(window); }

}  // namespace mvcam
