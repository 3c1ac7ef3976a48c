// The base library's trace texts go to one callback, none by default.
#pragma once

using CA_TraceCallback = void (*)(const char* text);

void CA_SetTraceCallback(CA_TraceCallback callback);
void CA_Trace(const char* text);
