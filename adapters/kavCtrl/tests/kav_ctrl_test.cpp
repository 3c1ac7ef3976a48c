// The camera control through dlopen: its class object, its dispatch
// interface by name and by number, its window's painting, registration and
// object safety, with the kav stand-in filming virtual cameras.
#include <gpy_camera.h>

#include <ck_test/test_env.h>
#include <ck_test/virtual_cameras.h>
#include <w32/com.h>
#include <w32/com/control.h>
#include <w32/path.h>
#include <w32/reg.h>
#include <w32/testing/ui.h>
#include <w32/unicode.h>
#include <w32/user.h>

#include <exported_names.h>
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// The same class id as in kClassKey below, once as a GUID and once as registry text; the two must
// change together.
W32_DEFINE_GUID(CLSID_Gpy, 0xEE5E0528, 0x6093, 0x479A, 0x86, 0x8F, 0x75, 0x16, 0x05, 0xEC, 0x75, 0xF7);
const wchar_t kClassKey[] = L"Software\\Classes\\CLSID\\{EE5E0528-6093-479A-868F-751605EC75F7}";

// Device 0 is the 320x240 camera and device 1 the 160x120 one. The paint cases choose between them
// by these numbers.
const char kTwoCameras[] =
    "[camera]\nname = Desk\nformats = RGB24 320x240\n"
    "[camera]\nname = Side\nformats = RGB24 160x120\n";

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using InstallFn = HRESULT (*)(BOOL, LPCWSTR);

// A file that can't be opened reads as an empty string, so a journal nobody has written to simply
// contains no calls.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

VARIANT Long(LONG v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I4;
  x.lVal = v;
  return x;
}

// Allocates a BSTR that CallId frees after the call, so every call needs a fresh Str rather than a
// reused one.
VARIANT Str(const std::wstring& text) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BSTR;
  x.bstrVal = SysAllocString(text.c_str());
  return x;
}

class KavCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    journal_ = ck_test::MakeTempDir("journal") + "/kav.log";
    const std::string script = ck_test::MakeTempDir("script") + "/kav.ini";
    std::ofstream(script) << "journal = " << journal_ << "\n";
    setenv("KAV_SCRIPT", script.c_str(), 1);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    lib_.reset(new ck_test::Library(ck_test::BinDir() + "/libkavCtrl.so"));
    ASSERT_TRUE(lib_->ok()) << lib_->error();
    auto getClassObject = lib_->Get<GetClassObjectFn>("DllGetClassObject");
    ASSERT_NE(getClassObject, nullptr);
    w32::ComPtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject(CLSID_Gpy, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf())), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(control_.GetAddressOf())),
              S_OK);
    // Pages may only name paths on the emulated drives.
    out_ = "C:\\kavout";
    std::filesystem::create_directories(w32::ToHostPath(out_));
  }
  // The order matters: the window is closed while the control still exists, and the control is
  // released before its library is unloaded, since the code of its Release lives there. COM is
  // shut down after both.
  void TearDown() override {
    if (page_) {
      Close();
      DestroyWindow(page_);
    }
    control_ = nullptr;
    lib_.reset();
    CoUninitialize();
    unsetenv("KAV_SCRIPT");
  }

  // The control in place in a page window of `width` x `height`.
  HWND Activate(int width = 320, int height = 240) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"KavPage";
    // The result is ignored because a later test in the same process finds the class registered
    // already.
    RegisterClassW(&wc);
    page_ = CreateWindowExW(0, L"KavPage", L"page", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                            nullptr);
    w32::ComPtr<IOleObject> ole;
    EXPECT_EQ(control_.As(&ole), S_OK);
    RECT r{0, 0, width, height};
    // In-place activation is what creates the control's window, as a child of the page at the
    // given rectangle. Without it a test has a control that can play but nothing to paint into.
    EXPECT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, page_, &r), S_OK);
    w32::ComPtr<IOleInPlaceObject> inplace;
    EXPECT_EQ(control_.As(&inplace), S_OK);
    HWND hwnd = nullptr;
    inplace->GetWindow(&hwnd);
    return hwnd;
  }
  // May run twice in a test: once from its body and again from TearDown, which goes by page_
  // alone.
  void Close() {
    w32::ComPtr<IOleObject> ole;
    if (control_ && SUCCEEDED(control_.As(&ole))) ole->Close(OLECLOSE_NOSAVE);
  }

  // Resolves the name first, as a script engine does, so an unknown name comes back as the error
  // of GetIDsOfNames and Invoke is not reached.
  HRESULT Call(const wchar_t* name, std::vector<VARIANT> args, VARIANT* result = nullptr) {
    DISPID id;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = control_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    return CallId(id, std::move(args), result);
  }
  HRESULT CallId(DISPID id, std::vector<VARIANT> args, VARIANT* result = nullptr) {
    // IDispatch takes arguments last first: for TakePictures(0, path) the path sits at index 0 and
    // the colour mode at index 1. The copies are shallow and share their strings with args.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    HRESULT hr = control_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
    // Clears the originals only; clearing the reversed copies too would free each string twice.
    for (VARIANT& v : args) VariantClear(&v);
    return hr;
  }
  std::string Journal() const { return ReadAll(journal_); }
  // Appending the line end makes the match run to the end of a journal line, so "-> 1" can't be
  // satisfied by "-> 10". The start of the line is not anchored.
  bool Journaled(const std::string& line) const { return Journal().find(line + "\n") != std::string::npos; }

  std::string journal_, out_;
  std::unique_ptr<ck_test::Library> lib_;
  w32::ComPtr<IDispatch> control_;
  HWND page_ = nullptr;
};

