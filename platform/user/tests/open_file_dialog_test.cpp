// The open-file dialog answered by the responder: cancel by default, the
// path form for one file and the multi-select form for several.
#include <w32/commdlg.h>
#include <w32/testing/ui.h>
#include <w32/user.h>

#include <gtest/gtest.h>

#include <string>

namespace {

namespace wt = w32::testing;

// Each test queues an answer through ScriptPromptAnswer, or clears the script, then calls
// GetOpenFileNameW on a fresh Dialog and checks what it left behind. Dialog ties an OPENFILENAMEW
// to its own buffer, so lpstrFile points into the object and a copy would still point at the
// source. The size argument is only what the call is told; the array itself stays 64 characters.
struct Dialog {
  wchar_t buffer[64] = {};
  OPENFILENAMEW ofn{};
  explicit Dialog(DWORD flags, DWORD size = 64) {
    ofn.lStructSize = sizeof(ofn);
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = size;
    ofn.lpstrFilter = L"*.jpg\0*.jpg\0";
    ofn.Flags = flags;
  }
};

TEST(OpenFileDialog, CancelledUnlessScripted) {
  wt::ClearPromptScript();
  wt::ClearPromptJournal();
  Dialog d(OFN_HIDEREADONLY);
  EXPECT_FALSE(GetOpenFileNameW(&d.ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  auto journal = wt::PromptJournal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].request.kind, L"FileOpen");
  EXPECT_EQ(journal[0].reply.answer, IDCANCEL);
}

TEST(OpenFileDialog, OnePathOrTheMultiSelectForm) {
  wt::ClearPromptScript();
  wt::ScriptPromptAnswer({L"FileOpen", L"", IDOK, L"C:\\in\\a.jpg"});
  Dialog one(OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT);
  ASSERT_TRUE(GetOpenFileNameW(&one.ofn));
  EXPECT_EQ(std::wstring(one.buffer), L"C:\\in\\a.jpg");
  // "C:\in\" is 6 characters, so the name starts at 6, and "a." puts the extension at 8.
  EXPECT_EQ(one.ofn.nFileOffset, 6);
  EXPECT_EQ(one.ofn.nFileExtension, 8);

  wt::ScriptPromptAnswer({L"FileOpen", L"", IDOK, L"C:\\in\\a.jpg|C:\\in\\b.pdf"});
  Dialog many(0x206);
  ASSERT_TRUE(GetOpenFileNameW(&many.ofn));
  // 5+1 for the folder, 5+1 and 5+1 for the names: 18 characters.
  EXPECT_EQ(std::wstring(many.buffer, 18), std::wstring(L"C:\\in\0a.jpg\0b.pdf\0\0", 18));
  EXPECT_EQ(many.ofn.nFileOffset, 6);

  wt::ScriptPromptAnswer({L"FileOpen", L"", IDOK, L"C:\\in\\a.jpg|C:\\in\\b.pdf"});
  Dialog single(OFN_HIDEREADONLY);  // one file allowed: the first
  ASSERT_TRUE(GetOpenFileNameW(&single.ofn));
  EXPECT_EQ(std::wstring(single.buffer), L"C:\\in\\a.jpg");

  wt::ScriptPromptAnswer({L"FileOpen", L"", IDOK, L"C:\\in\\a-rather-long-name.jpg"});
  // The path has 28 characters, so 8 cannot hold it.
  Dialog small(OFN_HIDEREADONLY, 8);
  EXPECT_FALSE(GetOpenFileNameW(&small.ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
}

}  // namespace
