#include "test_interfaces.h"

#include <w32/com.h>

#include <gtest/gtest.h>

namespace {

using comtest::Thing;
using comtest::ThingFactory;

class ClassRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
  void TearDown() override {
    CoUninitialize();
    EXPECT_EQ(Thing::live, 0);
  }
};

TEST_F(ClassRegistryTest, RegisteredFactoryServesCreateInstanceUntilRevoked) {
  auto factory = w32::MakeComObject<ThingFactory>();
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_TestThing, factory.Get(), CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  {
    w32::ComPtr<ITestCounter> counter;
    ASSERT_EQ(CoCreateInstance(CLSID_TestThing, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                               reinterpret_cast<void**>(counter.GetAddressOf())),
              S_OK);
    LONG v = 0;
    counter->Next(&v);
    EXPECT_EQ(v, 1);
    void* p = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TestThing, factory.Get(), CLSCTX_ALL, IID_IUnknown, &p),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(CLSID_TestThing, nullptr, CLSCTX_ALL, IID_IDispatch, &p),
              E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
  }
  ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_TestThing, nullptr, CLSCTX_ALL, IID_IUnknown, &p),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(CoCreateInstance(CLSID_TestThing, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr),
            E_POINTER);
}

// A library's exported entry point, as DllGetClassObject is written.
HRESULT TestGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (!IsEqualCLSID(clsid, CLSID_TestThing)) return CLASS_E_CLASSNOTAVAILABLE;
  auto factory = w32::MakeComObject<ThingFactory>();
  return factory->QueryInterface(riid, object);
}

TEST_F(ClassRegistryTest, LibraryEntryPointsAndTheResolver) {
  DWORD cookie = 0;
  ASSERT_EQ(w32::RegisterClassEntry(CLSID_TestThing, TestGetClassObject, &cookie), S_OK);
  w32::ComPtr<ITestName> name;
  ASSERT_EQ(CoCreateInstance(CLSID_TestThing, nullptr, CLSCTX_ALL, IID_ITestName,
                             reinterpret_cast<void**>(name.GetAddressOf())),
            S_OK);
  name = nullptr;
  CoRevokeClassObject(cookie);

  int asked = 0;
  w32::SetClassResolver([&asked](REFCLSID clsid) -> LPFNGETCLASSOBJECT {
    ++asked;
    return IsEqualCLSID(clsid, CLSID_TestThing) ? TestGetClassObject : nullptr;
  });
  w32::ComPtr<IClassFactory> factory;
  EXPECT_EQ(CoGetClassObject(CLSID_TestThing, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(factory.GetAddressOf())),
            S_OK);
  void* p = nullptr;
  EXPECT_EQ(CoCreateInstance(IID_IUnknown, nullptr, CLSCTX_ALL, IID_IUnknown, &p),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(asked, 2);
  w32::SetClassResolver(nullptr);
  factory = nullptr;
}

}  // namespace
