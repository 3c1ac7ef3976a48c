// Finding and binding virtual cameras: ids, index among identical cameras,
// instance text, friendly name, and the device lists.
#include "usb_camera_test_util.h"

namespace {

using usbtest::CameraFile;

// Two identical document cameras (told apart by their sizes) and a
// portrait camera.
const char kCameras[] = R"(
[camera]
vid = 3C4D
pid = A1F4
instance = 11111111&0&0000
name = Document Camera
formats = YUY2 64x48
fps = 200
[camera]
vid = 3C4D
pid = A1F4
instance = 22222222&0&0000
name = Document Camera
formats = YUY2 32x24
fps = 200
[camera]
vid = 1E4E
pid = 0109
name = Portrait Camera
formats = YUY2 16x8
fps = 200
)";

// Each camera adds its vid and pid with no separator, 8 characters in all, so three cameras give
// 24 and the buffer needs 25 with the NUL. Identical cameras are listed once each, not merged.
TEST(UsbCameraDevices, ListsIdsAndCountsByIdInstanceAndName) {
  CameraFile file(kCameras);
  CUSBCamra camera;
  wchar_t ids[64];
  EXPECT_EQ(camera.EnumDeviceIds(ids, 64), 3);
  EXPECT_STREQ(ids, L"3C4DA1F43C4DA1F41E4E0109");
  EXPECT_EQ(camera.EnumDeviceIds(ids, 24), -2);  // 24 characters and the NUL do not fit
  EXPECT_EQ(camera.EnumDeviceIds(ids, 25), 3);
  EXPECT_EQ(camera.EnumDeviceIds(ids, 8), -2);
  EXPECT_EQ(camera.EnumDeviceIds(nullptr, 64), -2);

  // Ids match in either case. A query that finds no camera counts 0, which keeps -1 for a null
  // argument.
  EXPECT_EQ(camera.CountDevicesById(L"3c4d", L"a1f4"), 2);
  EXPECT_EQ(camera.CountDevicesById(L"1E4E", L"0109"), 1);
  EXPECT_EQ(camera.CountDevicesById(L"3C4D", L"0000"), 0);
  EXPECT_EQ(camera.CountDevicesById(nullptr, L"0109"), -1);
  EXPECT_EQ(camera.CountDevicesByInstance(L"3C4D", L"A1F4", L"22222222"), 1);
  EXPECT_EQ(camera.CountDevicesByInstance(L"3C4D", L"A1F4", L"33333333"), 0);
  EXPECT_EQ(camera.CountDevicesByName(L"Document Camera"), 2);
  EXPECT_EQ(camera.CountDevicesByName(L"document camera"), 0);  // exact, case and all
  EXPECT_EQ(camera.CountDevicesByName(nullptr), -1);

  wchar_t name[32];
  EXPECT_TRUE(camera.GetDeviceFriendlyName(L"1E4E", L"0109", 0, name, 32));
  EXPECT_STREQ(name, L"Portrait Camera");
  // The name has 15 characters and needs room for 16 with its NUL. A failed call leaves an empty
  // string, not a cut name.
  EXPECT_FALSE(camera.GetDeviceFriendlyName(L"1E4E", L"0109", 0, name, 15));  // too long
  EXPECT_EQ(name[0], L'\0');
  EXPECT_FALSE(camera.GetDeviceFriendlyName(L"1E4E", L"0109", 1, name, 32));
}

// A list without cameras is an error code, -1, while a count without cameras is a plain 0.
TEST(UsbCameraDevices, WithoutCamerasTheListsAreEmpty) {
  CameraFile file("# none\n");
  CUSBCamra camera;
  wchar_t ids[64];
  EXPECT_EQ(camera.EnumDeviceIds(ids, 64), -1);
  EXPECT_EQ(camera.CountDevicesById(L"3C4D", L"A1F4"), 0);
  EXPECT_EQ(camera.FillDeviceNameCombo(nullptr), -1);
}

// The index counts only the cameras that share the ids, from 0 in the order of the description.
// The two differ in their one size, so the width tells which of them answered.
TEST(UsbCameraDevices, QueriesReachEachOfTwoIdenticalCamerasByIndex) {
  CameraFile file(kCameras);
  CUSBCamra camera;
  int w = 0, h = 0;
  ASSERT_EQ(camera.GetDeviceResolutionAt(L"3C4D", L"A1F4", 1, 0, &w, &h), 0);
  EXPECT_EQ(w, 32);  // the second camera
  ASSERT_EQ(camera.GetDeviceResolutionAt(L"3C4D", L"A1F4", 0, 0, &w, &h), 0);
  EXPECT_EQ(w, 64);
  // Two cameras have these ids, so index 2 is the first one past the end: the size query reports
  // -3 and the format count is 0.
  EXPECT_EQ(camera.GetDeviceResolutionAt(L"3C4D", L"A1F4", 2, 0, &w, &h), -3);
  EXPECT_EQ(camera.GetDeviceFormatCount(L"3C4D", L"A1F4", 2), 0);
}

