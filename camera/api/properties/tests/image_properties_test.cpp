// Capture settings by number: every range at both bounds and just beyond,
// and what reading gives back.
#include "api/properties/image_properties.h"

#include <gtest/gtest.h>

#include "api/frame/error_codes.h"

namespace {

using mvcam::DeviceSettings;
namespace err = mvcam::err;

// Every case starts from a fresh record, so a value stored by one cannot hide a failure in the
// next.
DeviceSettings Defaults() {
  DeviceSettings s;
  mvcam::ResetDeviceSettings(s);
  return s;
}

// The record's capture settings, to see what a call changed.
struct Stored {
  int xDpi, yDpi, quality, enhance, perspective, margin;
  bool operator==(const Stored& o) const {
    return xDpi == o.xDpi && yDpi == o.yDpi && quality == o.quality && enhance == o.enhance &&
           perspective == o.perspective && margin == o.margin;
  }
};
// The order here must follow Stored's members: all are plain ints, so two swapped fields would
// still compile.
Stored Of(const DeviceSettings& s) {
  return {s.xDpi, s.yDpi, s.jpegQuality, s.enhance, s.perspective, s.cutMargin};
}

// The limits are written out again here and not taken from the implementation, so a changed bound
// there makes this test fail.
TEST(ImagePropertiesTest, RangesAtBothBounds) {
  struct Case {
    int property, low, high, refusal;
  } cases[] = {
      {0, 96, 400, err::kBadDpi},         {1, 96, 400, err::kBadDpi},          {2, 96, 400, err::kBadDpi},
      {3, 10, 100, err::kBadJpegQuality}, {4, 0, 1, err::kBadEnhanceFlag},     {5, 0, 1, err::kBadPerspectiveFlag},
      {6, -20, 20, err::kBadCutMargin},
  };
  for (const Case& c : cases) {
    for (int value : {c.low, c.high}) {
      DeviceSettings s = Defaults();
      EXPECT_EQ(mvcam::SetImageProperty(s, c.property, value), 0) << c.property << " = " << value;
    }
    // One step beyond each bound, for example 95 and 401 for the resolutions or -21 and 21 for the
    // margin.
    for (int value : {c.low - 1, c.high + 1}) {
      DeviceSettings s = Defaults();
      // Taken before the call, so that the comparison covers all six settings and not only the one
      // addressed.
      Stored before = Of(s);
      EXPECT_EQ(mvcam::SetImageProperty(s, c.property, value), c.refusal) << c.property << " = " << value;
      EXPECT_TRUE(Of(s) == before) << c.property << " = " << value;
    }
    // Property 6, the cut margin, can be set but not read, so it has no range to report.
    if (c.property <= 5) {
      DeviceSettings s = Defaults();
      // No bound of properties 0 to 5 is -1, so an output left unwritten fails the comparison.
      int value = -1, minimum = -1, maximum = -1;
      ASSERT_EQ(mvcam::GetImageProperty(s, c.property, value, minimum, maximum), 0);
      EXPECT_EQ(minimum, c.low);
      EXPECT_EQ(maximum, c.high);
    }
  }
}

TEST(ImagePropertiesTest, EachPropertyStoresItsField) {
  DeviceSettings s = Defaults();
  // Writes both resolutions; the next two calls then replace them one at a time, with different
  // values, so a mix-up of the two would show.
  ASSERT_EQ(mvcam::SetImageProperty(s, 0, 300), 0);
  EXPECT_EQ(s.xDpi, 300);
  EXPECT_EQ(s.yDpi, 300);
  ASSERT_EQ(mvcam::SetImageProperty(s, 1, 150), 0);
  ASSERT_EQ(mvcam::SetImageProperty(s, 2, 200), 0);
  ASSERT_EQ(mvcam::SetImageProperty(s, 3, 80), 0);
  ASSERT_EQ(mvcam::SetImageProperty(s, 4, 1), 0);
  ASSERT_EQ(mvcam::SetImageProperty(s, 5, 1), 0);
  ASSERT_EQ(mvcam::SetImageProperty(s, 6, -7), 0);
  // The 300 from property 0 is gone from both resolutions, replaced by 150 and 200.
  EXPECT_TRUE(Of(s) == (Stored{150, 200, 80, 1, 1, -7}));

  int value = 0, minimum = 0, maximum = 0;
  ASSERT_EQ(mvcam::GetImageProperty(s, 0, value, minimum, maximum), 0);
  EXPECT_EQ(value, 150);  // property 0 reads the horizontal resolution
  ASSERT_EQ(mvcam::GetImageProperty(s, 2, value, minimum, maximum), 0);
  EXPECT_EQ(value, 200);
  ASSERT_EQ(mvcam::GetImageProperty(s, 5, value, minimum, maximum), 0);
  EXPECT_EQ(value, 1);
}

TEST(ImagePropertiesTest, UnknownNumbers) {
  DeviceSettings s = Defaults();
  // -1 and 7 lie just outside the valid numbers 0 to 6.
  for (int property : {-1, 7, 100}) EXPECT_EQ(mvcam::SetImageProperty(s, property, 1), err::kBadImageProperty);
  // Three different marks show that a refused read leaves each output as it was, and does not swap
  // them either.
  int value = 11, minimum = 12, maximum = 13;
  // 6 is refused here although SetImageProperty accepts it.
  for (int property : {-1, 6, 7}) {
    EXPECT_EQ(mvcam::GetImageProperty(s, property, value, minimum, maximum), err::kBadImageProperty);
    EXPECT_EQ(value, 11);
    EXPECT_EQ(minimum, 12);
    EXPECT_EQ(maximum, 13);
  }
}

}  // namespace
