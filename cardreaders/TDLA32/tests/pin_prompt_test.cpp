// PIN entry with a spoken prompt: the pad-detection matrix, and the PIN
// dialog the library falls back to, answered by the responder.
#include "tdla32_fixture.h"

#include <w32/testing/ui.h>

#include <cstring>

namespace {

using namespace tdla32test;
using tdla32sim::Script;
using Bytes_ = std::vector<uint8_t>;
namespace wt = w32::testing;

// The calls return int and this value has its top bit set, so the cast gives the negative number
// they are compared with.
constexpr int kCancelled = static_cast<int>(0x8010006EU);

// The keypad type fields at their fixed places: 4, 4, 5 and 8 bytes.
std::string KeypadType(const std::string& f1, const std::string& f3) {
  // Zero-filled to the full 4 + 4 + 5 + 8 bytes. Each replace puts in as many bytes as it takes
  // out, so the length stays 21 and a short field such as "K" keeps zeros behind it. f1 may have
  // at most 4 characters and f3 at most 5, or they run into the next field.
  std::string type(21, '\0');
  type.replace(0, f1.size(), f1);
  type.replace(4, 4, "K001");
  type.replace(8, f3.size(), f3);
  return type;
}

// A PIN can come from the simulated pad or from the dialog. The pad is scripted to give 123 at
// once and the dialog answers are always something else, so the PIN returned tells which way a
// call went.
class PinPrompt : public ReaderTest {
 protected:
  // The prompt script and journal are shared by the process and not held by the fixture, so what
  // an earlier test left is cleared here.
  void SetUp() override {
    ReaderTest::SetUp();
    wt::ClearPromptScript();
    wt::ClearPromptJournal();
    sim[0].Edit([](Script& s) {
      s.pinStartStatus = 0;
      s.pinKeys = {1, 2, 3};
    });
  }
  // Changes only the type and the voice answer; PIN settings made earlier stay in force. The
  // journal is emptied last, so Sent() shows just what the next call sends.
  void Pad(const std::string& type, bool voiceRefused = false) {
    sim[0].Edit([&](Script& s) {
      s.keypadType = type;
      s.voiceRefused = voiceRefused;
    });
    sim[0].ClearJournal();
  }
  std::vector<Bytes_> Sent() { return SentRequests(sim[0]); }
  int (*GetInputPassEx)(int, int, int*, char*, int, int) =
      lib.Get<int (*)(int, int, int*, char*, int, int)>("ICC_GetInputPassEx");
  int (*GetPass)(int, int, const char*, int, int*, char*) =
      lib.Get<int (*)(int, int, const char*, int, int*, char*)>("ICC_Reader_GetPass");
  int (*GetPIN)(int, int*, char*, int) = lib.Get<int (*)(int, int*, char*, int)>("ICC_Reader_GetPIN");
};

// The type fields decide the spoken code, its flag and the entry mode together. Prompt 3 is spoken
// as 0x04 on a V pad but as 0x0D on an unknown keypad, and only the keypads 089 and 198 start the
// entry in mode 0.
TEST_F(PinPrompt, PadDetectionPicksVoiceFlagAndEntryMode) {
  struct Case {
    const char* what;
    std::string type;
    int prompt;
    Bytes_ voice;  // 0x6B, code, flag
    uint8_t mode;
  } cases[] = {
      {"V1.2 with V2.04", KeypadType("V1.2", "V2.04"), 2, {0x6B, 0x0B, 1}, 1},
      {"V4.0", KeypadType("V4.0", "V2.04"), 3, {0x6B, 0x04, 0}, 1},
      {"other V pad", KeypadType("V3.1", ""), 3, {0x6B, 0x04, 1}, 1},
      {"keypad 089", KeypadType("K", "089</"), 2, {0x6B, 0x0B, 0}, 0},
      {"keypad 198", KeypadType("K", "198</"), 4, {0x6B, 0x0C, 0}, 0},
      {"any other keypad", KeypadType("K", "X"), 3, {0x6B, 0x0D, 1}, 1},
      {"no type fields", "", 1, {0x6B, 0x04, 1}, 1},
  };
  for (const Case& c : cases) {
    Pad(c.type);
    int length = 0;
    char pin[32] = {};
    EXPECT_EQ(GetInputPassEx(handle, 5, &length, pin, 0, c.prompt), 0) << c.what;
    EXPECT_STREQ(pin, "123") << c.what;
    EXPECT_EQ(length, 3) << c.what;
    EXPECT_EQ(Sent(), (std::vector<Bytes_>{{0x10}, c.voice, {0x6C, 5, c.mode, 1}})) << c.what;
  }
  EXPECT_TRUE(wt::PromptJournal().empty());
}

// The codes differ from those of ICC_GetInputPass: poll status 1 gives -39 instead of -1, and a
// time-out gives -32 instead of -2. A refused prompt on this recognised pad is an error and opens
// no dialog.
TEST_F(PinPrompt, PadFailuresAndTimeOuts) {
  int length = 0;
  char pin[32] = {};
  Pad(KeypadType("V1.2", "V2.04"), true);
  EXPECT_EQ(GetInputPassEx(handle, 5, &length, pin, 0, 1), -39);
  EXPECT_EQ(Sent().size(), 2u);  // no entry after a refused prompt
  Pad(KeypadType("V4.0", ""));
  sim[0].Edit([](Script& s) {
    s.pinStartStatus = 0x20;
    s.pinPollStatuses = {0x01};
  });
  EXPECT_EQ(GetInputPassEx(handle, 5, &length, pin, 0, 1), -39);
  sim[0].Edit([](Script& s) {
    s.pinPollStatuses = {};
    s.pinNeverCompletes = true;
    s.pinStuckStatus = 0x05;
  });
  Pad(KeypadType("K", "089</"));
  EXPECT_EQ(GetInputPassEx(handle, 1, &length, pin, 0, 1), -32);
  EXPECT_EQ(Sent().back(), (Bytes_{0xB3, 0x01}));
  EXPECT_TRUE(wt::PromptJournal().empty());
}

// On an unknown keypad a refused prompt leads to the dialog, with a caption chosen by the prompt
// number. Cancel discards what was typed, 25 characters are cut to 19, and prompt 5 has no
// caption: no dialog opens and the 5 itself comes back.
TEST_F(PinPrompt, TheDialogTakesOverWhenThePadDoesNotTakeThePrompt) {
  struct Case {
    const char* what;
    int prompt;
    std::vector<wt::ScriptedAnswer> script;
    int result;
    const char* pin;
    const wchar_t* caption;
  } cases[] = {
      {"OK", 1, {{L"Dialog", L"", IDOK, L"4711"}}, 0, "4711", L"请输入密码"},
      {"old PIN", 2, {{L"Dialog", L"请输入旧密码", IDOK, L"0815"}}, 0, "0815", L"请输入旧密码"},
      {"25 characters give 19", 3, {{L"Dialog", L"", IDOK, std::wstring(25, L'7')}}, 0,
       "7777777777777777777", L"请输入新密码"},
      {"unattended: Cancel", 4, {}, kCancelled, "", L"请确认新密码"},
      {"Cancel pressed", 1, {{L"Dialog", L"", IDCANCEL, L"99"}}, kCancelled, "", L"请输入密码"},
      {"type 5 shows none", 5, {}, 5, "", nullptr},
  };
  for (const Case& c : cases) {
    Pad(KeypadType("K", "X"), true);
    wt::ClearPromptScript();
    wt::ClearPromptJournal();
    for (const auto& a : c.script) wt::ScriptPromptAnswer(a);
    // Starts at -1 so that a call which succeeds without writing the length is noticed.
    int length = -1;
    char pin[32] = {};
    EXPECT_EQ(GetInputPassEx(handle, 5, &length, pin, 0, c.prompt), c.result) << c.what;
    EXPECT_STREQ(pin, c.pin) << c.what;
    if (c.result == 0) EXPECT_EQ(length, static_cast<int>(strlen(c.pin))) << c.what;
    EXPECT_EQ(Sent().size(), 2u) << c.what;  // the type query and the refused prompt
    auto journal = wt::PromptJournal();
    ASSERT_EQ(journal.size(), c.caption ? 1u : 0u) << c.what;
    if (c.caption) EXPECT_EQ(journal[0].request.caption, c.caption) << c.what;
  }
  // A bad handle cannot be asked: straight to the dialog.
  wt::ScriptPromptAnswer({L"Dialog", L"", IDOK, L"42"});
  int length = 0;
  char pin[32] = {};
  EXPECT_EQ(GetInputPassEx(handle + 100, 5, &length, pin, 0, 1), 0);
  EXPECT_STREQ(pin, "42");
}

// This call does not ask for the pad's type, so the entry starts in mode 1, and the text is sent
// to the terminal before it. With a bad handle the first request already fails and the dialog
// takes over, without an error to the caller.
TEST_F(PinPrompt, GetPassLightsPromptsAndShowsTheText) {
  Pad("");
  int length = 0;
  char pin[32] = {};
  EXPECT_EQ(GetPass(handle, 9, "PIN", 2, &length, pin), 0);
  EXPECT_STREQ(pin, "123");
  EXPECT_EQ(Sent(), (std::vector<Bytes_>{{0x6A}, {0x6B, 0x0D, 1}, {0x6A}, {0x69, 1, 0, 'P', 'I', 'N'},
                                         {0x6C, 9, 1, 1}}));
  wt::ScriptPromptAnswer({L"Dialog", L"", IDOK, L"5"});
  EXPECT_EQ(GetPass(-5, 9, "PIN", 4, &length, pin), 0);  // no light: the dialog
  EXPECT_STREQ(pin, "5");
  EXPECT_EQ(length, 1);
}

// No handle is passed; the one opened for the fixture is used. The first argument picks the prompt
// and the last is the time-out, sent as 7. No dialog answer is scripted, so the refused prompt
// ends as cancelled.
TEST_F(PinPrompt, GetPINUsesTheLastOpenedReader) {
  Pad("");
  int length = 0;
  char pin[32] = {};
  EXPECT_EQ(GetPIN(4, &length, pin, 7), 0);
  EXPECT_STREQ(pin, "123");
  EXPECT_EQ(Sent(), (std::vector<Bytes_>{{0x6B, 0x0C, 1}, {0x6C, 7, 1, 1}}));
  Pad("", true);
  EXPECT_EQ(GetPIN(4, &length, pin, 7), kCancelled);
}

}  // namespace
