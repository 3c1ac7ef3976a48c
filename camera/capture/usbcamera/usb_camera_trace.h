// The trace lines of CUSBCamra, in the capture trace file.
#pragma once

#include "capture/trace/trace_log.h"

#define USB_TRACE(function, text) \
  mvcam::WriteTraceLog("%s:%s:%d:%s", "USBCamra", function, __LINE__, text)
#define USB_TRACE_CODE(function, text, hr)                                              \
  mvcam::WriteTraceLog("%s:%s:%d:%s: Code = %X", "USBCamra", function, __LINE__, text, \
                       static_cast<unsigned>(hr))
#define USB_TRACE_PLAIN(function, tail) \
  mvcam::WriteTraceLog("%s:%s:%d" tail, "USBCamra", function, __LINE__)
