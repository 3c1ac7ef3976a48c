/*
 * Checks two camera helpers against tables of inputs and expected results: the file name given to
 * a black and white copy, and the angle that results from a turn.
 */
#include "camera_kr.h"
#include "camera_methods.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

TEST(BlackWhiteName, OneBeforeTheExtensionOfTheFileName) {
  const struct {
    const wchar_t* name;
    const wchar_t* expected;
  } cases[] = {
      {L"C:\\pics\\a.jpg", L"C:\\pics\\a_1.jpg"},
      {L"C:\\pics\\a.b.png", L"C:\\pics\\a.b_1.png"},
      {L"C:\\my.pics\\a.jpg", L"C:\\my.pics\\a_1.jpg"},  // a dot in a folder is no extension
      {L"C:\\my.pics\\scan", L"C:\\my.pics\\scan_1"},
      {L"C:/pics/a.tif", L"C:/pics/a_1.tif"},
      {L"a", L"a_1"},
  };
  for (const auto& c : cases) EXPECT_EQ(BlackWhiteName(c.name), c.expected);
}

TEST(TurnedAngle, LeftAndRightWrapOtherTypesKeep) {
  // Old angle, turn type, expected angle: type 1 subtracts 90, so 0 wraps to 270; type 2 adds 90.
  const int cases[][3] = {{0, 1, 270}, {270, 1, 180}, {90, 1, 0}, {270, 2, 0},
                          {0, 2, 90},  {180, 2, 270}, {90, 5, 90}, {270, 0, 270}};
  for (const auto& c : cases) EXPECT_EQ(TurnedAngle(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

}  // namespace
}  // namespace velmora
