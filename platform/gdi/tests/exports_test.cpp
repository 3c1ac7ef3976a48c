// The drawing functions are found by name in libw32.so.
#include <ck_test/test_env.h>
#include <w32/gdi.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

// The shared library is located through the address of BitBlt, opened by path, and searched for
// each drawing function by name. The path comes from dladdr, so the library tested is the one this
// program is linked to, and it is empty when the lookup fails.
std::string LayerPath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&BitBlt), &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

TEST(GdiExports, EveryFunctionIsExportedUnderItsPlainName) {
  ck_test::Library lib(LayerPath());
  ASSERT_TRUE(lib.ok()) << lib.error();
  const char* names[] = {
      "CreateCompatibleDC", "DeleteDC", "GetDC", "ReleaseDC", "SaveDC", "RestoreDC",
      "GetDeviceCaps", "SelectObject", "DeleteObject", "GetStockObject", "GetObjectW",
      "CreatePen", "CreateSolidBrush", "CreateCompatibleBitmap", "CreateDIBSection", "GetDIBits",
      "StretchDIBits", "SetDIBitsToDevice", "SetROP2", "SetStretchBltMode", "SetBkMode",
      "SetBkColor", "SetTextColor", "SetViewportOrgEx", "SetWindowOrgEx", "IntersectClipRect",
      "MoveToEx", "LineTo", "Polyline", "Polygon", "Rectangle", "Ellipse", "FillRect",
      "FrameRect", "SetPixel", "GetPixel", "BitBlt", "StretchBlt", "AlphaBlend", "CreateFontW",
      "CreateFontIndirectW", "GetTextExtentPoint32W", "TextOutW", "DrawTextW", "GetTextMetricsW"};
  // A C++ mangled symbol would not be found under these plain names. EXPECT carries on after a
  // miss, so one run lists every absent name.
  for (const char* name : names) EXPECT_NE(lib.Symbol(name), nullptr) << name;
}

}  // namespace
