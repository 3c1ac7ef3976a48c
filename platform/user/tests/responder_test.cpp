// Modal prompts never block: they are answered by script or by default and
// journalled.
#include <w32/sync.h>
#include <w32/testing/ui.h>
#include <w32/user.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

namespace wt = w32::testing;

// Checks what message boxes and other prompts answer when nobody is there to click. A prompt,
// raised through MessageBoxW, MessageBoxA or w32::AskResponder, takes a matching answer from the
// script or else falls back to its default, and its request and reply go into a journal that the
// tests read back. Script and journal outlive a single test, so both are cleared before each one.
class ResponderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wt::ClearPromptScript();
    wt::ClearPromptJournal();
  }
};

TEST_F(ResponderTest, UnattendedMessageBoxesGiveTheirDefaultButton) {
  struct Case {
    UINT style;
    int answer;
  };
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
      {MB_YESNO | MB_DEFBUTTON4, IDYES},  // no fourth button: the first
  };
  for (const Case& c : cases) EXPECT_EQ(MessageBoxW(nullptr, L"?", L"t", c.style), c.answer);
  EXPECT_EQ(wt::PromptJournal().size(), std::size(cases));
}

TEST_F(ResponderTest, ScriptedAnswersAreUsedOnceInOrderOfMatch) {
  // The first box's text lacks 删除, so it passes over this entry and takes the second one,
  // IDCANCEL. This entry then serves the next box, and with the script used up the third box gets
  // its default, IDYES.
  wt::ScriptPromptAnswer({L"MessageBox", L"删除", IDNO, L""});
  wt::ScriptPromptAnswer({L"", L"", IDCANCEL, L""});
  EXPECT_EQ(MessageBoxW(nullptr, L"Save?", L"", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, L"确定删除文件吗", L"", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, L"确定删除文件吗", L"", MB_YESNO), IDYES);
  auto journal = wt::PromptJournal();
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_TRUE(journal[0].reply.scripted);
  EXPECT_EQ(journal[1].request.text, L"确定删除文件吗");
  EXPECT_EQ(journal[1].request.kind, L"MessageBox");
  EXPECT_FALSE(journal[2].reply.scripted);
}

TEST_F(ResponderTest, AnsiBoxesAndOtherThreadsAreJournalledToo) {
  std::thread([] {
    MessageBoxA(nullptr, "\xB4\xB4\xBD\xA8\xCA\xD3\xC6\xB5", "caption", MB_OK);
  }).join();
  // The join above makes sure the box has been answered before the journal is read. The entry
  // carries the worker's thread id, and its eight-bit text has become wide.
  auto journal = wt::PromptJournal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].request.text, L"创建视频");
  EXPECT_EQ(journal[0].request.caption, L"caption");
  EXPECT_NE(journal[0].threadId, GetCurrentThreadId());
}

TEST_F(ResponderTest, OtherPromptsAskTheResponderDirectly) {
  w32::PromptRequest req;
  req.kind = L"FileOpen";
  req.defaultAnswer = IDCANCEL;
  // Without a script the reply is the request's own defaultAnswer. Once scripted, the fourth field
  // of the entry comes back as the reply's text.
  EXPECT_EQ(w32::AskResponder(req).answer, IDCANCEL);
  wt::ScriptPromptAnswer({L"FileOpen", L"", IDOK, L"C:\\in.jpg"});
  auto reply = w32::AskResponder(req);
  EXPECT_EQ(reply.answer, IDOK);
  EXPECT_EQ(reply.text, L"C:\\in.jpg");
}

}  // namespace
