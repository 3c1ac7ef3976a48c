/*
 * Passes non-null trace texts to one replaceable, process-wide callback; setting null silences
 * them.
 */
#include "base/ca_trace.h"

namespace {
CA_TraceCallback g_trace = nullptr;
}

void CA_SetTraceCallback(CA_TraceCallback callback) { g_trace = callback; }

void CA_Trace(const char* text) {
  if (g_trace && text) g_trace(text);
}
