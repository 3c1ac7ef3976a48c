// What the image and barcode libraries would say on the standard error
// stream goes to the capture trace instead: the camera library never
// writes to its caller's standard error.
#pragma once

namespace mvcam {

// Once per process (the library does it when it is loaded): the image
// library's errors go to the trace through its error callback and its own
// log is silenced (it has no hook for its log lines); the barcode
// library's debug output is off. Safe to call again.
void RouteLibraryMessages();

// While a StandardErrorToTrace lives, the C standard error stream of the
// process and the C++ one (std::cerr) write their lines to the trace: the
// barcode library writes its decoders' warnings to the first
// unconditionally, the image library's codecs their failures to the
// second. Scopes on several threads share one swap; the streams come back
// when the last ends. Other code writing to them in that time is traced
// too. The two steps are weak: a part built without this
// component (a test of it alone) keeps the stream as it is.
void BeginStandardErrorToTrace() __attribute__((weak));
void EndStandardErrorToTrace() __attribute__((weak));

class StandardErrorToTrace {
 public:
  StandardErrorToTrace() {
    if (BeginStandardErrorToTrace && EndStandardErrorToTrace) BeginStandardErrorToTrace();
  }
  ~StandardErrorToTrace() {
    if (BeginStandardErrorToTrace && EndStandardErrorToTrace) EndStandardErrorToTrace();
  }
  StandardErrorToTrace(const StandardErrorToTrace&) = delete;
  StandardErrorToTrace& operator=(const StandardErrorToTrace&) = delete;
};

}  // namespace mvcam
