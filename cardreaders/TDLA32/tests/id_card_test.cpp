// The five ID card readers: texts in each spelling, the photo steps, the
// chain files, and what a missing decoder or converter does.
#include "tdla32_fixture.h"

#include "card_photo.h"

#include <ck_test/script_journal.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>

namespace {

using namespace tdla32test;

// Reads one simulated ID card through five exported readers and compares texts, return codes,
// photo output and the files left behind. The structure holds the text buffers of one read, and
// the fixture's helpers hand them to a reader in that reader's own argument order. A test first
// edits the simulated card or scripts the photo decoder or converter, then calls the readers.
// Texts are compared as GBK bytes. Photo results are either a bitmap, as a file or as hex, or the
// Base64 text of a JPEG made by way of temporary files.
struct Outputs {
  char name[31], sex[7], nation[12], birth[17], address[71], id[37], authority[31], from[17], to[17],
      message[5];
  // Zeroed buffers let a test tell a field the reader leaves alone from one it fills. The memset
  // is allowed because the members are plain character arrays.
  Outputs() { memset(this, 0, sizeof(*this)); }
};

class IdCard : public ReaderTest {
 protected:
  // Each test gets its own temporary folder, and all three variables point to it, so Leftovers()
  // sees the chain files whichever variable is consulted. The last argument 1 replaces a value set
  // by an earlier test.
  void SetUp() override {
    ReaderTest::SetUp();
    tmp = ck_test::MakeTempDir("idtmp");
    setenv("TMP", tmp.c_str(), 1);
    setenv("TEMP", tmp.c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
  }
  int ReadMsg(char* bitmap, Outputs& o) {
    return x.PICC_Reader_ReadIDMsg(handle, bitmap, o.name, o.sex, o.nation, o.birth, o.address, o.id, o.authority,
                                   o.from, o.to, o.message);
  }
  int PhotoInfo(char* text, Outputs& o) {
    return x.PICC_Reader_ReadIDPhotoInfo(handle, text, o.name, o.sex, o.nation, o.birth, o.address, o.id,
                                         o.authority, o.from, o.to, o.message);
  }
  // This reader takes the ID number first and has no argument for authority, valid-from date or
  // message, so those fields of o stay as they were.
  int Sfz(char* text, Outputs& o) {
    return x.ICC_Reader_GetSFZInfo(handle, o.id, o.name, o.sex, o.nation, o.birth, o.address, o.to, text);
  }
  // There is no valid-from or message argument here. A bitmap path and a photo text buffer can be
  // given in the same call, and length receives the size of the text.
  int Infos(char* bitmap, char* text, int* length, Outputs& o) {
    return x.ICC_Reader_ReadIDCardInfos(handle, nullptr, bitmap, o.name, o.sex, o.nation, o.birth, o.address, o.id,
                                        o.authority, o.to, text, length);
  }
  void SetCard(std::function<void(tdla32sim::IdCard&)> edit) {
    sim[0].Edit([&](tdla32sim::Script& s) { edit(s.idCard); });
  }
  // Files left in the temporary folder.
  size_t Leftovers() const {
    // Names that start with a dot are skipped. That drops the entries for the folder itself and
    // its parent, but also hidden files.
    size_t n = 0;
    DIR* d = opendir(tmp.c_str());
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n;
  }
  std::string tmp;
};

// A file that cannot be opened gives an empty vector, so a missing bitmap shows up as a failed
// comparison.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(IdCard, TextsOfTheCardInEachReader) {
  Outputs o;
  ASSERT_EQ(ReadMsg(nullptr, o), 0);
  // The name field has 15 characters: two Chinese ones of two bytes each and 13 padding spaces, 17
  // bytes in GBK.
  EXPECT_EQ(std::string(o.name), Gbk("张三") + std::string(13, ' '));
  EXPECT_EQ(std::string(o.sex), Gbk("男"));
  EXPECT_EQ(std::string(o.nation), Gbk("汉"));
  EXPECT_STREQ(o.birth, "19900101");
  EXPECT_STREQ(o.id, "11010119900101001X");
  EXPECT_STREQ(o.from, "20200101");
  EXPECT_STREQ(o.to, "20400101");
  EXPECT_EQ(std::string(o.address).substr(0, 6), Gbk("北京市"));
  // 11 two-byte characters, a digit and 23 padding spaces.
  EXPECT_EQ(strlen(o.address), 46u) << "padding kept, never more than the field";

