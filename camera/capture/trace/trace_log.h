// The capture classes' trace file: one per process, off until opened.
// Every line is opened, appended and closed on its own, so the file can be
// read while a camera runs.
#pragma once

namespace mvcam {

// Stores the path (a Windows or host path), switches the trace on and
// deletes the file there, so the trace starts afresh.
void OpenTraceLog(const wchar_t* path);

// Formats one line (cut at 3000 characters) and appends it with a line
// end. 0 with no path, a null format or a file that cannot be opened; 1
// when written or when the trace is off.
int WriteTraceLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens the trace at %TMP%\MVCam.log once per process: later calls do
// nothing. Without a TMP value, or one too long for the path buffer of
// 1024 bytes, the trace stays off.
void OpenCaptureTraceOnce();

}  // namespace mvcam
