// The card reader bridge against the CardReader stand-in.
#include "api/cards/card_reader_lib.h"
#include "api/frame/error_codes.h"
#include "api/outside/tests/standin_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>

namespace {

using mvcam::CardReaderLib;
using mvcam_test::CountLines;
using mvcam_test::HasLine;
using mvcam_test::StandInFolder;
using mvcam_test::StandInScript;
namespace err = mvcam::err;

// Starts each case with an empty record and checks the code, whether a record is kept, and the
// order in which the library was released and unloaded.
TEST(CardReaderBridge, BindingCodes) {
  struct Case {
    const char* name;
    const char* script;
    std::wstring folder;
    int code;
  } cases[] = {
      {"library missing", "", L"/nonexistent/folder/", err::kCardLibraryNotLoadable},
      {"entry point missing", "missing = M_GetCardValue", StandInFolder(), err::kCardEntryPointMissing},
      {"initialisation fails", "init = 0", StandInFolder(), err::kCardInitFailed},
      {"ready", "init = 7", StandInFolder(), err::kOk},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    StandInScript script("CARDREADER_SCRIPT", c.script);
    std::unique_ptr<CardReaderLib> lib;
    EXPECT_EQ(mvcam::CardReadIdCardInfo(lib, c.folder), c.code);
    EXPECT_EQ(lib != nullptr, c.code == err::kOk) << "a failed binding keeps no record";
    // Destroys a kept record before the journal is read, so that the destructor's release and
    // unload are in it.
    lib.reset();
    auto journal = script.Journal();
    if (c.code == err::kCardEntryPointMissing) {
      // Released with the context it had (0), then unloaded.
      EXPECT_TRUE(HasLine(journal, "M_ReleaseCardReader 0"));
      EXPECT_FALSE(HasLine(journal, "M_InitCardReader -> 7"));
      EXPECT_EQ(journal.back(), "unload");
    }
    // The initialisation returned 0, so 0 is also the context released. The failed binding dropped
    // its record, which brought this about without the reset above.
    if (c.code == err::kCardInitFailed) {
      EXPECT_TRUE(HasLine(journal, "M_ReleaseCardReader 0"));
      EXPECT_EQ(journal.back(), "unload");
    }
    if (c.code == err::kOk) {
      EXPECT_TRUE(HasLine(journal, "M_ReadIDCardInfo -> 0"));
      EXPECT_TRUE(HasLine(journal, "M_ReleaseCardReader 7")) << "released with its context at the end";
      EXPECT_EQ(journal.back(), "unload");
    }
  }
}

// None of the failures leaves a record, so each of the three calls binds afresh: three loads, each
// matched by an unload.
TEST(CardReaderBridge, AMissingEntryPointFailsEveryCallAndUnloadsEachTime) {
  StandInScript script("CARDREADER_SCRIPT", "missing = M_GetCardValue");
  std::unique_ptr<CardReaderLib> lib;
  wchar_t buffer[mvcam::kCardValueCapacity];
  EXPECT_EQ(mvcam::CardReadIdCardInfo(lib, StandInFolder()), err::kCardEntryPointMissing);
  EXPECT_EQ(mvcam::CardNomira(lib, StandInFolder(), 1), err::kCardEntryPointMissing);
  // The buffer is valid, so the call gets past its argument check and as far as the binding.
  EXPECT_EQ(mvcam::CardGetContent(lib, StandInFolder(), 1, buffer), err::kCardEntryPointMissing);
  auto journal = script.Journal();
  EXPECT_EQ(CountLines(journal, "load"), 3);
  EXPECT_EQ(CountLines(journal, "unload"), 3);
  EXPECT_EQ(lib, nullptr);
}

// The same call is made before and after another function has bound the library, to show that it
// does not bind by itself.
TEST(CardReaderBridge, IdCardValueNeverBindsAndReachesTheLibraryOnceBound) {
  StandInScript script("CARDREADER_SCRIPT", "init = 5\nvalue.name = 张三\nvalue_missing = 3");
  std::unique_ptr<CardReaderLib> lib;
  wchar_t value[mvcam::kCardValueCapacity];
  EXPECT_EQ(mvcam::CardGetIdCardValue(lib, "name", value), err::kCardNotBound);
  EXPECT_TRUE(script.Journal().empty()) << "nothing was loaded";

  ASSERT_EQ(mvcam::CardReadIdCardInfo(lib, StandInFolder()), 0);
  // The filler shows that the text and its terminator were really written over it.
  wmemset(value, L'#', 8);
  EXPECT_EQ(mvcam::CardGetIdCardValue(lib, "name", value), 0);
  EXPECT_STREQ(value, L"张三");
  EXPECT_EQ(mvcam::CardGetIdCardValue(lib, "address", value), 3) << "the library's own result passes on";
  // The library is bound by now, so these codes can come just from the null arguments.
  EXPECT_EQ(mvcam::CardGetIdCardValue(lib, nullptr, value), err::kBadArgument);
  EXPECT_EQ(mvcam::CardGetIdCardValue(lib, "name", nullptr), err::kBadArgument);
  EXPECT_TRUE(HasLine(script.Journal(), "M_GetIDCardValue name -> 0"));
}

// The context 9 from the initialisation must reach the library as the first argument of both
// calls; the journal lines "9 42" and "9 2" show it in front of the argument and the kind.
TEST(CardReaderBridge, OtherCardsGoThroughTheContext) {
  StandInScript script("CARDREADER_SCRIPT", "init = 9\nnomira = 0\ncard.2 = 6222020200112233\ncard_missing = 12");
  std::unique_ptr<CardReaderLib> lib;
  EXPECT_EQ(mvcam::CardNomira(lib, StandInFolder(), 42), 0);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->context(), 9);
  wchar_t buffer[mvcam::kCardValueCapacity];
  EXPECT_EQ(mvcam::CardGetContent(lib, StandInFolder(), 2, buffer), 0);
  EXPECT_STREQ(buffer, L"6222020200112233");
  // Kind 3 has no value in the script, so the library's own 12 comes back unchanged.
  EXPECT_EQ(mvcam::CardGetContent(lib, StandInFolder(), 3, buffer), 12);
  EXPECT_EQ(mvcam::CardGetContent(lib, StandInFolder(), 2, nullptr), err::kBadArgument);
  // The script changes while the library stays loaded; the new result 17 together with the single
  // load below shows that the kept record was used again.
  script.Write("nomira = 17");
  EXPECT_EQ(mvcam::CardNomira(lib, StandInFolder(), 1), 17);
  auto journal = script.Journal();
  EXPECT_TRUE(HasLine(journal, "M_NomiraInfo 9 42 -> 0"));
  EXPECT_TRUE(HasLine(journal, "M_GetCardValue 9 2 -> 0"));
  EXPECT_EQ(CountLines(journal, "load"), 1) << "bound once for the session";
}