// The names stand in dispid order, so index 0 must resolve to 1 and index 10 to 11. Callers may
// use the numbers directly, which makes them part of the interface: a method added in the middle
// would break them.
TEST_F(KavCtrlTest, EveryMethodByNameAndNumber) {
  const wchar_t* names[] = {L"GetVersion", L"StartPlay2",   L"StopPlay",  L"openPropertyPage",
                            L"SetRotate",  L"SetColorMode", L"TakePictures", L"saveToPdf",
                            L"scanQR",     L"SetAutoDeskew", L"SetJPEGQt"};
  for (DISPID expected = 1; expected <= 11; ++expected) {
    DISPID id = 0;
    LPOLESTR name[] = {const_cast<LPOLESTR>(names[expected - 1])};
    ASSERT_EQ(control_->GetIDsOfNames(IID_NULL, name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    EXPECT_EQ(id, expected);
  }
  VARIANT version;
  VariantInit(&version);
  ASSERT_EQ(CallId(1, {}, &version), S_OK);
  ASSERT_EQ(version.vt, VT_BSTR);
  EXPECT_EQ(std::wstring(version.bstrVal), L"2.0.1.0, kav stand-in");
  VariantClear(&version);
}

TEST_F(KavCtrlTest, StartPlayOpensWithRotationAndRefusesUnknownDevices) {
  ck_test::VirtualCameraFile cameras(kTwoCameras);
  // Device 5 doesn't exist. The journal must show that the control refused it by itself, without
  // trying to open it.
  EXPECT_EQ(Call(L"StartPlay2", {Long(0), Long(5)}), E_FAIL);
  EXPECT_EQ(Journal().find("kavOpenDevice"), std::string::npos);
  EXPECT_EQ(Call(L"StartPlay2", {Long(1), Long(0)}), S_OK);
  EXPECT_NE(Journal().find("kavOpenDevice 0 "), std::string::npos);
  EXPECT_TRUE(Journaled("kavSetColorMode 0 0 -> 1"));
  // A vertical argument of 1 becomes a rotation of 90 degrees, set on the device after it is
  // opened.
  EXPECT_TRUE(Journaled("kavSetRotate 0 90 -> 1"));
  EXPECT_EQ(Call(L"StopPlay", {}), S_OK);
  EXPECT_TRUE(Journaled("kavCloseDevice 0 -> 1"));
}

// SetJPEGQt accepts out-of-range values with S_OK; the limits of 30 and 100 show up in the quality
// passed to kavSaveImage. So 10 is saved as 30, 150 as 100, and 60 stays as it is.
TEST_F(KavCtrlTest, JpegQualityIsClampedWhenAPictureIsTaken) {
  ck_test::VirtualCameraFile cameras(kTwoCameras);
  ASSERT_EQ(Call(L"StartPlay2", {Long(0), Long(0)}), S_OK);
  struct Case {
    LONG set;
    int saved;
  } cases[] = {{10, 30}, {150, 100}, {60, 60}};
  for (const Case& c : cases) {
    ASSERT_EQ(Call(L"SetJPEGQt", {Long(c.set)}), S_OK);
    const std::string path = out_ + "\\q" + std::to_string(c.set) + ".jpg";
    ASSERT_EQ(Call(L"TakePictures", {Long(0), Str(w32::Utf8ToWide(path))}), S_OK);
    EXPECT_TRUE(Journaled("kavSaveImage 0 " + path + " " + std::to_string(c.saved) + " -> 1")) << Journal();
  }
  EXPECT_EQ(cv::imread(w32::ToHostPath(out_ + "\\q60.jpg")).cols, 320);
}

TEST_F(KavCtrlTest, FrameBufferFollowsTheFrameSize) {
  ck_test::VirtualCameraFile cameras("[camera]\nname = Desk\nformats = RGB24 320x240\n");
  // Reaches past IDispatch to the C++ object for a value no dispatch method offers. The cast holds
  // because the object came from this class's own factory.
  auto* control = static_cast<kavctrl::GpyCamera*>(control_.Get());
  ASSERT_EQ(Call(L"StartPlay2", {Long(0), Long(0)}), S_OK);
  // The first fetch may come before the camera's first frame.
  EXPECT_TRUE(w32::testing::PumpUntil([&] { return control->FrameBufferSize() == 320u * 240 * 3; }));
  Call(L"StopPlay", {});
}

// The method always takes four path arguments, and the count says how many to use. A count of 2
// passes two pictures on, and a count of 6 is cut to 4 instead of reading beyond the slots.
TEST_F(KavCtrlTest, SaveToPdfFillsAtMostFourSlots) {
  ck_test::VirtualCameraFile cameras(kTwoCameras);
  ASSERT_EQ(Call(L"StartPlay2", {Long(0), Long(0)}), S_OK);
  const std::wstring a = w32::Utf8ToWide(out_ + "\\a.jpg");
  ASSERT_EQ(Call(L"TakePictures", {Long(0), Str(a)}), S_OK);
  const std::string pdf2 = out_ + "\\two.pdf";
  ASSERT_EQ(Call(L"saveToPdf", {Str(w32::Utf8ToWide(pdf2)), Long(2), Str(a), Str(a), Str(L""), Str(L"")}), S_OK);
  EXPECT_TRUE(Journaled("kavSaveToPDF " + pdf2 + " 2 -> 1")) << Journal();
  const std::string pdf6 = out_ + "\\six.pdf";
  ASSERT_EQ(Call(L"saveToPdf", {Str(w32::Utf8ToWide(pdf6)), Long(6), Str(a), Str(a), Str(a), Str(a)}), S_OK);
  EXPECT_TRUE(Journaled("kavSaveToPDF " + pdf6 + " 4 -> 1")) << Journal();
  // The path comes to 274 characters: 10 for the folder and its separator, 260 for the name and 4
  // for the extension. That is more than MAX_PATH, and it must be refused as an invalid argument
  // rather than cut short.
  const std::wstring longPath = w32::Utf8ToWide(out_ + "\\" + std::string(260, 'x') + ".jpg");
  EXPECT_EQ(Call(L"saveToPdf", {Str(w32::Utf8ToWide(pdf6)), Long(1), Str(longPath), Str(L""), Str(L""), Str(L"")}),
            E_INVALIDARG);
}

// The device is playing, so a refusal can only be about the path. One path names another drive,
// one climbs above the root of C:, and each is tried with all three methods that take a path.
TEST_F(KavCtrlTest, RefusedPathsTouchNothing) {
  ck_test::VirtualCameraFile cameras(kTwoCameras);
  ASSERT_EQ(Call(L"StartPlay2", {Long(0), Long(0)}), S_OK);
  const std::wstring outside = L"Z:\\tmp\\kav_refused.jpg";
  const std::wstring climbing = L"C:\\..\\..\\etc\\x.jpg";
  for (const std::wstring& bad : {outside, climbing, std::wstring()}) {
    EXPECT_EQ(Call(L"TakePictures", {Long(0), Str(bad)}), E_ACCESSDENIED);
    EXPECT_EQ(Call(L"saveToPdf", {Str(bad), Long(1), Str(L"C:\\a.jpg"), Str(L""), Str(L""), Str(L"")}),
              E_ACCESSDENIED);
    VARIANT text;
    // Initialised before the call so that VariantClear is valid even if the refused call leaves
    // the result untouched.
    VariantInit(&text);
    EXPECT_EQ(Call(L"scanQR", {Str(bad)}, &text), E_ACCESSDENIED);
    VariantClear(&text);
  }
  // Read once after all the refusals: not one of them may have got as far as the kav library.
  const std::string journal = Journal();
  EXPECT_EQ(journal.find("kavSaveImage"), std::string::npos);
  EXPECT_EQ(journal.find("kavSaveToPDF"), std::string::npos);
  EXPECT_EQ(journal.find("kavQRScan"), std::string::npos);
}

TEST_F(KavCtrlTest, ScanQrReadsACodeOrAnswersNothing) {
  const std::string coded = out_ + "\\code.png";
  // Needs the qrencode program on the machine. It is a host program, so it is given the host path,
  // while the control gets the C: path of the same file.
  ASSERT_EQ(std::system(("qrencode -s 8 -o '" + w32::ToHostPath(coded) + "' 'kav hello'").c_str()), 0);
  VARIANT text;
  VariantInit(&text);
  EXPECT_EQ(Call(L"scanQR", {Str(w32::Utf8ToWide(coded))}, &text), S_OK);
  ASSERT_EQ(text.vt, VT_BSTR);
  EXPECT_EQ(std::wstring(text.bstrVal), L"kav hello");
  VariantClear(&text);
  const std::string plain = out_ + "\\plain.png";
  cv::imwrite(w32::ToHostPath(plain), cv::Mat(64, 64, CV_8UC3, cv::Scalar(255, 255, 255)));
  // Finding no code is not an error: S_FALSE is still a success code, so a script receives the
  // text "nothing" instead of an exception.
  EXPECT_EQ(Call(L"scanQR", {Str(w32::Utf8ToWide(plain))}, &text), S_FALSE);
  EXPECT_EQ(std::wstring(text.bstrVal), L"nothing");
  VariantClear(&text);
}

// Aspect-fit placement of frames into the client area.
TEST(GpyCameraFit, WideTallAndSmallFrames) {
  struct Case {
    int fw, fh, cw, ch;
    kavctrl::GpyCamera::Placement expected;
  } cases[] = {
      {320, 120, 200, 300, {0, 112, 200, 75, HALFTONE}},      // wide in tall: centred vertically
      {120, 320, 300, 200, {112, 0, 75, 200, HALFTONE}},      // tall in wide: centred horizontally
      {100, 50, 400, 300, {0, 50, 400, 200, COLORONCOLOR}},   // small: grown
      {640, 480, 320, 240, {0, 0, 320, 240, HALFTONE}},
  };
  for (const Case& c : cases) {
    const auto p = kavctrl::GpyCamera::Fit(c.fw, c.fh, c.cw, c.ch);
    EXPECT_EQ(p.x, c.expected.x) << c.fw << "x" << c.fh;
    EXPECT_EQ(p.y, c.expected.y);
    EXPECT_EQ(p.width, c.expected.width);
    EXPECT_EQ(p.height, c.expected.height);
    EXPECT_EQ(p.stretchMode, c.expected.stretchMode);
  }
}

// The painted frame read back from the window's surface: white bands where
// the aspect-fit frame leaves the client area uncovered.
struct PaintCase {
  LONG vertical, device;
  int width, height;
  POINT painted, bands[2];
};

class KavCtrlPaint : public KavCtrlTest, public ::testing::WithParamInterface<PaintCase> {};

TEST_P(KavCtrlPaint, FrameIsPaintedAspectFit) {
  const PaintCase& c = GetParam();
  ck_test::VirtualCameraFile cameras(kTwoCameras);
  // Activated before the start, so the preview has a window to paint into from its first frame.
  HWND hwnd = Activate(c.width, c.height);
  ASSERT_NE(hwnd, nullptr);
  ASSERT_EQ(Call(L"StartPlay2", {Long(c.vertical), Long(c.device)}), S_OK);
  // Waits for the point to stop being white, since the first frame arrives some time after
  // StartPlay2 returns.
  EXPECT_TRUE(w32::testing::PumpUntil(
      [&] { return w32::testing::WindowPixel(hwnd, c.painted.x, c.painted.y, false) != RGB(255, 255, 255); }));
  // Checked only after the frame has shown; on a window not yet painted white bands would prove
  // nothing.
  for (const POINT& band : c.bands)
    EXPECT_EQ(w32::testing::WindowPixel(hwnd, band.x, band.y, false), RGB(255, 255, 255)) << band.x << "," << band.y;
  Call(L"StopPlay", {});
}

INSTANTIATE_TEST_SUITE_P(
    Frames, KavCtrlPaint,
    ::testing::Values(
        // 320x240 into 200x300: 200x150 at y 75, centred vertically.
        PaintCase{0, 0, 200, 300, {190, 150}, {{100, 30}, {100, 270}}},
        // Turned to 240x320 into 300x200: 150x200 at x 75, centred horizontally.
        PaintCase{1, 0, 300, 200, {150, 190}, {{30, 100}, {270, 100}}},
        // 160x120 grown into 400x200: 266x200 at x 67.
        PaintCase{0, 1, 400, 200, {200, 190}, {{30, 100}, {370, 100}}}));

// The contained "Static" window shows the version up to its comma until
// a device is started.
TEST_F(KavCtrlTest, ContainedWindowShowsTheVersion) {
  ck_test::VirtualCameraFile cameras(kTwoCameras);
  HWND hwnd = Activate();
  ASSERT_NE(hwnd, nullptr);
  // The label is looked up as a child of the control's window by its window class, as the control
  // gives no access to it.
  HWND label = FindWindowExW(hwnd, nullptr, L"Static", nullptr);
  ASSERT_NE(label, nullptr);
  wchar_t text[64] = {};
  GetWindowTextW(label, text, 64);
  EXPECT_EQ(std::wstring(text), L"2.0.1.0");
  // The text is read right after the call without pumping messages, so StartPlay2 itself has to
  // clear the label before it returns.
  ASSERT_EQ(Call(L"StartPlay2", {Long(0), Long(0)}), S_OK);
  GetWindowTextW(label, text, 64);
  EXPECT_EQ(std::wstring(text), L"");
}

// StopPlay is never called here. Closing the control destroys its window, and that alone has to
// end the preview, close the device and put device() back to -1, its value when nothing plays.
TEST_F(KavCtrlTest, DestroyingTheWindowStopsThePreview) {
  ck_test::VirtualCameraFile cameras(kTwoCameras);
  HWND hwnd = Activate();
  ASSERT_NE(hwnd, nullptr);
  ASSERT_EQ(Call(L"StartPlay2", {Long(0), Long(0)}), S_OK);
  Close();
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(Journaled("kavCloseDevice 0 -> 1"));
  EXPECT_EQ(static_cast<kavctrl::GpyCamera*>(control_.Get())->device(), -1);
}

// The command line of DllInstall selects the hive, with USER meaning the current user. Each round
// removes its entries before the next begins, so the ProgID lookup in the second can't be answered
// by what the first one wrote.
TEST_F(KavCtrlTest, RegistrationPerUserAndPerMachine) {
  auto install = lib_->Get<InstallFn>("DllInstall");
  ASSERT_NE(install, nullptr);
  struct Case {
    const wchar_t* commandLine;
    HKEY root;
  } cases[] = {{L"USER", HKEY_CURRENT_USER}, {L"", HKEY_LOCAL_MACHINE}};
  for (const Case& c : cases) {
    ASSERT_EQ(install(TRUE, c.commandLine), S_OK);
    std::wstring value;
    ASSERT_TRUE(w32::reg::GetString(c.root, kClassKey, L"", &value));
    EXPECT_EQ(value, L"GpyCamera Class");
    ASSERT_TRUE(w32::reg::GetString(c.root, std::wstring(kClassKey) + L"\\MiscStatus\\1", L"", &value));
    // The registry holds kMiscStatus as decimal text, so a change to that constant has to be
    // repeated here.
    EXPECT_EQ(value, L"131473");
    ASSERT_TRUE(w32::reg::GetString(c.root, L"Software\\Classes\\kavCtrl.GpyCamera\\CurVer", L"", &value));
    EXPECT_EQ(value, L"kavCtrl.GpyCamera.1");
    CLSID clsid{};
    // Goes through COM's own lookup instead of reading the key, which shows that the ProgID leads
    // to the class in either hive.
    EXPECT_EQ(CLSIDFromProgID(L"kavCtrl.GpyCamera.1", &clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_Gpy));
    ASSERT_EQ(install(FALSE, c.commandLine), S_OK);
    EXPECT_FALSE(w32::reg::KeyExists(c.root, kClassKey));
  }
}

TEST_F(KavCtrlTest, SafeForScriptingAndInitialisation) {
  w32::ComPtr<IObjectSafety> safety;
  ASSERT_EQ(control_.As(&safety), S_OK);
  DWORD supported = 0, enabled = 0;
  ASSERT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
  // Tests the one bit, so further supported options wouldn't fail it.
  EXPECT_TRUE(supported & INTERFACESAFE_FOR_UNTRUSTED_CALLER);
  EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                              INTERFACESAFE_FOR_UNTRUSTED_CALLER),
            S_OK);
}

// Compares the whole list as one text, so an extra exported symbol fails the test just as a
// missing one does.
TEST_F(KavCtrlTest, ExportsExactlyItsFive) {
  const std::string out = adapter_test::ExportedNames("libkavCtrl.so");
  EXPECT_EQ(out, "DllCanUnloadNow\nDllGetClassObject\nDllInstall\nDllRegisterServer\nDllUnregisterServer\n");
}

}  // namespace
