/*
 * Checks that ConfinePagePath turns a path given by the page into a clean absolute drive path or
 * refuses it, first by its text alone and then with real links on the emulated drive.
 */
#include "page_paths.h"

#include <w32/path.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora {
namespace {

TEST(PagePaths, OnlyPathsInsideTheEmulatedDrivesPass) {
  // Slashes, the case of the drive letter and dot parts are normalised: d:/work/../pics/./x
  // becomes D:\pics\x. Climbing above the root is refused, not cut off at the root.
  const std::tuple<const wchar_t*, bool, const wchar_t*> cases[] = {
      {L"C:\\VMTemp\\a.jpg", true, L"C:\\VMTemp\\a.jpg"},
      {L"d:/work/../pics/./x", true, L"D:\\pics\\x"},
      {L"C:\\a\\..\\..\\etc", false, nullptr},
      {L"Z:\\etc\\passwd", false, nullptr},
      {L"/etc/passwd", false, nullptr},
      {L"\\\\server\\share\\x", false, nullptr},
      {L"relative\\x", false, nullptr},
      {L"C:", false, nullptr},
      {L"C:\\a:b", false, nullptr},
      {L"1:\\x", false, nullptr},
  };
  for (const auto& [in, ok, expected] : cases) {
    std::wstring clean;
    EXPECT_EQ(ConfinePagePath(in, &clean), ok) << in;
    if (ok) {
      EXPECT_EQ(clean, expected) << in;
    }
  }
}

TEST(PagePaths, DriveRootsCanBeRefusedAndLinksMayNotLeadOut) {
  std::wstring clean;
  EXPECT_TRUE(ConfinePagePath(L"C:\\", &clean));
  EXPECT_FALSE(ConfinePagePath(L"C:\\", &clean, false));
  // The root test applies to the reduced path, so a detour through x does not get past it.
  EXPECT_FALSE(ConfinePagePath(L"C:\\x\\..", &clean, false));
  std::string root = w32::DriveRoot('c');
  // One link leads to a host folder outside the drive and one to a folder inside it. What counts
  // is the target, not the fact that it is a link.
  symlink("/tmp", (root + "/out").c_str());
  mkdir((root + "/in").c_str(), 0755);
  symlink((root + "/in").c_str(), (root + "/inner").c_str());
  EXPECT_FALSE(ConfinePagePath(L"C:\\out\\x", &clean));
  EXPECT_TRUE(ConfinePagePath(L"C:\\inner\\x", &clean));
}

}  // namespace
}  // namespace velmora
