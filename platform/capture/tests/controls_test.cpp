// Image and camera controls of virtual cameras, and the property pages
// the filter and its capture pin offer.
#include "capture_test_util.h"

#include <w32/testing/ui.h>

namespace {

using capturetest::BindCamera;
using capturetest::CameraFile;
using capturetest::ComScope;

// Each line gives minimum, maximum, step and default, then an optional mode. Without a mode word a
// control is manual only, just as with "manual". Controls not named here, such as gain, exposure
// and pan, are unsupported, because naming some drops the default set.
const char kCamera[] = R"(
[camera]
name = Controlled
formats = YUY2 16x8
procamp.brightness = -64 64 1 0
procamp.sharpness = 0 6 1 4
procamp.white_balance = 2800 6500 10 4600 auto
camera.focus = 0 255 5 68 auto
camera.zoom = 100 500 1 100 manual
)";

// Asks the filter for the interface by the id that belongs to the template type. The check is an
// EXPECT because the ASSERT macros can't be used in a function that returns a value.
template <class Controls>
w32::ComPtr<Controls> ControlsOf(IBaseFilter* filter) {
  w32::ComPtr<Controls> controls;
  EXPECT_EQ(filter->QueryInterface(w32::IidOf<Controls>(),
                                   reinterpret_cast<void**>(controls.ReleaseAndGetAddressOf())),
            S_OK);
  return controls;
}

TEST(CameraControls, RangesComeFromTheDescription) {
  ComScope com;
  CameraFile file(kCamera);
  auto camera = BindCamera();
  auto procAmp = ControlsOf<IAMVideoProcAmp>(camera.Get());
  auto cameraControl = ControlsOf<IAMCameraControl>(camera.Get());
  // The last column holds the mode flags: 2 is manual only, 3 is automatic (1) plus manual (2).
  // The rows with -7 are controls the camera doesn't have.
  struct Case {
    bool procAmp;
    LONG property;
    HRESULT result;
    LONG min, max, step, def, caps;
  } cases[] = {
      {true, VideoProcAmp_Brightness, S_OK, -64, 64, 1, 0, 2},
      {true, VideoProcAmp_Sharpness, S_OK, 0, 6, 1, 4, 2},
      {true, VideoProcAmp_WhiteBalance, S_OK, 2800, 6500, 10, 4600, 3},
      {true, VideoProcAmp_Gain, E_PROP_ID_UNSUPPORTED, -7, -7, -7, -7, -7},
      {false, CameraControl_Focus, S_OK, 0, 255, 5, 68, 3},
      {false, CameraControl_Zoom, S_OK, 100, 500, 1, 100, 2},
      {false, CameraControl_Exposure, E_PROP_ID_UNSUPPORTED, -7, -7, -7, -7, -7},
  };
  for (const Case& c : cases) {
    // Starting from -7, a number none of the ranges uses, shows that a refused GetRange leaves all
    // five outputs untouched.
    LONG min = -7, max = -7, step = -7, def = -7, caps = -7;
    HRESULT hr = c.procAmp ? procAmp->GetRange(c.property, &min, &max, &step, &def, &caps)
                           : cameraControl->GetRange(c.property, &min, &max, &step, &def, &caps);
    EXPECT_EQ(hr, c.result) << c.property;
    EXPECT_EQ(std::vector<LONG>({min, max, step, def, caps}),
              std::vector<LONG>({c.min, c.max, c.step, c.def, c.caps}))
        << c.property;
  }
  // The two control interfaces are parts of the one filter.
  w32::ComPtr<IBaseFilter> back;
  // Asking for the filter's interface again must lead back to the same pointer, as COM requires of
  // interfaces on one object.
  ASSERT_EQ(procAmp.As(&back), S_OK);
  EXPECT_EQ(back.Get(), camera.Get());
}

