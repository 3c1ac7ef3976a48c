// Arbitrary dispatch calls into the camera control's Invoke: any DISPID,
// argument counts and types, long and unterminated texts. No camera is
// listed, so nothing is opened; paths must be refused or handled.
#include <gpy_camera.h>

#include <w32/com.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static IDispatch* control = [] {
    setenv("W32_CAPTURE_BACKENDS", "virtual", 1);
    return static_cast<IDispatch*>(new kavctrl::GpyCamera());
  }();
  const DISPID id = static_cast<DISPID>(data[0] % 14) - 1;
  const size_t count = data[1] % 8;
  size_t at = 2;
  std::vector<VARIANT> args(count);
  for (VARIANT& v : args) {
    VariantInit(&v);
    const uint8_t kind = at < size ? data[at++] : 0;
    switch (kind % 4) {
      case 0:
        v.vt = VT_I4;
        v.lVal = at + 4 <= size ? static_cast<LONG>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                                     static_cast<uint32_t>(data[at + 3]) << 24)
                                : 0;
        at += 4;
        break;
      case 1: {
        const size_t n = at < size ? data[at++] : 0;
        std::wstring text;
        for (size_t i = 0; i < n * 4 && at < size; ++i) text += static_cast<wchar_t>(data[at++]);
        v.vt = VT_BSTR;
        // Text without a terminator inside its length.
        v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        break;
      }
      case 2:
        v.vt = VT_BSTR;
        v.bstrVal = nullptr;
        break;
      default:
        v.vt = VT_EMPTY;
        break;
    }
  }
  DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
  VARIANT result;
  VariantInit(&result);
  control->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
  VariantClear(&result);
  for (VARIANT& v : args) VariantClear(&v);
  return 0;
}
