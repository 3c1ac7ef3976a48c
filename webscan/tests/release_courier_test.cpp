// A worker's last reference goes back to the thread that made the courier.
#include "release_courier.h"

#include "script_array_fake.h"

#include <w32/testing/ui.h>

#include <gtest/gtest.h>

#include <thread>

namespace velmora {
namespace {

// A page object that notes the thread it is destroyed on.
class Watched : public ScriptArray {
 public:
  explicit Watched(std::thread::id* destroyedOn) : destroyedOn_(destroyedOn) {}
  ~Watched() override { *destroyedOn_ = std::this_thread::get_id(); }

 private:
  std::thread::id* destroyedOn_;
};

// A courier holding the last reference: the page has let its object go.
HWND CourierOfALetGoObject(std::thread::id* destroyedOn) {
  auto object = w32::MakeComObject<Watched>(destroyedOn);
  return MakeReleaseCourier(object.Get());
}

TEST(ReleaseCourier, TheLastReleaseRunsOnTheCouriersThread) {
  std::thread::id destroyedOn;
  HWND courier = CourierOfALetGoObject(&destroyedOn);
  ASSERT_NE(courier, nullptr);
  EXPECT_EQ(destroyedOn, std::thread::id());

  std::thread([courier] { SendCourierHome(courier); }).join();
  EXPECT_EQ(destroyedOn, std::thread::id());  // nothing happens on the worker
  EXPECT_TRUE(w32::testing::PumpUntil([&] { return destroyedOn != std::thread::id(); }));
  EXPECT_EQ(destroyedOn, std::this_thread::get_id());
  EXPECT_FALSE(IsWindow(courier));
}

TEST(ReleaseCourier, ACourierTornDownWithItsWindowsReleasesToo) {
  std::thread::id destroyedOn;
  HWND courier = CourierOfALetGoObject(&destroyedOn);
  ASSERT_NE(courier, nullptr);
  DestroyWindow(courier);
  EXPECT_EQ(destroyedOn, std::this_thread::get_id());
  SendCourierHome(courier);  // late: nothing left to do
  w32::testing::PumpPending();
}

}  // namespace
}  // namespace velmora