  Outputs s;
  ASSERT_EQ(Sfz(nullptr, s), 0);
  // This reader puts the card's code and a # before the text, where the other one gives the text
  // alone.
  EXPECT_EQ(std::string(s.sex), Gbk("1#男"));
  EXPECT_EQ(std::string(s.nation), Gbk("01#汉"));
  EXPECT_EQ(s.authority[0], 0) << "GetSFZInfo delivers no authority";

  Outputs i;
  ASSERT_EQ(Infos(nullptr, nullptr, nullptr, i), 0);
  EXPECT_EQ(std::string(i.name), Gbk("张三")) << "cut at the first space";
  EXPECT_EQ(i.from[0], 0) << "no valid-from date";
}

// A code without a table entry is no error: both reads still return 0. The plain reader then gives
// the word for "other" as sex and an empty nation, while the other reader gives code 0 with
// "unknown" as sex and keeps the raw nation code before the #, even for letters such as XY.
TEST_F(IdCard, SexAndNationCodesOutsideTheTables) {
  struct Case {
    std::wstring sex, nation;
    const char *plainSex, *sfzSex, *plainNation, *sfzNation;
  } cases[] = {
      {L"9", L"97", "其他", "0#未知", "", "97#"},
      {L"2", L"56", "女", "2#女", "基诺", "56#基诺"},
      {L"0", L"98", "其他", "0#未知", "", "98#"},
      {L"1", L"XY", "男", "1#男", "", "XY#"},
  };
  for (const auto& c : cases) {
    SetCard([&](tdla32sim::IdCard& card) {
      card.sex = c.sex;
      card.nation = c.nation;
    });
    Outputs o, s;
    ASSERT_EQ(ReadMsg(nullptr, o), 0);
    ASSERT_EQ(Sfz(nullptr, s), 0);
    EXPECT_EQ(std::string(o.sex), Gbk(c.plainSex));
    EXPECT_EQ(std::string(s.sex), Gbk(c.sfzSex));
    EXPECT_EQ(std::string(o.nation), Gbk(c.plainNation));
    EXPECT_EQ(std::string(s.nation), Gbk(c.sfzNation));
  }
}

TEST_F(IdCard, AFullNameIsKeptWhole) {
  // Fifteen two-byte characters fill all 30 bytes and leave no padding. The reader that cuts at
  // the first space finds none, so both names must be equal.
  SetCard([](tdla32sim::IdCard& card) { card.name = L"欧阳娜娜欧阳娜娜欧阳娜娜欧阳娜"; });
  Outputs o, i;
  ASSERT_EQ(ReadMsg(nullptr, o), 0);
  ASSERT_EQ(Infos(nullptr, nullptr, nullptr, i), 0);
  EXPECT_EQ(strlen(o.name), 30u);
  EXPECT_STREQ(o.name, i.name);
}

TEST_F(IdCard, NoCardOrAFailedReadGivesEachReadersCode) {
  char text[6000] = {0};
  char hex[16] = {0};
  // With no card, four readers return -2 and GetSFZInfo returns -103. The two readers checked for
  // a message also deliver the text for "no card".
  sim[0].Edit([](tdla32sim::Script& s) { s.idCardPresent = false; });
  Outputs o;
  EXPECT_EQ(ReadMsg(nullptr, o), -2);
  EXPECT_EQ(std::string(o.message), Gbk("无卡"));
  Outputs p;
  EXPECT_EQ(PhotoInfo(text, p), -2);
  EXPECT_EQ(std::string(p.message), Gbk("无卡"));
  EXPECT_EQ(Sfz(text, o), -103);
  EXPECT_EQ(x.PICC_Reader_ReadIDInfo(handle, hex, o.name, o.sex, o.nation, o.birth, o.address, o.id, o.authority,
                                     o.from, o.to, o.message),
            -2);
  int length = 0;
  EXPECT_EQ(Infos(nullptr, text, &length, o), -2);
  // The card is found but the record read is refused.
  sim[0].Edit([](tdla32sim::Script& s) {
    s.idCardPresent = true;
    s.statusOf[0xB4] = 0x41;
  });
  // Now the failing step shows in the code: -4 instead of -2. GetSFZInfo keeps -103 for both
  // cases.
  EXPECT_EQ(ReadMsg(nullptr, o), -4);
  EXPECT_EQ(Sfz(nullptr, o), -103);
  EXPECT_EQ(Infos(nullptr, nullptr, nullptr, o), -4);
  // A bad handle is no card.
  EXPECT_EQ(x.PICC_Reader_ReadIDMsg(4000, nullptr, o.name, o.sex, o.nation, o.birth, o.address, o.id, o.authority,
                                    o.from, o.to, o.message),
            -2);
  EXPECT_EQ(x.ICC_Reader_GetSFZInfo(-1, o.id, o.name, o.sex, o.nation, o.birth, o.address, o.to, nullptr), -103);
  // The photo buffer went into several failing calls above and must still be empty.
  EXPECT_EQ(text[0], 0);
}

TEST_F(IdCard, TheBitmapIsTheDecodedPhotoAtTheCallersPath) {
  SetCard([](tdla32sim::IdCard& card) { card.picture = card_photo::SamplePicture(5); });
  Outputs o;
  char path[] = "C:/photos/a.bmp";
  // Drive C: is the folder c below the test root. The folders of the path are made here before the
  // reader has to write into them.
  mkdir((ck_test::RootDir() + "/c").c_str(), 0700);
  mkdir((ck_test::RootDir() + "/c/photos").c_str(), 0700);
  ASSERT_EQ(ReadMsg(path, o), 0);
  std::vector<uint8_t> bmp = ReadFile(ck_test::RootDir() + "/c/photos/a.bmp");
  EXPECT_EQ(bmp, card_photo::ToBitmapFile(card_photo::SamplePicture(5)));

  // The hex text needs two characters for each of the 38862 bitmap bytes plus a terminator, 77725
  // in all. The ten extra bytes of filler reveal a write past that.
  std::vector<char> hex(77725 + 10, 'x');
  ASSERT_EQ(x.PICC_Reader_ReadIDInfo(handle, hex.data(), o.name, o.sex, o.nation, o.birth, o.address, o.id,
                                     o.authority, o.from, o.to, o.message),
            0);
  EXPECT_EQ(strlen(hex.data()), 77724u);
  // 42 4D is "BM", the signature at the start of a bitmap file.
  EXPECT_EQ(std::string(hex.data(), 4), "424D");
  EXPECT_EQ(hex[77726], 'x');
}

TEST_F(IdCard, PhotoTextIsBase64OfAJpegAndNoChainFileStays) {
  char text[6000];
  Outputs o;
  memset(text, 0, sizeof(text));
  ASSERT_EQ(PhotoInfo(text, o), 0);
  // Base64 turns FF D8 FF, the first bytes of a JPEG, into "/9j/".
  EXPECT_EQ(std::string(text, 4), "/9j/");
  EXPECT_EQ(Leftovers(), 0u);

  char sfz[6000] = {0};
  ASSERT_EQ(Sfz(sfz, o), 0);
  EXPECT_STREQ(sfz, text) << "the same card gives the same JPEG";

  char infos[6000] = {0};
  int length = -1;
  char bitmap[] = "C:/b.bmp";
  // One call delivers both forms of the photo, the bitmap file at the caller's path and the text.
  // The bitmap is the caller's and stays, while the temporary folder must be empty again.
  ASSERT_EQ(Infos(bitmap, infos, &length, o), 0);
  EXPECT_EQ(length, static_cast<int>(strlen(infos)));
  EXPECT_STREQ(infos, text);
  EXPECT_EQ(ReadFile(ck_test::RootDir() + "/c/b.bmp").size(), 38862u);
  EXPECT_EQ(Leftovers(), 0u);
}

TEST_F(IdCard, ANullPhotoArgumentTouchesNoFile) {
  ck_test::ScriptAndJournal unpack("UNPACK_SCRIPT", "UNPACK_JOURNAL", "un");
  // The decoder writes its calls to this journal, so an empty journal below shows that no reader
  // used it.
  unpack.WriteScript("journal = " + unpack.dir() + "/journal.txt\n");
  Outputs o;
  EXPECT_EQ(ReadMsg(nullptr, o), 0);
  EXPECT_EQ(PhotoInfo(nullptr, o), 0);
  EXPECT_EQ(Sfz(nullptr, o), 0);
  EXPECT_EQ(x.PICC_Reader_ReadIDInfo(handle, nullptr, o.name, o.sex, o.nation, o.birth, o.address, o.id, o.authority,
                                     o.from, o.to, o.message),
            0);
  EXPECT_EQ(Infos(nullptr, nullptr, nullptr, o), 0);
  EXPECT_TRUE(unpack.JournalLinesStartingWith("Unpack").empty()) << "the decoder is not even loaded";
  EXPECT_EQ(Leftovers(), 0u);
}

TEST_F(IdCard, TextsComeWithoutTheDecoderAndTheChainFailsCleanly) {
  ck_test::ScriptAndJournal unpack("UNPACK_SCRIPT", "UNPACK_JOURNAL", "un");
  // The script makes the decoder's Unpack function unavailable.
  unpack.WriteScript("missing = Unpack\n");
  Outputs o;
  char path[] = "C:/nodecoder.bmp";
  // A reader that offers the photo as a bitmap still succeeds with its texts and just writes no
  // file. The readers that must deliver JPEG text fail instead, with -1 or -104, and leave the
  // caller's buffer alone.
  EXPECT_EQ(ReadMsg(path, o), 0);
  EXPECT_EQ(std::string(o.sex), Gbk("男"));
  struct stat st;
  EXPECT_NE(stat((ck_test::RootDir() + "/c/nodecoder.bmp").c_str(), &st), 0);
  char text[6000] = "untouched";
  EXPECT_EQ(PhotoInfo(text, o), -1);
  EXPECT_EQ(Sfz(text, o), -104);
  EXPECT_STREQ(text, "untouched");
  std::vector<char> hex(16, 0);
  EXPECT_EQ(x.PICC_Reader_ReadIDInfo(handle, hex.data(), o.name, o.sex, o.nation, o.birth, o.address, o.id,
                                     o.authority, o.from, o.to, o.message),
            0);
  EXPECT_EQ(hex[0], 0);
  EXPECT_EQ(Leftovers(), 0u);
}

TEST_F(IdCard, AFailedConversionAndAnOverlongTextLeaveNothingBehind) {
  ck_test::ScriptAndJournal convert("BMPTOJPG_SCRIPT", "BMPTOJPG_JOURNAL", "bj");
  // Result 0 makes the converter report failure, after the photo has been decoded.
  convert.WriteScript("result = 0\n");
  Outputs o;
  char text[6000] = "untouched";
  EXPECT_EQ(PhotoInfo(text, o), -1);
  EXPECT_EQ(Sfz(text, o), -104);
  int length = -5;
  char bitmap[] = "C:/kept.bmp";
  EXPECT_EQ(Infos(bitmap, text, &length, o), -1);
  // On failure the length is not written either, so a caller must look at the return code first.
  EXPECT_EQ(length, -5);
  EXPECT_EQ(Leftovers(), 0u);

  // A noisy picture at full quality makes a JPEG whose text has 6000
  // characters or more: refused, never cut.
  card_photo::Picture noisy(card_photo::kWidth * card_photo::kHeight);
  for (size_t i = 0; i < noisy.size(); ++i) {
    // Multiplying by a large odd constant scatters the values, so neighbouring groups of three
    // pixels get unrelated colours, which JPEG compresses badly. Pixels 0 to 2 get 0; pixels 3 to
    // 5 get 0x13C6EF3, which gives the components F3, 6E and 3C.
    unsigned v = static_cast<unsigned>((i / 3) * 2654435761u >> 7);
    noisy[i] = card_photo::Rgb{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
  }
  SetCard([&](tdla32sim::IdCard& card) { card.picture = noisy; });
  // Replaces the failing script, so the conversion now succeeds and only the length of the text is
  // in the way.
  convert.WriteScript("quality = 100\n");
  // For a text that is too long this reader returns 0 and leaves the buffer as it was, while
  // GetSFZInfo has the code -105 for it. A return of 0 therefore does not prove that a photo text
  // was delivered.
  EXPECT_EQ(PhotoInfo(text, o), 0);
  EXPECT_STREQ(text, "untouched");
  EXPECT_EQ(Sfz(text, o), -105);
  EXPECT_STREQ(text, "untouched");
  EXPECT_EQ(Infos(bitmap, text, &length, o), 0);
  EXPECT_EQ(length, 9) << "the length of what the buffer holds";
  EXPECT_EQ(Leftovers(), 0u);
}

}  // namespace
