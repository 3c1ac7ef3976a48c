// Process-wide set-up of poppler: its global parameters and the route of its
// messages to the converter's trace.
#include "pdf/engine/pdf_engine.h"

#include <GlobalParams.h>
#include <Error.h>

#include <atomic>
#include <mutex>
#include <string>

namespace pdf_engine {
namespace {

std::mutex g_lock;
std::atomic<TraceSink> g_sink{nullptr};
bool g_ready = false;

// Can run while another thread is inside InitLibrary or DestroyLibrary, so it reads the atomic
// once and tests and calls that same copy. A position of 120 gives "PDF engine (120): ..."; a
// negative one leaves the brackets out.
void RouteMessage(ErrorCategory, Goffset pos, const char* msg) {
  TraceSink sink = g_sink.load();
  if (!sink || !msg) return;
  std::string line = "PDF engine";
  if (pos >= 0) line += " (" + std::to_string(static_cast<long long>(pos)) + ")";
  line += ": ";
  line += msg;
  sink(line.c_str());
}

}  // namespace

void InitLibrary(TraceSink sink) {
  std::lock_guard<std::mutex> hold(g_lock);
  // Set before the g_ready test, so a repeated call still swaps the sink while the poppler set-up
  // stays as it is.
  g_sink = sink;
  if (g_ready) return;
  if (!globalParams) globalParams = std::make_unique<GlobalParams>();
  setErrorCallback(&RouteMessage);
  g_ready = true;
}

void DestroyLibrary() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_ready) return;
  setErrorCallback(nullptr);
  g_sink = nullptr;
  globalParams.reset();
  g_ready = false;
}

}  // namespace pdf_engine
