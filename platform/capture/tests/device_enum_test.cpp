// The system device enumerator over virtual cameras: what it lists, what a
// moniker's property bag says, and the empty cases.
#include "capture_test_util.h"

namespace {

using capturetest::CameraFile;
using capturetest::ComScope;
using capturetest::Create;
using capturetest::ReadProperty;
using capturetest::VideoMonikers;

// The first camera mixes upper and lower case in its ids to show how paths are normalised. The
// second gives no instance, so it has to receive one of its own.
const char kTwoCameras[] = R"(
# a document camera and a portrait camera
[camera]
vid = 3c4d
pid = A1F4
instance = 2a5c1c2b&0&0000
name = Document Camera
formats = YUY2 64x48
fps = 100

[camera]
vid = 1E4E
pid = 0109
name = Portrait Camera
formats = MJPG 32x24
)";

// The cameras are listed in the order of the description, which the other tests here rely on when
// they index the monikers.
TEST(DeviceEnumerator, ListsEachCameraWithItsNameAndPath) {
  ComScope com;
  CameraFile file(kTwoCameras);
  auto monikers = VideoMonikers();
  ASSERT_EQ(monikers.size(), 2u);
  EXPECT_EQ(ReadProperty(monikers[0].Get(), L"FriendlyName"), L"Document Camera");
  // The path is all lower case, although the pid was written A1F4. The offset of 34 adds up as 8
  // for the prefix up to "usb#", 24 for the ids and "mi_00#", and 2 for "6&"; ids of another
  // length would move the instance.
  std::wstring path = ReadProperty(monikers[0].Get(), L"DevicePath");
  EXPECT_EQ(path, L"\\\\?\\usb#vid_3c4d&pid_a1f4&mi_00#6&2a5c1c2b&0&0000"
                  L"#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global");
  // Code written for Windows finds the instance text at character 34.
  EXPECT_EQ(path.substr(34, 8), L"2a5c1c2b");
  EXPECT_EQ(ReadProperty(monikers[1].Get(), L"FriendlyName"), L"Portrait Camera");
  std::wstring second = ReadProperty(monikers[1].Get(), L"DevicePath");
  EXPECT_NE(second.find(L"vid_1e4e&pid_0109"), std::wstring::npos);
  // Comparing from character 34 leaves out the vendor and product ids, which differ anyway.
  EXPECT_NE(second.substr(34), path.substr(34));  // each camera its own instance
}

TEST(DeviceEnumerator, PropertyBagAnswersLikeWindows) {
  ComScope com;
  CameraFile file(kTwoCameras);
  auto monikers = VideoMonikers();
  ASSERT_FALSE(monikers.empty());
  w32::ComPtr<IPropertyBag> bag;
  ASSERT_EQ(monikers[0]->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                       reinterpret_cast<void**>(bag.ReleaseAndGetAddressOf())),
            S_OK);
  VARIANT v;
  // Callers often set only the type they want; what else the variant holds
  // is not theirs to free.
  v.vt = VT_BSTR;
  // A pointer that must not be freed: Read has to overwrite it without clearing the variant first.
  v.bstrVal = reinterpret_cast<BSTR>(0x1234);
  ASSERT_EQ(bag->Read(L"FriendlyName", &v, nullptr), S_OK);
  EXPECT_STREQ(v.bstrVal, L"Document Camera");
  // The variant now owns a real string, so this time it is cleared.
  VariantClear(&v);
  // A caller that asks for a number isn't given a converted string; the read is refused.
  v.vt = VT_I4;
  EXPECT_EQ(bag->Read(L"FriendlyName", &v, nullptr), DISP_E_TYPEMISMATCH);
  // Starting from empty lets the check after the failed read show that nothing was written.
  VariantInit(&v);
  EXPECT_EQ(bag->Read(L"Unknown", &v, nullptr), E_INVALIDARG);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(bag->Read(L"FriendlyName", nullptr, nullptr), E_POINTER);
  EXPECT_EQ(bag->Write(L"FriendlyName", &v), E_ACCESSDENIED);
  // A value other than null shows that the failed call resets the pointer.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(monikers[0]->BindToStorage(nullptr, nullptr, IID_IBaseFilter, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);

  LPOLESTR name = nullptr;
  ASSERT_EQ(monikers[0]->GetDisplayName(nullptr, nullptr, &name), S_OK);
  // Finding the text at position 0 makes this a prefix check; the rest of the name isn't compared.
  EXPECT_EQ(std::wstring(name).rfind(L"@device:pnp:\\\\?\\usb#vid_3c4d", 0), 0u);
  CoTaskMemFree(name);
  EXPECT_EQ(monikers[0]->IsEqual(monikers[0].Get()), S_OK);
  EXPECT_EQ(monikers[0]->IsEqual(monikers[1].Get()), S_FALSE);
}

