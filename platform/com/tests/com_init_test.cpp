#include <w32/com.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Each case runs on a thread of its own so that the counts start at zero.
template <class Fn>
void OnFreshThread(Fn fn) {
  std::thread(fn).join();
}

TEST(ComInit, FirstCallSucceedsLaterOnesCountAndAModeChangeIsRefused) {
  OnFreshThread([] {
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    CoUninitialize();
    // Still initialised once: the mode is still the apartment's.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    OleUninitialize();
    CoUninitialize();
    // Balanced: a new first call, in another mode.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), RPC_E_CHANGED_MODE);
    CoUninitialize();
    CoUninitialize();  // one too many: ignored
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
  });
}

TEST(ComInit, InitialisationIsPerThread) {
  OnFreshThread([] {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    HRESULT other = E_FAIL;
    std::thread([&] {
      other = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      CoUninitialize();
    }).join();
    EXPECT_EQ(other, S_OK);
    CoUninitialize();
  });
}

TEST(ComInit, CreatingWithoutInitialisationFails) {
  OnFreshThread([] {
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(IID_IUnknown, nullptr, CLSCTX_ALL, IID_IUnknown, &p),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(p, nullptr);
    // A thread in the multithreaded apartment lets every thread use COM.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HRESULT fromOther = S_OK;
    std::thread([&] {
      void* q = nullptr;
      fromOther = CoCreateInstance(IID_IUnknown, nullptr, CLSCTX_ALL, IID_IUnknown, &q);
    }).join();
    EXPECT_EQ(fromOther, REGDB_E_CLASSNOTREG);
    CoUninitialize();
  });
}

}  // namespace
