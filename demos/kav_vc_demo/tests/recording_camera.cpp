/*
 * Binds the real camera library and hands out a copy of its function table in which most entries
 * are wrappers. A wrapper forwards its arguments to the table kept in g_real and writes the call
 * to the journal. RecordingView writes most window requests to the same journal, so a test can
 * check how camera calls and window requests interleave. BindRecordingCamera has to run before a
 * wrapper is called, because it fills g_real. The journal is shared by the whole process and
 * nothing here empties it.
 */
#include "recording_camera.h"

#include <ck_test/test_env.h>
#include <w32/unicode.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kavvc_test {
namespace {

// The wrappers are plain functions and can't carry state of their own, so the real table has to be
// a global. Binding again overwrites it.
kavvc::StandardCamera g_real;

void Log(const std::string& line) { Journal().push_back(line); }

// The real call is evaluated as an argument, so it has already returned when its line is written,
// as in "SetRotate 90 -> 1".
int Result(const std::string& call, int result) {
  Log(call + " -> " + std::to_string(result));
  return result;
}

// The strnlen bound keeps the read inside the name array even if it is filled without a
// terminator. The name YUY2 with 1280 and 720 gives "YUY2 1280x720".
std::string FormatText(const FormatInfo* f) {
  if (!f) return "null";
  return std::string(f->name, strnlen(f->name, sizeof f->name)) + " " + std::to_string(f->width) + "x" +
         std::to_string(f->height);
}

int ListDevices() { return Result("ListDevices", g_real.ListDevices()); }
const char* GetDeviceName(int i) {
  // Written before the real call and without a result, unlike the wrappers that go through Result.
  Log("GetDeviceName " + std::to_string(i));
  return g_real.GetDeviceName(i);
}
int GetSupportedFormats(int i, FormatInfo* f) {
  // The line tells just whether the caller passed an array; what the library put into it is not
  // journalled.
  return Result("GetSupportedFormats " + std::to_string(i) + (f ? " list" : " null"),
                g_real.GetSupportedFormats(i, f));
}
int OpenCamera(int i, const FormatInfo* f) {
  return Result("OpenCamera " + std::to_string(i) + " " + FormatText(f), g_real.OpenCamera(i, f));
}
int CloseCamera() { return Result("CloseCamera", g_real.CloseCamera()); }
int SetColorMode(int m) { return Result("SetColorMode " + std::to_string(m), g_real.SetColorMode(m)); }
int SetRotate(int d) { return Result("SetRotate " + std::to_string(d), g_real.SetRotate(d)); }
int SetPicDeskew(int on) { return Result("SetPicDeskew " + std::to_string(on), g_real.SetPicDeskew(on)); }
int SetManualCropRect(int x, int y, int w, int h) {
  return Result("SetManualCropRect " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) +
                    " " + std::to_string(h),
                g_real.SetManualCropRect(x, y, w, h));
}
int SaveImage(const char* path) { return Result(std::string("SaveImage ") + path, g_real.SaveImage(path)); }
int SaveToPDF(const char* pdf, int count, const char (*files)[VISTREL_PATH_SLOT]) {
  std::string call = std::string("SaveToPDF ") + pdf + " " + std::to_string(count);
  // The paths are fixed-size slots in one block, so files[i] steps by VISTREL_PATH_SLOT
  // characters. They join the line in page order, before the result.
  for (int i = 0; i < count; ++i) call += std::string(" ") + files[i];
  return Result(call, g_real.SaveToPDF(pdf, count, files));
}

}  // namespace

std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

// rfind with position 0 can match just at the start of a line, so "timer" finds "timer 40" but not
// "kill timer 1". The result is a copy, untouched by later journalling.
std::vector<std::string> JournalLines(const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : Journal())
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

kavvc::StandardCamera BindRecordingCamera() {
  setenv("W32_DLL_PATH", ck_test::BinDir().c_str(), 1);
  std::string failure;
  int loaded = kavvc::LoadCameraInterface(&g_real, [&](const std::wstring& text) { failure = Utf8(text); });
  // An ASSERT can't be used in a function that returns a value, so a failed binding is reported
  // and the function goes on.
  EXPECT_EQ(loaded, 0) << failure;
  // The copy is taken after loading, so entries not replaced below (GetSize, GetWidth, GetHeight,
  // GetPreviewImage) call the library directly and stay out of the journal.
  kavvc::StandardCamera c = g_real;
  c.ListDevices = ListDevices;
  c.GetDeviceName = GetDeviceName;
  c.GetSupportedFormats = GetSupportedFormats;
  c.OpenCamera = OpenCamera;
  c.CloseCamera = CloseCamera;
  c.SetColorMode = SetColorMode;
  c.SetRotate = SetRotate;
  c.SetPicDeskew = SetPicDeskew;
  c.SetManualCropRect = SetManualCropRect;
  c.SaveImage = SaveImage;
  c.SaveToPDF = SaveToPDF;
  return c;
}

std::string Utf8(const std::wstring& text) { return w32::WideToUtf8(text); }

std::string RectText(const kavvc::DemoRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) + "x" +
         std::to_string(r.Height());
}

void RecordingView::ShowMessage(const std::wstring& text, const std::wstring& caption) {
  Log("message " + Utf8(text) + (caption.empty() ? "" : " | " + Utf8(caption)));
}
void RecordingView::AddDevice(const std::wstring& entry) {
  devices.push_back(entry);
  Log("device " + Utf8(entry));
}
void RecordingView::SelectDevice(int index) { Log("select device " + std::to_string(index)); }
void RecordingView::ClearFormats() {
  formats.clear();
  Log("clear formats");
}
void RecordingView::AddFormat(const std::wstring& entry) {
  formats.push_back(entry);
  Log("format " + Utf8(entry));
}
// Kept but not journalled, so a test reads the latest text from saveText.
void RecordingView::SetSaveButtonText(const std::wstring& text) { saveText = text; }
void RecordingView::SetRotateButtonText(const std::wstring& text) {
  rotateText = text;
  Log("rotate text " + Utf8(text));
}
void RecordingView::FocusSaveButton() { Log("focus save"); }
// No timer is started: the ticks have to come from the test. The fixed id 1 is what a matching
// KillTimer should log.
int RecordingView::StartTimer(int periodMs) {
  Log("timer " + std::to_string(periodMs));
  return 1;
}
void RecordingView::KillTimer(int id) { Log("kill timer " + std::to_string(id)); }
void RecordingView::PaintFrame(const unsigned char*, int width, int height, const kavvc::DemoRect& target,
                               kavvc::StretchMode mode) {
  // Not journalled: it comes at every tick.
  ++paints;
  // Overwritten at each call, so it describes just the latest frame: source size, target
  // rectangle, then stretch mode.
  lastPaint = std::to_string(width) + "x" + std::to_string(height) + " at " + RectText(target) +
              (mode == kavvc::StretchMode::kHalftone ? " halftone" : " coloroncolor");
}
void RecordingView::DrawCropFrame(const kavvc::DemoRect&) {}
void RecordingView::Repaint() { Log("repaint"); }
void RecordingView::OpenFile(const std::string& path) { Log("open " + path); }
void RecordingView::EndDialog() { Log("end dialog"); }

}  // namespace kavvc_test