// Brightness stands for the controls that are manual only, focus for those that also offer
// automatic mode.
TEST(CameraControls, ManualValuesInRangeAutomaticModeWhereOffered) {
  ComScope com;
  CameraFile file(kCamera);
  auto camera = BindCamera();
  auto procAmp = ControlsOf<IAMVideoProcAmp>(camera.Get());
  auto cameraControl = ControlsOf<IAMCameraControl>(camera.Get());
  LONG value = 0, flags = 0;
  ASSERT_EQ(procAmp->Get(VideoProcAmp_Brightness, &value, &flags), S_OK);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(flags, VideoProcAmp_Flags_Manual);
  EXPECT_EQ(procAmp->Set(VideoProcAmp_Brightness, 20, VideoProcAmp_Flags_Manual), S_OK);
  // The range ends at 64, so 65 is the first value refused.
  EXPECT_EQ(procAmp->Set(VideoProcAmp_Brightness, 65, VideoProcAmp_Flags_Manual), E_INVALIDARG);
  // The value 0 is in range here; the call fails because brightness offers no automatic mode.
  EXPECT_EQ(procAmp->Set(VideoProcAmp_Brightness, 0, VideoProcAmp_Flags_Auto), E_INVALIDARG);
  // Flags of 0 name neither mode, which is refused as well.
  EXPECT_EQ(procAmp->Set(VideoProcAmp_Brightness, 0, 0), E_INVALIDARG);
  ASSERT_EQ(procAmp->Get(VideoProcAmp_Brightness, &value, &flags), S_OK);
  // Still 20: none of the three refused calls changed the value.
  EXPECT_EQ(value, 20);

  // Focus starts automatic; a manual value takes it over; the automatic
  // flag gives it back and keeps the value.
  ASSERT_EQ(cameraControl->Get(CameraControl_Focus, &value, &flags), S_OK);
  EXPECT_EQ(flags, CameraControl_Flags_Auto);
  EXPECT_EQ(cameraControl->Set(CameraControl_Focus, 120, CameraControl_Flags_Manual), S_OK);
  ASSERT_EQ(cameraControl->Get(CameraControl_Focus, &value, &flags), S_OK);
  EXPECT_EQ(value, 120);
  EXPECT_EQ(flags, CameraControl_Flags_Manual);
  // 9999 is far above the maximum of 255 but is accepted, since the value is ignored when the
  // automatic flag is set. The reads below find the earlier 120.
  EXPECT_EQ(cameraControl->Set(CameraControl_Focus, 9999, CameraControl_Flags_Auto), S_OK);
  ASSERT_EQ(cameraControl->Get(CameraControl_Focus, &value, &flags), S_OK);
  EXPECT_EQ(value, 120);
  EXPECT_EQ(flags, CameraControl_Flags_Auto);
  // Pan isn't in the description, so even reading it is refused.
  EXPECT_EQ(cameraControl->Get(CameraControl_Pan, &value, &flags), E_PROP_ID_UNSUPPORTED);
}

// The camera is bound twice and a value set through one filter is read through the other, so the
// settings belong to the camera and not to a filter.
TEST(CameraControls, FiltersOfOneCameraShareItsControls) {
  ComScope com;
  CameraFile file(kCamera);
  // The filter pointer is a temporary that goes at the end of the statement; the controls
  // interface keeps the filter alive.
  auto first = ControlsOf<IAMVideoProcAmp>(BindCamera().Get());
  auto second = ControlsOf<IAMVideoProcAmp>(BindCamera().Get());
  // 6 is the maximum and differs from the default of 4, so reading it back can't be mistaken for
  // an untouched control.
  ASSERT_EQ(first->Set(VideoProcAmp_Sharpness, 6, VideoProcAmp_Flags_Manual), S_OK);
  LONG value = 0, flags = 0;
  ASSERT_EQ(second->Get(VideoProcAmp_Sharpness, &value, &flags), S_OK);
  EXPECT_EQ(value, 6);
}

