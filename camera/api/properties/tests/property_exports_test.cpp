// The property exports through the built library: capture settings of
// stopped slots (they need no camera), device 3 as slot 0, and device
// properties, which need a started slot.
#include <ck_test/test_env.h>
#include <w32/types.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Binds the exports from the built library by name and gives each test a session of its own. No
// test starts a camera.
class PropertyExports : public ::testing::Test {
 protected:
  void SetUp() override {
    // Gives the session a new temporary folder; this comes before init(), and the 1 replaces a TMP
    // that is already set.
    setenv("TMP", ck_test::MakeTempDir("tmp").c_str(), 1);
    ASSERT_TRUE(lib_.ok()) << lib_.error();
    init = lib_.Get<int (*)()>("M_InitDevice");
    release = lib_.Get<int (*)()>("M_ReleaseDevice");
    getLastError = lib_.Get<int (*)(wchar_t*, int*)>("M_GetLastError");
    setImage = lib_.Get<int (*)(int, int, int)>("M_SetImageProperty");
    // This name and the next are mangled C++ ones; the part after the two ints stands for three
    // int references.
    getImage = lib_.Get<int (*)(int, int, int&, int&, int&)>("_Z18M_GetImagePropertyiiRiS_S_");
    setDevice = lib_.Get<int (*)(int, int, int)>("_Z19M_SetDevicePropertyiii");
    ASSERT_TRUE(init && release && getLastError && setImage && getImage && setDevice);
    init();
  }
  void TearDown() override {
    // TearDown also runs when an assertion stopped SetUp early, and release is then still null.
    if (release) release();
  }
  // Joins text and number into one string, so that a single comparison covers both, as in
  // "...(Error801)|801".
  std::wstring LastError() {
    wchar_t text[512];
    int code = 0;
    getLastError(text, &code);
    return std::wstring(text) + L"|" + std::to_wstring(code);
  }

  ck_test::Library lib_{ck_test::BinDir() + "/libMVCameraInterface.so"};
  int (*init)() = nullptr;
  int (*release)() = nullptr;
  int (*getLastError)(wchar_t*, int*) = nullptr;
  int (*setImage)(int, int, int) = nullptr;
  int (*getImage)(int, int, int&, int&, int&) = nullptr;
  int (*setDevice)(int, int, int) = nullptr;
};

TEST_F(PropertyExports, ImagePropertiesOfStoppedSlots) {
  int value = 0, minimum = 0, maximum = 0;
  // Property 0 sets both resolutions, so reading property 2 must give the 300 back.
  EXPECT_EQ(setImage(0, 0, 300), 1);
  ASSERT_EQ(getImage(0, 2, value, minimum, maximum), 1);
  EXPECT_EQ(value, 300);
  EXPECT_EQ(minimum, 96);
  EXPECT_EQ(maximum, 400);
  // The export itself only returns 1 or 0; which check failed is told by the last error, here 801
  // for a dpi one below the minimum.
  EXPECT_EQ(setImage(0, 1, 95), 0);
  EXPECT_EQ(LastError(), L"设置图像参数失败(Error801)|801");
  EXPECT_EQ(setImage(0, 1, 96), 1);
  EXPECT_EQ(setImage(0, 1, 400), 1);
  EXPECT_EQ(setImage(1, 6, -20), 1);
  EXPECT_EQ(setImage(1, 6, 21), 0);
  EXPECT_EQ(LastError(), L"设置图像参数失败(Error808)|808");
  // The margin was accepted by the setter just before, but reading it counts as an unknown
  // property.
  EXPECT_EQ(getImage(1, 6, value, minimum, maximum), 0);
  EXPECT_EQ(LastError(), L"获取图像参数失败(Error800)|800");
  EXPECT_EQ(setImage(2, 5, 2), 0);
  EXPECT_EQ(LastError(), L"设置图像参数失败(Error805)|805");
  EXPECT_EQ(setImage(2, 4, -1), 0);
  EXPECT_EQ(LastError(), L"设置图像参数失败(Error803)|803");
}

TEST_F(PropertyExports, MissingOutputsAreRefused) {
  // A caller in C passes pointers: bound here as such, null ones included.
  auto get = lib_.Get<int (*)(int, int, int*, int*, int*)>("_Z18M_GetImagePropertyiiRiS_S_");
  // The same symbol as getImage under a pointer type. This works because a reference parameter is
  // passed as an address.
  ASSERT_TRUE(get);
  int value = 0, minimum = 0, maximum = 0;
  // Each output is missing once on its own, then all together, so no check can stand in for
  // another.
  const struct {
    int* value;
    int* minimum;
    int* maximum;
  } cases[] = {{nullptr, &minimum, &maximum}, {&value, nullptr, &maximum}, {&value, &minimum, nullptr},
               {nullptr, nullptr, nullptr}};
  for (auto& c : cases) {
    EXPECT_EQ(get(0, 2, c.value, c.minimum, c.maximum), 0);
    EXPECT_EQ(LastError(), L"传入的参数非法(Error-4)|-4");
  }
  // The same call with all outputs present succeeds, so the refusals came from the null pointers.
  EXPECT_EQ(get(0, 2, &value, &minimum, &maximum), 1);
}

TEST_F(PropertyExports, DeviceThreeIsTheDocumentSlot) {
  int value = 0, minimum = 0, maximum = 0;
  // Setting through device 3 writes the settings of slot 0, which the next read confirms.
  EXPECT_EQ(setImage(3, 3, 80), 1);
  ASSERT_EQ(getImage(0, 3, value, minimum, maximum), 1);
  EXPECT_EQ(value, 80);
  ASSERT_EQ(getImage(1, 3, value, minimum, maximum), 1);
  EXPECT_EQ(value, 60);  // the default
  // Only the setter maps device 3 to slot 0; the getter takes 0 to 2 and answers -1.
  EXPECT_EQ(getImage(3, 3, value, minimum, maximum), 0);
  EXPECT_EQ(LastError(), L"获取图像参数失败(Error-1)|-1");
  EXPECT_EQ(setImage(4, 3, 80), 0);
  EXPECT_EQ(LastError(), L"设置图像参数失败(Error-1)|-1");
}

TEST_F(PropertyExports, DevicePropertiesNeedAStartedSlot) {
  // 150 is no property at all, yet it gives -2 like the rest: the started slot is checked before
  // the number is looked at.
  for (int property : {0, 1, 2, 100, 200, 150}) {
    EXPECT_EQ(setDevice(0, property, 1), 0) << property;
    EXPECT_EQ(LastError(), L"设置设备参数失败(Error-2)|-2") << property;
  }
  // The device range is checked before the started slot, so 3 gives -1 and not -2.
  EXPECT_EQ(setDevice(3, 0, 1), 0);
  EXPECT_EQ(LastError(), L"设置设备参数失败(Error-1)|-1");
  // From here on there is no session, and that check comes before the device and property checks
  // in all three exports.
  release();
  EXPECT_EQ(setDevice(0, 0, 1), 0);
  EXPECT_EQ(LastError(), L"设备未初始化(Error-3)|-3");
  // Can stay unset, as the call fails before it writes them.
  int value, minimum, maximum;
  EXPECT_EQ(getImage(0, 0, value, minimum, maximum), 0);
  EXPECT_EQ(LastError(), L"设备未初始化(Error-3)|-3");
  EXPECT_EQ(setImage(0, 0, 200), 0);
  EXPECT_EQ(LastError(), L"设备未初始化(Error-3)|-3");
}

}  // namespace