// The last two cases do have cameras described, but ask for a category they don't belong to.
TEST(DeviceEnumerator, EmptyOrUnknownCategoryGivesFalseAndNoEnumerator) {
  ComScope com;
  auto devices = Create<ICreateDevEnum>(CLSID_SystemDeviceEnum);
  struct Case {
    const char* text;  // null: no description file at all
    const GUID* category;
  } cases[] = {
      {nullptr, &CLSID_VideoInputDeviceCategory},
      {"# no cameras\n", &CLSID_VideoInputDeviceCategory},
      {kTwoCameras, &CLSID_AudioInputDeviceCategory},
      {kTwoCameras, &IID_IUnknown},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CameraFile> file;
    // The description lives for one pass of the loop, so it can't leak into the next case.
    if (c.text) file = std::make_unique<CameraFile>(c.text);
    // Set to a value other than null, so the check below proves that the call cleared it.
    IEnumMoniker* monikers = reinterpret_cast<IEnumMoniker*>(1);
    EXPECT_EQ(devices->CreateClassEnumerator(*c.category, &monikers, 0), S_FALSE);
    EXPECT_EQ(monikers, nullptr);
  }
}

// There is deliberately no ComScope here. The test depends on COM not being initialised on this
// thread, so one left open by an earlier test would make it fail.
TEST(DeviceEnumerator, ClassesNeedComOnTheThread) {
  w32::ComPtr<ICreateDevEnum> devices;
  EXPECT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                             IID_ICreateDevEnum,
                             reinterpret_cast<void**>(devices.ReleaseAndGetAddressOf())),
            CO_E_NOTINITIALIZED);
}

TEST(DeviceEnumerator, MonikerEnumeratorFollowsTheComRules) {
  ComScope com;
  CameraFile file(kTwoCameras);
  auto devices = Create<ICreateDevEnum>(CLSID_SystemDeviceEnum);
  w32::ComPtr<IEnumMoniker> monikers;
  ASSERT_EQ(devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory,
                                           monikers.ReleaseAndGetAddressOf(), 0),
            S_OK);
  IMoniker* batch[3] = {};
  // Without a place for the count, a caller asking for several couldn't know how many it got. The
  // refused call must not move the position, as the next one still finds both cameras.
  EXPECT_EQ(monikers->Next(3, batch, nullptr), E_INVALIDARG);
  ULONG fetched = 0;
  // Three are asked for and two exist: the two are handed over and S_FALSE reports the shortfall.
  EXPECT_EQ(monikers->Next(3, batch, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 2u);
  for (ULONG i = 0; i < fetched; ++i) batch[i]->Release();
  EXPECT_EQ(monikers->Reset(), S_OK);
  EXPECT_EQ(monikers->Skip(1), S_OK);
  w32::ComPtr<IEnumMoniker> copy;
  // The clone takes over the position after the skip, so its first item is the second camera.
  ASSERT_EQ(monikers->Clone(copy.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(copy->Next(1, batch, nullptr), S_OK);
  EXPECT_EQ(capturetest::ReadProperty(batch[0], L"FriendlyName"), L"Portrait Camera");
  batch[0]->Release();
  // The clone's Next didn't move the original, which still has one item left, fewer than the 5 to
  // skip.
  EXPECT_EQ(monikers->Skip(5), S_FALSE);
}

}  // namespace