TEST(CameraControls, BrightnessShiftsThePicture) {
  ComScope com;
  CameraFile file(kCamera);
  capturetest::GrabGraph g;
  ASSERT_EQ(g.Build(BindCamera()), S_OK);
  ASSERT_TRUE(SUCCEEDED(g.Render(PIN_CATEGORY_CAPTURE)));
  auto procAmp = ControlsOf<IAMVideoProcAmp>(g.camera.Get());
  // Set before Run, so that the very first frame already carries the change.
  ASSERT_EQ(procAmp->Set(VideoProcAmp_Brightness, -64, VideoProcAmp_Flags_Manual), S_OK);
  ASSERT_EQ(g.control->Run(), S_OK);
  ASSERT_TRUE(g.frames->WaitFor(1));
  g.control->Stop();
  // White less 64 in each channel: Y = ((220 * 191 + 128) >> 8) + 16.
  EXPECT_EQ(g.frames->frames()[0].bytes[0], 180);
}

// Two frames are opened, one with the filter's pages and one with the pin's, and both are then
// looked up in the two journals.
TEST(PropertyPages, FilterAndCapturePinOfferTheirPagesInAFrame) {
  ComScope com;
  CameraFile file(kCamera);
  auto camera = BindCamera();
  w32::ComPtr<ISpecifyPropertyPages> filterPages;
  ASSERT_EQ(camera.As(&filterPages), S_OK);
  CAUUID pages{};
  ASSERT_EQ(filterPages->GetPages(&pages), S_OK);
  ASSERT_EQ(pages.cElems, 2u);
  EXPECT_EQ(pages.pElems[0], CLSID_VideoProcAmpPropertyPage);
  EXPECT_EQ(pages.pElems[1], CLSID_CameraControlPropertyPage);

  // Both journals are emptied first because exact counts are checked at the end.
  w32::ClearPropertyFrameJournal();
  w32::testing::ClearPromptJournal();
  // This answer serves the first frame only, so that call returns the scripted E_FAIL and the
  // second one gets the default answer.
  w32::testing::ScriptPromptAnswer({L"PropertyFrame", L"", E_FAIL, L""});
  IUnknown* objects[] = {camera.Get()};
  EXPECT_EQ(OleCreatePropertyFrame(reinterpret_cast<HWND>(8), 0, 0, L"Document Camera", 1,
                                   objects, pages.cElems, pages.pElems, 0, 0, nullptr),
            E_FAIL);
  // GetPages allocates the array for its caller, and `pages` is filled again for the pin below, so
  // it has to be freed here.
  CoTaskMemFree(pages.pElems);

  w32::ComPtr<IPin> pin;
  ASSERT_EQ(camera->FindPin(L"Capture", pin.ReleaseAndGetAddressOf()), S_OK);
  w32::ComPtr<ISpecifyPropertyPages> pinPages;
  ASSERT_EQ(pin.As(&pinPages), S_OK);
  ASSERT_EQ(pinPages->GetPages(&pages), S_OK);
  ASSERT_EQ(pages.cElems, 1u);
  EXPECT_EQ(pages.pElems[0], CLSID_VideoStreamConfigPropertyPage);
  // The default answer closes the frame at once.
  EXPECT_EQ(OleCreatePropertyFrame(nullptr, 30, 30, nullptr, 1, objects, pages.cElems,
                                   pages.pElems, 0, 0, nullptr),
            S_OK);
  CoTaskMemFree(pages.pElems);

  auto journal = w32::PropertyFrameJournal();
  // The frame that was answered with a failure is recorded too.
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].caption, L"Document Camera");
  EXPECT_EQ(journal[0].pages.size(), 2u);
  EXPECT_EQ(journal[1].x, 30u);
  // A null caption is recorded as an empty text.
  EXPECT_EQ(journal[1].caption, L"");
  EXPECT_EQ(journal[1].pages[0], CLSID_VideoStreamConfigPropertyPage);
  // The responder saw both, the pages' class ids as their text.
  auto prompts = w32::testing::PromptJournal();
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0].request.kind, L"PropertyFrame");
  EXPECT_EQ(prompts[0].request.caption, L"Document Camera");
  EXPECT_EQ(prompts[1].request.text, L"{71F96467-78F3-11D0-A18C-00A0C9118956}");
}

}  // namespace
