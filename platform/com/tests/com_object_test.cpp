#include "test_interfaces.h"

#include <w32/com.h>

#include <gtest/gtest.h>

namespace comtest {
int Thing::live = 0;
}

namespace {

using comtest::Thing;

TEST(ComObject, AnswersItsInterfacesWithOneIdentity) {
  {
    w32::ComPtr<Thing> thing = w32::MakeComObject<Thing>();
    EXPECT_EQ(Thing::live, 1);
    w32::ComPtr<ITestCounter> counter;
    ASSERT_EQ(thing.As(&counter), S_OK);
    w32::ComPtr<ITestName> name;
    ASSERT_EQ(counter.As(&name), S_OK);
    w32::ComPtr<IUnknown> u1, u2;
    ASSERT_EQ(counter.As(&u1), S_OK);
    ASSERT_EQ(name.As(&u2), S_OK);
    EXPECT_EQ(u1.Get(), u2.Get());  // one IUnknown whichever way it is asked

    LONG v = 0;
    counter->Next(&v);
    counter->Next(&v);
    EXPECT_EQ(v, 2);
    BSTR text = nullptr;
    ASSERT_EQ(name->Name(&text), S_OK);
    EXPECT_STREQ(text, L"thing");
    SysFreeString(text);

    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(thing->QueryInterface(IID_IDispatch, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(thing->QueryInterface(IID_ITestName, nullptr), E_POINTER);
  }
  EXPECT_EQ(Thing::live, 0);  // every reference was given back
}

TEST(ComPtr, OwnsExactlyOneReference) {
  ITestCounter* raw = nullptr;
  {
    w32::ComPtr<Thing> thing = w32::MakeComObject<Thing>();
    ASSERT_EQ(thing->QueryInterface(IID_ITestCounter, reinterpret_cast<void**>(&raw)), S_OK);
    EXPECT_EQ(raw->AddRef(), 3u);
    EXPECT_EQ(raw->Release(), 2u);

    w32::ComPtr<ITestCounter> a(raw);  // AddRef
    w32::ComPtr<ITestCounter> b = a;   // AddRef
    w32::ComPtr<ITestCounter> c = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_TRUE(c == a);
    ITestCounter* out = nullptr;
    ASSERT_EQ(c.CopyTo(&out), S_OK);
    out->Release();
    c = nullptr;
    w32::ComPtr<ITestCounter> adopted;
    adopted.Attach(raw);  // takes over the QueryInterface reference
    raw = nullptr;
    ITestCounter* detached = adopted.Detach();
    EXPECT_FALSE(adopted);
    detached->Release();
    EXPECT_EQ(Thing::live, 1);
  }
  EXPECT_EQ(Thing::live, 0);
}

}  // namespace