// The third argument of SetupVideo has two uses: with ids it is the instance text that narrows the
// match, and without ids it is the friendly name.
TEST(UsbCameraDevices, SetUpBindsByIdsInstanceOrName) {
  CameraFile file(kCameras);
  struct Case {
    const wchar_t* vid;
    const wchar_t* pid;
    const wchar_t* text;
    int width;  // tells the camera bound
  } cases[] = {
      {L"3C4D", L"A1F4", nullptr, 64},           // ids alone: the first of two
      {L"3C4D", L"A1F4", L"22222222", 32},       // the instance text picks the second
      {nullptr, nullptr, L"Portrait Camera", 16},  // the friendly name
  };
  for (const Case& c : cases) {
    CUSBCamra camera;
    ASSERT_EQ(camera.SetupVideo(c.vid, c.pid, c.text, nullptr, 0, 0), S_OK);
    EXPECT_EQ(camera.GetState(), 1);
    int w = 0, h = 0;
    camera.GetResolution(&w, &h);
    EXPECT_EQ(w, -1);  // no size asked: the camera's own
    mvcam::FrameSlot slot;
    // The slot is attached before Run, so the very first frame can already land in it.
    camera.SetFrameSlot(&slot);
    ASSERT_TRUE(camera.Run());
    usbtest::TakenFrame frame;
    ASSERT_TRUE(usbtest::TakeFrame(slot, &frame));
    EXPECT_EQ(frame.width, c.width);
    // The slot is declared after the camera and so is destroyed first, while the camera still
    // runs. Detaching it here keeps frames from being written into a dead slot.
    camera.SetFrameSlot(nullptr);
  }
}

// A failed set-up leaves state 0 and no graph to run, whichever of ids, name or instance text
// found nothing. Half an identity, a vid without a pid, is refused as E_POINTER instead of being
// searched for.
TEST(UsbCameraDevices, NoMatchingCameraIsAFailure) {
  CameraFile file(kCameras);
  CUSBCamra camera;
  HRESULT hr = camera.SetupVideo(L"3C4D", L"FFFF", nullptr, nullptr, 0, 0);
  EXPECT_LT(hr, 0);
  EXPECT_EQ(hr, VFW_E_NO_CAPTURE_HARDWARE);
  EXPECT_EQ(camera.GetState(), 0);
  EXPECT_FALSE(camera.Run());
  EXPECT_LT(camera.SetupVideo(nullptr, nullptr, L"No Such Camera", nullptr, 0, 0), 0);
  EXPECT_LT(camera.SetupVideo(L"3C4D", L"A1F4", L"99999999", nullptr, 0, 0), 0);
  EXPECT_EQ(camera.SetupVideo(L"3C4D", nullptr, nullptr, nullptr, 0, 0), E_POINTER);
}

// The description lets just one opening fail. The device's own error comes back, not the "no
// hardware" code, and the same object can then be set up again without being rebuilt.
TEST(UsbCameraDevices, CameraThatDoesNotOpenGivesItsError) {
  CameraFile file(
      "[camera]\nvid = 3C4D\npid = A1F4\nformats = YUY2 16x8\nfault.open_failures = 1\n");
  CUSBCamra camera;
  EXPECT_EQ(camera.SetupVideo(L"3C4D", L"A1F4", nullptr, nullptr, 0, 0),
            HRESULT_FROM_WIN32(ERROR_GEN_FAILURE));
  EXPECT_EQ(camera.SetupVideo(L"3C4D", L"A1F4", nullptr, nullptr, 0, 0), S_OK);
}

// Every operation of a camera that was never set up, and of one released
// by a failed set-up, answers without doing anything.
TEST(UsbCameraDevices, OperationsInTheWrongOrderDoNothing) {
  CameraFile file(kCameras);
  // Round 0 uses a fresh object and round 1 one whose set-up failed. Both must give the same
  // answers, so a failed set-up may leave nothing half bound.
  for (int round = 0; round < 2; ++round) {
    CUSBCamra camera;
    if (round == 1) {
      EXPECT_LT(camera.SetupVideo(L"3C4D", L"FFFF", nullptr, nullptr, 0, 0), 0);
    }
    EXPECT_FALSE(camera.Run());
    EXPECT_FALSE(camera.Stop());
    EXPECT_EQ(camera.GetState(), 0);
    EXPECT_TRUE(camera.GrabStillFrame().empty());
    int kind = 0, code = 0;
    EXPECT_FALSE(camera.GetGraphEvent(&kind, &code));
    EXPECT_EQ(camera.SetResolution(64, 48), 0);  // kept for the next set-up
    EXPECT_EQ(camera.SetResolutionIndex(1), 0);
    int w = 0, h = 0;
    // The format queries find the camera by its stored ids. With none stored the size query gives
    // -3 and the count gives 0.
    EXPECT_EQ(camera.GetResolutionAt(0, &w, &h), -3);  // no identity to ask about
    EXPECT_EQ(camera.GetFormatCount(), 0);
    LONG value = 0, flags = 0;
    EXPECT_EQ(camera.GetVideoProcAmp(VideoProcAmp_Brightness, &value, &flags), E_POINTER);
    EXPECT_EQ(camera.SetCameraControl(CameraControl_Focus, 1), E_POINTER);
    camera.ShowFormatPage(nullptr);
    camera.ShowDevicePage(nullptr);
    camera.SetFrameSlot(nullptr);
  }
}

}  // namespace
