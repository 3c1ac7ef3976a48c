// Starting and stopping slots against scripted holders.
#include "api/frame/error_codes.h"
#include "api/frame/receiver_window.h"
#include "session_fixture.h"

#include <cwchar>

namespace mvcam {
namespace {

// Each slot reports its own missing camera, and a device number outside the known ones gets
// kBadDevice. The empty journal list shows that the refusal comes before a holder is created.
TEST_F(SessionTest, MissingCameraRefusesTheStartWithoutAHolder) {
  scripted::SetCameras({});
  CMVCameraInterfacePrivate& session = Discovered();
  EXPECT_EQ(session.StartSlot(0, Window(1)), err::kNoDocumentCamera);
  EXPECT_EQ(session.StartSlot(1, Window(1)), err::kNoPortraitCamera);
  EXPECT_EQ(session.StartSlot(2, nullptr), err::kNoThirdCamera);
  EXPECT_EQ(session.StartSlot(4, nullptr), err::kBadDevice);
  EXPECT_EQ(session.StartSlot(-1, nullptr), err::kBadDevice);
  EXPECT_TRUE(scripted::HolderJournals().empty());
}

// A first start in a real window, then the same window again, then a different one. The three
// calls show when a start is refused and when the running holder is reused.
TEST_F(SessionTest, StartInTheCallersWindow) {
  CMVCameraInterfacePrivate& session = Discovered();
  // Set before a holder exists, so the start has to pass it on; the "SetAngle 90" entry below
  // proves that it does.
  session.SetSlotAngle(0, 90);
  // A leftover receiver window, so the later check can tell that the start replaced it.
  SetReceiverWindow(Window(99));
  HWND window = PopupWindow(800, 600);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(session.StartSlot(0, window), 0);
  const DeviceSettings& s = session.Settings(0);
  EXPECT_EQ(s.state, kSlotStarted);
  EXPECT_EQ(s.window, window);
  EXPECT_EQ(ReceiverWindow(), window);
  EXPECT_EQ(Journal().displayMode, 0);
  EXPECT_EQ(Journal().Count("SetPreferMjpg 1"), 1);
  // The entry holds the window handle as a decimal number, the camera's ids, the still flag, the
  // client size and the result. The 800x600 must therefore be read from the window itself.
  EXPECT_EQ(Journal().Count("Start " + std::to_string(reinterpret_cast<uintptr_t>(window)) +
                            " 3C4D:A640 still=0 rect=800x600 -> 0"),
            1);
  EXPECT_EQ(Journal().Count("HideOwnWindow"), 0);
  EXPECT_EQ(Journal().Count("SetAngle 90"), 1);

  // The same window again changes nothing.
  size_t calls = Journal().calls.size();
  // The refusal has to come before the holder is touched: the number of journal entries stays as
  // it was.
  EXPECT_EQ(session.StartSlot(0, window), err::kAlreadyStarted);
  EXPECT_EQ(Journal().calls.size(), calls);

  // Another window opens the slot again on the same holder.
  EXPECT_EQ(session.StartSlot(0, Window(6)), 0);
  EXPECT_EQ(scripted::HolderJournals().size(), 1u);
  EXPECT_EQ(Journal().Count("Start 6 3C4D:A640 still=0 rect=0x0"), 1);  // not a window: no rectangle
  EXPECT_EQ(session.Settings(0).window, Window(6));
  DestroyWindow(window);
}

// With a null window the holder runs in display mode 1 with handle 0 and an empty rectangle, and
// the old receiver window is cleared. A second null start counts as the same window and is
// refused.
TEST_F(SessionTest, StartWithoutAWindowHidesTheLibrarysOwnPreview) {
  CMVCameraInterfacePrivate& session = Discovered();
  SetReceiverWindow(Window(99));
  session.Settings(0).preferMjpg = false;
  EXPECT_EQ(session.StartSlot(0, nullptr), 0);
  EXPECT_EQ(Journal().displayMode, 1);
  EXPECT_EQ(Journal().Count("SetPreferMjpg 0"), 1);
  EXPECT_EQ(Journal().Count("Start 0 3C4D:A640 still=0 rect=0x0"), 1);
  EXPECT_EQ(Journal().Count("HideOwnWindow"), 1);
  EXPECT_EQ(ReceiverWindow(), nullptr);
  EXPECT_EQ(session.StartSlot(0, nullptr), err::kAlreadyStarted);
}

// Null counts as a window here: once slot 0 runs without one, slot 1 cannot do the same. The last
// call shows that the check also covers a slot that is already running and wants to move.
TEST_F(SessionTest, TwoSlotsNeverShareAWindow) {
  CMVCameraInterfacePrivate& session = Discovered();
  EXPECT_EQ(session.StartSlot(0, nullptr), 0);
  EXPECT_EQ(session.StartSlot(1, nullptr), err::kWindowInUse);
  EXPECT_EQ(session.StartSlot(1, Window(3)), 0);
  EXPECT_EQ(session.StartSlot(0, Window(3)), err::kWindowInUse);
}

TEST_F(SessionTest, FailingCameraWalksTheFallbackThenGivesUp) {
  scripted::HolderScript script;
  // Six failures outlast the five attempts. A list that runs out lets the source run, so a shorter
  // one could end the fallback in success.
  script.runSourceResults = {false, false, false, false, false, false};
  scripted::SetHolderScript(script);
  CMVCameraInterfacePrivate& session = Discovered();
  EXPECT_EQ(session.StartSlot(0, Window(4)), err::kStartFailed);
  EXPECT_EQ(session.Settings(0).state, kSlotStartFailed);
  EXPECT_EQ(Journal().Count("Start "), 5);
  // (MJPG, still) per attempt: (0,0) (0,1) (1,1) (1,0) (0,0).
  std::vector<std::string> starts;
  // Keeps the one digit behind "still=", which is six characters long; rfind with position 0
  // matches only at the beginning of an entry.
  for (auto& c : Journal().calls)
    if (c.rfind("Start ", 0) == 0) starts.push_back(c.substr(c.find("still=") + 6, 1));
  EXPECT_EQ(starts, (std::vector<std::string>{"0", "1", "1", "0", "0"}));
  // A start that succeeds at once already logs one "SetPreferMjpg 1". The second one and the
  // single 0 come from the fallback switching MJPG on and off again.
  EXPECT_EQ(Journal().Count("SetPreferMjpg 1"), 2);
  EXPECT_EQ(Journal().Count("SetPreferMjpg 0"), 1);
  // The last attempt is (0,0), so a failed walk leaves MJPG unchosen for the next start.
  EXPECT_FALSE(session.Settings(0).mjpgChosen);
  // The holder stays; a slot in state -2 can be started again.
  ASSERT_NE(session.Holder(0), nullptr);
  scripted::SetHolderScript({});
  EXPECT_EQ(session.StartSlot(0, Window(4)), 0);
}

// Without the preference the first failure is final, and the second scripted result is left over.
TEST_F(SessionTest, WithoutMjpgPreferenceOneAttemptOnly) {
  scripted::HolderScript script;
  script.runSourceResults = {false, false};
  scripted::SetHolderScript(script);
  CMVCameraInterfacePrivate& session = Discovered();
  session.Settings(0).preferMjpg = false;
  EXPECT_EQ(session.StartSlot(0, Window(4)), err::kStartFailed);
  EXPECT_EQ(Journal().Count("Start "), 1);
}

// Attempt (0,0) fails in Start with -5 and never reaches RunSource. Attempt (0,1) starts but its
// source does not run. Attempt (1,1) succeeds, which gives three starts, two runs and both choices
// set.
TEST_F(SessionTest, SuccessOnALaterAttemptKeepsTheChoices) {
  scripted::HolderScript script;
  script.startResults = {-5, 0, 0};  // the first set-up fails and drops the source
  script.runSourceResults = {false};
  scripted::SetHolderScript(script);
  CMVCameraInterfacePrivate& session = Discovered();
  EXPECT_EQ(session.StartSlot(0, Window(4)), 0);
  EXPECT_EQ(Journal().Count("Start "), 3);
  EXPECT_EQ(Journal().Count("RunSource"), 2);
  EXPECT_TRUE(session.Settings(0).mjpgChosen);
  EXPECT_TRUE(session.Settings(0).stillPinChosen);
  // MJPG stays chosen across starts; the still output is chosen afresh.
  session.StopSlot(0);
  scripted::SetHolderScript({});
  EXPECT_EQ(session.StartSlot(0, Window(4)), 0);
  EXPECT_TRUE(session.Settings(0).mjpgChosen);
  EXPECT_FALSE(session.Settings(0).stillPinChosen);
}

// A holder that cannot be created is reported like a camera that fails to start, and the slot goes
// to the same state.
TEST_F(SessionTest, NoHolderMeansTheCameraDidNotStart) {
  scripted::SetHolderCreationFails(true);
  CMVCameraInterfacePrivate& session = Discovered();
  EXPECT_EQ(session.StartSlot(0, Window(4)), err::kStartFailed);
  EXPECT_EQ(session.Settings(0).state, kSlotStartFailed);
  scripted::SetHolderCreationFails(false);
}

// Device 3 has no slot of its own: it starts slot 0 and draws slot 1's camera into the same
// picture, so one holder serves both slots.
TEST_F(SessionTest, CombinedDeviceShowsThePortraitCameraInTheSubImageBox) {
  CMVCameraInterfacePrivate& session = Discovered();
  session.Settings(0).preferMjpg = false;  // device 3 ignores the preference
  EXPECT_EQ(session.StartSlot(3, Window(8)), 0);
  EXPECT_EQ(session.Settings(0).state, kSlotStarted);
  EXPECT_EQ(session.Settings(1).state, kSlotStarted);
  EXPECT_EQ(session.Settings(0).width, 1600);
  EXPECT_EQ(session.Settings(0).height, 1200);
  EXPECT_EQ(Journal().Count("SetSourceResolution 1600x1200"), 1);
  EXPECT_EQ(Journal().Count("SetPreferMjpg 1"), 1);
  EXPECT_EQ(Journal().Count("StartSubImageSource 1E4E:01F4 640x480"), 1);
  EXPECT_EQ(scripted::HolderJournals().size(), 1u);

  // Stopping it stops the portrait camera too.
  EXPECT_EQ(session.StopSlot(3), 0);
  EXPECT_EQ(session.Settings(0).state, kSlotNotStarted);
  EXPECT_EQ(session.Settings(1).state, kSlotNotStarted);
  EXPECT_TRUE(Journal().released);
  // Slot 1 starts alone again, so stopping device 3 has really freed it.
  EXPECT_EQ(session.StartSlot(1, nullptr), 0);
}

// Takes the failures in turn: no portrait camera, a sub-image that does not start, and a document
// camera that does not start.
TEST_F(SessionTest, CombinedDeviceFailures) {
  scripted::SetCameras({TwoCameras()[0]});
  EXPECT_EQ(Discovered().StartSlot(3, Window(8)), err::kNoPortraitCamera);

  scripted::SetCameras(TwoCameras());
  scripted::HolderScript script;
  script.subImageResult = -1;
  scripted::SetHolderScript(script);
  CMVCameraInterfacePrivate& session = Discovered();
  EXPECT_EQ(session.StartSlot(3, Window(8)), err::kSubImageFailed);
  // Only the sub-image failed, so the document camera keeps running although the call returned an
  // error. The caller still has a slot to stop.
  EXPECT_EQ(session.Settings(0).state, kSlotStarted);
  EXPECT_EQ(session.Settings(1).state, kSlotNotStarted);

  scripted::HolderScript failing;
  failing.runSourceResults = std::vector<bool>(6, false);
  scripted::SetHolderScript(failing);
  CMVCameraInterfacePrivate& other = Discovered();
  other.Settings(0).preferMjpg = false;
  EXPECT_EQ(other.StartSlot(3, Window(8)), err::kStartFailed);
  // All five attempts are made although preferMjpg is off. The space after "Start" keeps
  // StartSubImageSource entries out of the count.
  EXPECT_EQ(Journal().Count("Start "), 5);
}

// Stopping a slot that never started succeeds and leaves its state alone; only a bad device number
// is an error.
TEST_F(SessionTest, StopReleasesTheHolder) {
  CMVCameraInterfacePrivate& session = Discovered();
  EXPECT_EQ(session.StopSlot(2), 0);  // never started
  EXPECT_EQ(session.Settings(2).state, kSlotNoCamera);
  EXPECT_EQ(session.StopSlot(4), err::kBadDevice);
  EXPECT_EQ(session.StopSlot(-1), err::kBadDevice);

  EXPECT_EQ(session.StartSlot(0, Window(3)), 0);
  EXPECT_EQ(session.StartSlot(1, Window(4)), 0);
  EXPECT_EQ(session.StopSlot(0), 0);
  // Index -2 from the end is the last entry but one. Slot 0 stops its sources before the release,
  // while slot 1 is released without that call.
  EXPECT_EQ(Journal(0).calls.end()[-2], "StopSources");
  EXPECT_TRUE(Journal(0).released);
  EXPECT_EQ(session.Holder(0), nullptr);
  EXPECT_EQ(session.Settings(0).window, nullptr);
  EXPECT_EQ(session.Settings(0).state, kSlotNotStarted);
  EXPECT_EQ(session.StopSlot(1), 0);
  EXPECT_EQ(Journal(1).Count("StopSources"), 0);
  EXPECT_TRUE(Journal(1).released);
}

// Discovery resets the state but leaves the holder alive. StopSlot must therefore release by the
// holder it finds and not by the state, or the camera would stay open.
TEST_F(SessionTest, DiscoveryWhileStartedMarksTheSlotNotStarted) {
  CMVCameraInterfacePrivate& session = Discovered();
  EXPECT_EQ(session.StartSlot(0, Window(3)), 0);
  EXPECT_EQ(session.DiscoverDocumentSlot(), 0);
  EXPECT_EQ(session.Settings(0).state, kSlotNotStarted);
  EXPECT_FALSE(Journal().released);
  EXPECT_EQ(session.StopSlot(0), 0);
  EXPECT_TRUE(Journal().released);
}

TEST_F(SessionTest, TearDownReleasesEveryHolder) {
  CMVCameraInterfacePrivate& session = Discovered();
  session.StartSlot(0, Window(3));
  session.StartSlot(1, Window(4));
  // Destroys the session, so the reference above is dead from here on. The journals are kept
  // outside it and can still be read.
  session_.reset();
  EXPECT_TRUE(Journal(0).released);
  EXPECT_TRUE(Journal(1).released);
}

// What the streamer scan leaves in the document slot: model type 100, the
// address in the name, no USB ids.
void AsStreamer(DeviceSettings& s, const wchar_t* address) {
  s.modelType = 100;
  s.vid[0] = s.pid[0] = L'\0';
  // Fifteen characters fit the longest dotted address, such as 255.255.255.255. A shorter one is
  // padded with zeros, which clears the rest of an older name.
  std::wcsncpy(s.name, address, 15);
  s.state = kSlotNotStarted;
}

TEST_F(SessionTest, AStreamerStartsWithTheStreamerSourceAtItsAddress) {
  scripted::SetCameras({});
  CMVCameraInterfacePrivate& session = Discovered();
  AsStreamer(session.Settings(0), L"192.168.1.20");
  EXPECT_EQ(session.StartSlot(0, Window(3)), 0);
  EXPECT_EQ(Journal().sourceKind, 2);
  // The address stands where the vendor id would be and the product id is empty, hence the bare
  // colon.
  EXPECT_EQ(Journal().Count("Start 3 192.168.1.20: still=0"), 1) << Journal().Joined();
  EXPECT_EQ(session.StopSlot(0), 0);

  // A USB camera found later in the same slot gets a USB holder.
  scripted::SetCameras(TwoCameras());
  session.DiscoverDocumentSlot();
  session.DiscoverPortraitSlot();
  EXPECT_EQ(session.StartSlot(0, Window(3)), 0);
  EXPECT_EQ(Journal(1).sourceKind, 0);
  EXPECT_EQ(Journal(1).Count("Start 3 3C4D:A640"), 1);
  // Slot 1 never holds a streamer, whatever its model type.
  session.Settings(1).modelType = 100;
  EXPECT_EQ(session.StartSlot(1, Window(4)), 0);
  EXPECT_EQ(Journal(2).sourceKind, 0);
}

// A holder is reused only for its own kind of source. AsStreamer also sets the state to not
// started, so the same window is not refused, and the USB holder is stopped and released before
// the second one runs.
TEST_F(SessionTest, AHolderOfTheOtherKindIsReleasedBeforeTheStart) {
  CMVCameraInterfacePrivate& session = Discovered();
  ASSERT_EQ(session.StartSlot(0, Window(3)), 0);
  // A new discovery finds a streamer while the USB holder still runs.
  AsStreamer(session.Settings(0), L"10.0.0.7");
  EXPECT_EQ(session.StartSlot(0, Window(3)), 0);
  ASSERT_EQ(scripted::HolderJournals().size(), 2u);
  EXPECT_TRUE(Journal(0).released);
  EXPECT_EQ(Journal(0).Count("StopSources"), 1);
  EXPECT_EQ(Journal(1).sourceKind, 2);
  EXPECT_EQ(Journal(1).Count("Start 3 10.0.0.7:"), 1);
  EXPECT_EQ(session.Settings(0).state, kSlotStarted);
}

}  // namespace
}  // namespace mvcam
