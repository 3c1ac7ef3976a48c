// Window surfaces, paint contexts, pictures' own contexts and objects.
#include "gdi_test_util.h"

#include "../../user/tests/window_test_util.h"

#include <ck_test/test_env.h>
#include <w32/error.h>
#include <w32/testing/ui.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using gditest::Canvas;
using gditest::Selected;
using uitest::MakeChild;
using uitest::MakeTopLevel;
using uitest::Recorder;
using uitest::ScopedWindow;
namespace wt = w32::testing;

TEST(Surface, GetDcDrawsIntoTheWindowAndTestsReadItBack) {
  ScopedWindow w(MakeTopLevel(0, 0, 100, 80, WS_POPUP | WS_VISIBLE));
  // Messages from creating and showing the window are handled first, so that a first erase cannot
  // wipe out what is drawn below.
  wt::PumpPending();
  HDC dc = GetDC(w);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(WindowFromDC(dc), w.get());
  RECT r{10, 10, 20, 20};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // Right and bottom are exclusive, so the black square covers 10 to 19 both ways and (15, 15) is
  // well inside it.
  EXPECT_EQ(GetPixel(dc, 15, 15), 0u);
  // Drawing stays inside the client area.
  EXPECT_EQ(SetPixel(dc, 100, 0, 0), CLR_INVALID);
  EXPECT_EQ(ReleaseDC(w, dc), 1);
  // The drawing must outlast the context it was made with, so the pixel is read back after the
  // release. (5, 5) lies outside the square and still shows the white background.
  EXPECT_EQ(wt::WindowPixel(w, 15, 15), 0u);
  EXPECT_EQ(wt::WindowPixel(w, 5, 5), 0xFFFFFFu);
  w32::Image shot;
  ASSERT_TRUE(wt::CaptureWindow(w, &shot));
  // A popup without a border has a client area as large as the window, so the captured width is
  // the 100 asked for.
  EXPECT_EQ(shot.GetWidth(), 100);
  EXPECT_EQ(shot.GetBPP(), 24);
  std::string path = ck_test::MakeTempDir("png") + "/window.png";
  EXPECT_EQ(wt::DumpWindowPng(w, std::filesystem::path(path).wstring().c_str()), S_OK);
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(Surface, ChildrenAreLaidOverTheirParentWithTheirFrames) {
  ScopedWindow top(MakeTopLevel(0, 0, 100, 100, WS_POPUP | WS_VISIBLE));
  HWND child = MakeChild(top, 1, 20, 30, 40, 20, WS_CHILD | WS_VISIBLE | WS_BORDER);
  HDC dc = GetDC(child);
  // The one-pixel border takes two pixels off each dimension of the 40 by 20 child, leaving a
  // client area of 38 by 18 that starts at (21, 31) in the parent.
  RECT all{0, 0, 38, 18};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  ReleaseDC(child, dc);
  EXPECT_EQ(wt::WindowPixel(top, 20, 30), 0u);           // the border
  EXPECT_EQ(wt::WindowPixel(top, 21, 31), 0x808080u);    // the child's client area
  // With the last argument false the child is left out and the parent's own pixel is read. It is
  // still white because drawing in the child never changed the parent's surface.
  EXPECT_EQ(wt::WindowPixel(top, 21, 31, false), 0xFFFFFFu);
  // Hiding the child takes it out of the combined picture, so the parent's white shows again
  // without a repaint.
  ShowWindow(child, SW_HIDE);
  EXPECT_EQ(wt::WindowPixel(top, 21, 31), 0xFFFFFFu);
}

LRESULT PaintingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    // This is far larger than the window on purpose: the test depends on the paint context to cut
    // the fill down to the invalid area.
    RECT all{0, 0, 1000, 1000};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The BeginPaint and EndPaint pair marks the area as valid. Without it WM_PAINT would keep
    // coming back.
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

TEST(Surface, BeginPaintDrawsOnlyTheInvalidAreaAfterErasingIt) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PaintingProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"PaintingClass";
  RegisterClassW(&wc);
  // The window is created hidden, so its first paint happens at a known point, in the ShowWindow
  // and UpdateWindow calls below.
  ScopedWindow w(CreateWindowExW(0, L"PaintingClass", L"", WS_POPUP, 0, 0, 50, 50, nullptr,
                                 nullptr, nullptr, nullptr));
  ShowWindow(w, SW_SHOWNA);
  UpdateWindow(w);
  EXPECT_EQ(wt::WindowPixel(w, 25, 25), 0u);
  // Invalidate part of it with erasing, and paint the way the preview does:
  // the window procedure paints everything, the surface changes only there.
  HDC dc = GetDC(w);
  // Whitening the surface outside WM_PAINT makes the next paint traceable: whatever turns black
  // afterwards was painted by it.
  RECT all{0, 0, 50, 50};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(w, dc);
  RECT part{0, 0, 10, 10};
  // Only the 10 by 10 corner is invalid, so (5, 5) turns black while (25, 25) keeps its white,
  // although the procedure fills everything.
  InvalidateRect(w, &part, TRUE);
  wt::PumpPending();
  EXPECT_EQ(wt::WindowPixel(w, 5, 5), 0u);
  EXPECT_EQ(wt::WindowPixel(w, 25, 25), 0xFFFFFFu);
}

