// Pictures taken from a scan folder: UUID names in place, the resolution
// floor on the first call only, and later calls taking only new files.
#include "picture_intake.h"

#include "dpi_pictures.h"
#include "minimum_dpi.h"
#include "module_state.h"
#include "picture_dialog.h"
#include "picture_records.h"

#include <w32/path.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <regex>

namespace velmora {
namespace {

std::string Host(const std::wstring& p) { return w32::ToHostPath(p); }

TEST(EnsureMinimumDpi, RaisesOnlyEqualLowResolutions) {
  mkdir(Host(L"C:\\dpi").c_str(), 0755);
  const std::string low = Host(L"C:\\dpi\\low.jpg"), mixed = Host(L"C:\\dpi\\mixed.jpg");
  WriteJpegWithDpm(low, 3780, 3780);    // 96/96 dpi
  WriteJpegWithDpm(mixed, 3780, 5906);  // 96/150 dpi
  EXPECT_TRUE(EnsureMinimumDpi(low));
  EXPECT_TRUE(EnsureMinimumDpi(mixed));
  int x, y;
  ReadDpm(low, &x, &y);
  EXPECT_NEAR(x, 7875, 40);  // JPEG keeps whole dots per inch
  EXPECT_EQ(x, y);
  ReadDpm(mixed, &x, &y);
  EXPECT_NEAR(x, 3780, 40);
  EXPECT_NEAR(y, 5906, 40);
  std::ofstream(Host(L"C:\\dpi\\p.png")) << "not a jpeg";
  EXPECT_FALSE(EnsureMinimumDpi(Host(L"C:\\dpi\\p.png")));
}

TEST(ShowPic, RenamesInPlaceThenTakesOnlyNewFiles) {
  Pictures() = PictureLists{};
  theApp.bSpecialEditFlag = 0;
  CMyVideo dialog;
  ASSERT_TRUE(dialog.Create(nullptr));
  mkdir(Host(L"C:\\scan").c_str(), 0755);
  WriteJpegWithDpm(Host(L"C:\\scan\\a.jpg"), 3780, 3780);
  WriteJpegWithDpm(Host(L"C:\\scan\\b.png"), 3780, 3780);
  ASSERT_EQ(ShowPic(dialog, L"C:\\scan"), 0);
  auto& pictures = Pictures().pictures;
  ASSERT_EQ(pictures.size(), 2u);
  std::vector<std::wstring> names{pictures[0].name, pictures[1].name};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"C:\\scan\\a.jpg", L"C:\\scan\\b.png"}));
  const std::wregex uuid(LR"(C:\\scan\\[0-9A-Fa-f-]{36}\.(jpg|png))");
  for (const auto& r : pictures) {
    EXPECT_TRUE(std::regex_match(r.path, uuid)) << r.path;
    struct stat st;
    EXPECT_EQ(stat(Host(r.path).c_str(), &st), 0);
  }
  EXPECT_EQ(dialog.list208.GetItemCount(), 2);

  WriteJpegWithDpm(Host(L"C:\\scan\\c.jpg"), 3780, 3780);
  ASSERT_EQ(ShowPic(dialog, L"C:\\scan"), 0);
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures[2].name, L"C:\\scan\\c.jpg");
  int x, y;
  ReadDpm(Host(pictures[2].path), &x, &y);
  EXPECT_NEAR(x, 3780, 40);  // the resolution step runs on the first call only

  std::ofstream(Host(L"C:\\scan\\d.jpeg2")) << "x";
  EXPECT_EQ(ShowPic(dialog, L"C:\\scan"), -1);
  EXPECT_EQ(pictures.size(), 3u);
}

}  // namespace
}  // namespace velmora
