// The USB camera's window traffic: message 1125 for a still frame nobody
// asked for, the "Time Out" box of an unanswered trigger (through the
// responder, so it never blocks), and the device names in a combo box.
#include "usb_camera_test_util.h"

#include <w32/testing/ui.h>
#include <w32/user.h>

namespace {

std::vector<UINT> g_stillMessages;
std::vector<std::wstring> g_comboNames;

LRESULT CALLBACK Receiver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == 1125) g_stillMessages.push_back(message);
  if (message == 0x0143)  // CB_ADDSTRING
    g_comboNames.push_back(reinterpret_cast<const wchar_t*>(lParam));
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MakeReceiver() {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = Receiver;
  cls.lpszClassName = L"CaptureTestReceiver";
  RegisterClassExW(&cls);
  return CreateWindowExW(0, L"CaptureTestReceiver", L"", 0, 0, 0, 10, 10, nullptr, nullptr,
                         nullptr, nullptr);
}

TEST(UsbCameraWindow, UnaskedStillIsPostedAndAnUnansweredTriggerTimesOut) {
  usbtest::CameraFile file(
      "[camera]\nvid = 3C4D\npid = A1F4\nname = Document Camera\nformats = YUY2 32x24\n"
      "fps = 200\nstill = YUY2 64x48\nfault.still_unrequested_after_frames = 2\n"
      "fault.still_never_answers = true\n");
  // What an earlier run (--gtest_repeat) received does not count.
  g_stillMessages.clear();
  g_comboNames.clear();
  HWND window = MakeReceiver();
  ASSERT_NE(window, nullptr);
  usbtest::QuickCamera camera(200);
  ASSERT_EQ(camera.SetupVideo(L"3C4D", L"A1F4", nullptr, window, 1, 0), S_OK);
  ASSERT_TRUE(camera.Run());
  Sleep(100);  // the unasked still arrives before anything is asked
  w32::testing::ClearPromptJournal();
  EXPECT_TRUE(camera.GrabStillFrame().empty());  // its wait dispatches the 1125
  EXPECT_EQ(g_stillMessages.size(), 1u);
  auto journal = w32::testing::PromptJournal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].request.kind, L"MessageBox");
  EXPECT_EQ(journal[0].request.text, L"Time Out");

  EXPECT_EQ(camera.FillDeviceNameCombo(window), 1);
  ASSERT_EQ(g_comboNames.size(), 1u);
  EXPECT_EQ(g_comboNames[0], L"Document Camera");
  DestroyWindow(window);
}

}  // namespace