TEST(Surface, DefaultEraseFillsWithTheClassBackground) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"ErasingClass";
  RegisterClassW(&wc);
  ScopedWindow w(CreateWindowExW(0, L"ErasingClass", L"", WS_POPUP | WS_VISIBLE, 0, 0, 30, 30,
                                 nullptr, nullptr, nullptr, nullptr));
  // The window procedure is DefWindowProcW itself, so the colour can only come from its handling
  // of the erase message with the class brush.
  wt::PumpPending();
  EXPECT_EQ(wt::WindowPixel(w, 10, 10), GetSysColor(COLOR_BTNFACE));
}

TEST(Surface, APicturesContextDrawsIntoItsPixelsBothWaysUp) {
  // A positive height stores the rows bottom-up and a negative one top-down. Coordinates must mean
  // the same in both.
  for (int height : {4, -4}) {
    w32::Image img;
    ASSERT_TRUE(img.Create(4, height, 24));
    HDC dc = img.GetDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(img.GetDC(), dc);  // nested
    SetPixel(dc, 1, 0, 0x0000FF);
    // GetDC calls are counted. After two of them the first release leaves the context open, and
    // the second makes its handle invalid.
    img.ReleaseDC();
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
    img.ReleaseDC();
    EXPECT_EQ(GetObjectType(dc), 0u);  // the last release closes it
    EXPECT_EQ(img.GetPixel(1, 0), 0x0000FFu) << height;
    // A 24-bit pixel is stored as blue, green, red, so pixel 1 starts at byte 3 and its red is
    // byte 5. The same offset serves both heights because GetBits points at the top row either
    // way.
    EXPECT_EQ(static_cast<uint8_t*>(img.GetBits())[3 + 2], 0xFF) << height;  // top row, red byte
  }
  w32::Image gone;
  gone.Create(2, 2, 24);
  HDC dc = gone.GetDC();
  // The context is still held here. Destroying the picture must close it, or it would draw into
  // freed pixels.
  gone.Destroy();
  EXPECT_EQ(GetObjectType(dc), 0u);  // the context went with the pixels
  w32::Image empty;
  // A picture with no pixels has nothing to draw into, so it gives no context.
  EXPECT_EQ(empty.GetDC(), nullptr);
}

TEST(Surface, PicturesTransferLikeAtlImages) {
  w32::Image a;
  a.Create(2, 2, 24);
  a.SetPixel(0, 0, 0x112233);
  Canvas dst(4, 4);
  EXPECT_TRUE(a.BitBlt(dst.dc(), 1, 1));
  EXPECT_EQ(dst.At(1, 1), 0x112233u);
  // Doubling the size turns each source pixel into a 2 by 2 block, so the source's (0, 0) covers
  // (0, 0) to (1, 1).
  EXPECT_TRUE(a.StretchBlt(dst.dc(), 0, 0, 4, 4));
  EXPECT_EQ(dst.At(1, 1), 0x112233u);
  // An alpha of 255 is full opacity, so the source colour arrives unchanged.
  EXPECT_TRUE(a.AlphaBlend(dst.dc(), 2, 2, 255));
  EXPECT_EQ(dst.At(2, 2), 0x112233u);
  EXPECT_TRUE(a.Draw(dst.dc(), 0, 0, 2, 2));
}

TEST(Surface, ObjectsAndTheirHandles) {
  HPEN pen = CreatePen(PS_DASH, 1, 0x123456);
  LOGPEN lp;
  // GetObjectW returns the number of bytes it wrote, which for a pen is the whole LOGPEN.
  ASSERT_EQ(GetObjectW(pen, sizeof(lp), &lp), static_cast<int>(sizeof(LOGPEN)));
  EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
  EXPECT_EQ(lp.lopnColor, 0x123456u);
  EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN));
  HBRUSH brush = CreateSolidBrush(0xABCDEF);
  LOGBRUSH lb;
  GetObjectW(brush, sizeof(lb), &lb);
  EXPECT_EQ(lb.lbColor, 0xABCDEFu);
  EXPECT_EQ(GetObjectType(GetStockObject(NULL_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));  // stock objects stay
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), static_cast<DWORD>(OBJ_PEN));
  EXPECT_TRUE(DeleteObject(pen));
  // The first delete ends the handle, so a second one fails and the type reads as 0.
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_EQ(GetObjectType(pen), 0u);

  // A pen deleted while selected keeps drawing for that context.
  Canvas c(4, 1);
  HPEN red = CreatePen(PS_SOLID, 1, 0x0000FF);
  SelectObject(c.dc(), red);
  DeleteObject(red);
  MoveToEx(c.dc(), 0, 0, nullptr);
  LineTo(c.dc(), 2, 0);
  EXPECT_EQ(c.At(1, 0), 0x0000FFu);
  SelectObject(c.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(brush);
  // A handle that names no object leaves the selection alone: the call returns null instead of the
  // previous object and sets the error.
  EXPECT_EQ(SelectObject(c.dc(), reinterpret_cast<HGDIOBJ>(0x7FFF0004)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