// The value of 3000 characters is longer than the 1024 places of the answer buffer, so the caller
// gets 1023 characters and the terminator.
TEST(CardReaderBridge, ALongValueStopsAtTheDocumentedMaximum) {
  std::string longValue(3000, 'x');
  StandInScript script("CARDREADER_SCRIPT", "card.1 = " + longValue);
  std::unique_ptr<CardReaderLib> lib;
  // Larger than the limit, so that a write beyond it would hit filler and be seen.
  std::vector<wchar_t> buffer(4000, L'#');
  ASSERT_EQ(mvcam::CardGetContent(lib, StandInFolder(), 1, buffer.data()), 0);
  EXPECT_EQ(std::wcslen(buffer.data()), mvcam::kCardValueCapacity - 1);
  // Index 1023 holds the terminator, so 1024 is the first place that must keep its filler.
  EXPECT_EQ(buffer[mvcam::kCardValueCapacity], L'#') << "nothing written past the maximum";
}

// Calls the methods directly on a record that was never bound, since the free functions bind or
// refuse before they reach one. The small buffer is enough because nothing is written.
TEST(CardReaderBridge, CallsOnAnUnloadedRecordGiveNotLoaded) {
  CardReaderLib lib;
  wchar_t buffer[16];
  EXPECT_EQ(lib.ReadIDCardInfo(), err::kCardLibraryNotLoaded);
  EXPECT_EQ(lib.GetIDCardValue("name", buffer), err::kCardLibraryNotLoaded);
  EXPECT_EQ(lib.Nomira(1), err::kCardLibraryNotLoaded);
  EXPECT_EQ(lib.GetCardValue(1, buffer), err::kCardLibraryNotLoaded);
}

}  // namespace
