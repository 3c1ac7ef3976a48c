// The LCD (characters and glyphs from the font file), the PIN pad's LCD and
// the receipt printer against the simulated terminal.
#include "wel32_fixture.h"

#include <w32/text.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

namespace wel32test {
namespace {

constexpr size_t kFontSize = 94 * 94 * 32;

// Zones and positions count from 1, and a glyph takes 32 bytes. "A" at 3, 33 is glyph 2 * 94 + 32
// = 220, so it starts at byte 7040.
size_t GlyphOffset(int zone, int position) { return ((zone - 1) * 94 + (position - 1)) * 32; }

// A small font: the space (zone 1 position 1) with one pixel, "A" (zone 3
// position 33) with three pixels that tell rows, columns and halves apart,
// and 中 (zone 54 position 48) with a full first row.
std::vector<uint8_t> SmallFont() {
  // The font stores rows from the top, two bytes each, with the highest bit at the left. Row 3,
  // column 9 is thus byte 2 * 3 + 1 with bit 0x40, one to the right of column 8.
  std::vector<uint8_t> font(kFontSize, 0);
  font[GlyphOffset(1, 1) + 2 * 8] = 0x01;                 // space: row 8, column 7
  size_t a = GlyphOffset(3, 33);
  font[a + 0] = 0x80;                                     // row 0, column 0
  font[a + 2 * 3 + 1] = 0x40;                             // row 3, column 9
  font[a + 2 * 15 + 0] = 0x40;                            // row 15, column 1
  font[GlyphOffset(54, 48) + 0] = font[GlyphOffset(54, 48) + 1] = 0xFF;  // row 0, all columns
  return font;
}

// The LCD layout of those glyphs.
Bytes LcdA() {
  // The LCD wants columns instead: sixteen bytes for rows 0 to 7, then sixteen for rows 8 to 15,
  // with the lowest bit on top. A pixel goes to byte (row / 8) * 16 + column, bit row % 8, so row
  // 15, column 1 becomes byte 17, bit 7.
  Bytes g(32, 0);
  g[0] = 0x01;        // column 0, row 0 -> bit 0
  g[9] = 0x08;        // column 9, row 3 -> bit 3
  g[16 + 1] = 0x80;   // column 1, row 15 -> second half, bit 7
  return g;
}
Bytes LcdSpace() {
  Bytes g(32, 0);
  g[16 + 7] = 0x01;  // column 7, row 8
  return g;
}
Bytes LcdZhong() {
  Bytes g(32, 0);
  // A full font row, two bytes of 0xFF, turns into bit 0 of all sixteen upper column bytes, and
  // the lower half stays empty.
  for (int c = 0; c < 16; ++c) g[c] = 0x01;
  return g;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::string Gbk(const char* utf8) { return w32::WideToMultiByte(w32::MultiByteToWide(utf8, 65001), 936); }

// A copy of the library in a folder of its own, where the test decides
// which font lies beside it.
class GlyphTest : public ::testing::Test {
 protected:
  // The library is copied without a font, loaded from the copy and opened, in that order, so the
  // folder beside it is under the test's control. Clearing the journal drops the commands sent by
  // opening.
  void SetUp() override {
    folder = ck_test::MakeTempDir("lcd");
    std::ifstream in(ck_test::BinDir() + "/libWel32.so", std::ios::binary);
    std::ofstream(folder + "/libWel32.so", std::ios::binary) << in.rdbuf();
    lib = std::make_unique<ck_test::Library>(folder + "/libWel32.so");
    ASSERT_TRUE(lib->ok()) << lib->error();
    ASSERT_EQ(Fn<decltype(&DC_CardReader_Open)>("DC_CardReader_Open")(&handle, "AUTO"), 0);
    terminal->ClearJournal();
  }
  void TearDown() override { Fn<decltype(&DC_CardReader_Close)>("DC_CardReader_Close")(handle); }
  // Looks a function up in this copy of the library, which was loaded from the test's folder.
  template <class F>
  F Fn(const char* name) {
    return lib->Get<F>(name);
  }
  void WriteFont(const std::vector<uint8_t>& font) {
    std::ofstream(folder + "/chs16.fon", std::ios::binary).write(reinterpret_cast<const char*>(font.data()), font.size());
  }
  int DispInfo(unsigned char count, const std::string& text) {
    return Fn<decltype(&dc_dispinfo)>("dc_dispinfo")(handle, 1, 2, count, text.c_str());
  }
  // Keeps only the 0x17 commands, which carry the glyphs, so a case can require exactly one
  // whatever else was sent.
  std::vector<Sent> Glyphs() {
    std::vector<Sent> out;
    for (const Sent& s : SentCommands(*terminal))
      if (s.command == 0x17) out.push_back(s);
    return out;
  }

  // Members are destroyed in reverse order: the library goes first, then the plugged device, then
  // the terminal the device is built on. Moving these declarations would change that.
  std::shared_ptr<Terminal> terminal = std::make_shared<Terminal>();
  PluggedHid plugged{terminal};
  std::string folder;
  std::unique_ptr<ck_test::Library> lib;
  int handle = 0;
};

// One test, since a process keeps the first copy of the library it loads.
TEST_F(GlyphTest, MissingFontThenGlyphsInTheLcdLayout) {
  // Without the font the call fails before anything reaches the terminal.
  EXPECT_EQ(DispInfo(1, "A"), -35);
  EXPECT_TRUE(SentCommands(*terminal).empty());
  // The font appears after the library has been loaded and has already failed once, so a failed
  // look-up must not be remembered.
  WriteFont(SmallFont());
  // What cannot be shown is drawn as the space glyph and still takes up one of the characters
  // asked for. The space has a pixel of its own here, so it cannot be mistaken for an empty glyph.
  struct Case {
    const char* what;
    unsigned char count;
    std::string text;
    Bytes glyphs;
  } cases[] = {
      {"A", 1, "A", LcdA()},
      {"space", 1, " ", LcdSpace()},
      {"two GB2312 characters", 2, Gbk("中中"), Concat({LcdZhong(), LcdZhong()})},
      {"mixed", 3, "A" + Gbk("中") + " ", Concat({LcdA(), LcdZhong(), LcdSpace()})},
      {"invalid lead bytes", 2, "\xFF\xFF\xA1", Concat({LcdSpace(), LcdSpace()})},
      {"a byte outside the printable range", 1, "\x01\x41", LcdSpace()},
      {"count beyond the text", 9, "AA", Concat({LcdA(), LcdA()})},
  };
  for (const auto& c : cases) {
    terminal->ClearJournal();
    EXPECT_EQ(DispInfo(c.count, c.text), 0) << c.what;
    auto sent = Glyphs();
    ASSERT_EQ(sent.size(), 1u) << c.what;
    // The third byte is the number of glyphs really sent, not the count asked for: 9 with the text
    // "AA" sends 2.
    Bytes want = Concat({B({1, 2, static_cast<uint8_t>(c.glyphs.size() / 32)}), c.glyphs});
    EXPECT_EQ(sent[0].data, want) << c.what;
  }
  terminal->ClearJournal();
  // This call takes no count and has to find it from the text: four bytes make two characters,
  // hence 64 glyph bytes after the three of the head.
  EXPECT_EQ(Fn<decltype(&DC_IFD_DispInfo)>("DC_IFD_DispInfo")(handle, 0, 0, Gbk("中中").c_str()), 0);
  ASSERT_EQ(Glyphs().size(), 1u);
  EXPECT_EQ(Glyphs()[0].data.size(), 3u + 64u);
  EXPECT_EQ(Glyphs()[0].data[2], 2);
}

class OutputTest : public UsbTest {
 protected:
  std::vector<Bytes> PrinterJournal() { return terminal->state().printer.journal; }
};

// The strokes of the real font are not known here, so the test only asks that 中 differ from the
// space and have more than eight non-empty bytes.
TEST_F(OutputTest, RealFontDrawsZhong) {
  ASSERT_EQ(W(dc_dispinfo)(handle, 0, 0, 2, (Gbk("中") + " ").c_str()), 0);
  Bytes glyphs = terminal->state().display.glyphs;
  ASSERT_EQ(glyphs.size(), 64u);
  Bytes zhong(glyphs.begin(), glyphs.begin() + 32), space(glyphs.begin() + 32, glyphs.end());
  EXPECT_NE(zhong, space);
  EXPECT_GT(std::count_if(zhong.begin(), zhong.end(), [](uint8_t b) { return b != 0; }), 8);
}

TEST_F(OutputTest, TerminalLcdCharacters) {
  EXPECT_EQ(W(dc_lcdinit)(handle), 0);
  EXPECT_EQ(W(dc_dispsingleinfo)(handle, 1, 3, "Hi"), 0);
  auto sent = SentCommands(*terminal);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].command, 0x12);
  // Each character is a command of its own, and the second position byte moves on by one for it,
  // from 3 to 4.
  EXPECT_EQ(sent[1].data, B({1, 3, 'H', 0}));
  EXPECT_EQ(sent[2].data, B({1, 4, 'i', 0}));
}

TEST_F(OutputTest, PadLcd) {
  // Position plus length must stay below 16: 10 + 6 is refused with -83 and nothing is sent, while
  // 9 + 6 passes.
  EXPECT_EQ(W(DC_LCD_DisPlayStr)(handle, 2, 10, 0, "ABCDEF"), -83);
  EXPECT_TRUE(SentCommands(*terminal).empty());
  EXPECT_EQ(W(DC_LCD_DisPlayStr)(handle, 2, 9, 0, "ABCDEF"), 0);
  auto sent = SentCommands(*terminal);
  // The checks below use the last command, and back() on an empty vector is undefined, so the test
  // stops here if nothing was sent.
  ASSERT_FALSE(sent.empty());
  // The line number travels as a digit character and the position as leading spaces, nine of them
  // here, before the text and the closing line end.
  Bytes want = {30, 0x1B, 0x44, '2'};
  want.insert(want.end(), 9, ' ');
  for (char c : std::string("ABCDEF")) want.push_back(static_cast<uint8_t>(c));
  want.push_back(0x0D);
  want.push_back(0x0A);
  EXPECT_EQ(sent.back().command, 0x17);
  EXPECT_EQ(sent.back().data, want);
  EXPECT_EQ(W(DC_LCD_Clear)(handle), 0);
  EXPECT_EQ(SentCommands(*terminal).back().data, B({30, 0x1B, 0x43, 0x0D, 0x0A}));
  EXPECT_EQ(W(DC_LCD_Clear)(4242), -10);

  // No pad when the terminal was opened.
  W(DC_CardReader_Close)(handle);
  // The terminal is closed before the pad is removed and opened again after it, because the case
  // is about a pad missing at opening time. That has a result of its own, -84, apart from the -10
  // for an unknown handle.
  terminal->Edit([](wel32sim::State& s, wel32sim::Faults&) { s.pad.present = false; });
  ASSERT_EQ(W(DC_CardReader_Open)(&handle, "AUTO"), 0);
  EXPECT_EQ(W(DC_LCD_Clear)(handle), -84);
}

TEST_F(OutputTest, PrinterCommands) {
  // 46 is the largest value accepted and 47 is refused before sending. The read with a null buffer
  // returns 0, and it too sends nothing.
  EXPECT_EQ(W(dc_set_left)(handle, 47), -1);
  EXPECT_EQ(W(DC_IFD_set_right)(handle, 47), -1);
  EXPECT_EQ(W(DC_Read_set)(handle, 0xC7, nullptr), 0);
  EXPECT_TRUE(SentCommands(*terminal).empty());
  EXPECT_EQ(W(dc_set_left)(handle, 46), 0);
  EXPECT_EQ(W(DC_IFD_set_gray)(handle, 9), 0);
  EXPECT_EQ(terminal->state().printer.settings.at(0xB2), 46);
  EXPECT_EQ(terminal->state().printer.settings.at(0xB7), 9);
  // The 9 is a value the call is not expected to give, so the 1 below must have been written by
  // it.
  unsigned char data[8] = {0}, paper = 9;
  EXPECT_EQ(W(DC_Read_set)(handle, 0xC5, data), 0);
  EXPECT_EQ(data[0], 0x11);
  EXPECT_EQ(W(DC_HavePaper)(handle, &paper), 0);
  EXPECT_EQ(paper, 1);

  // The settings above may have left entries, and clearing them lets the three prints be found at
  // indexes 0 to 2.
  terminal->Edit([](wel32sim::State& s, wel32sim::Faults&) { s.printer.journal.clear(); });
  EXPECT_EQ(W(DC_Print_Info)(handle, "0123456789"), 0);
  EXPECT_EQ(W(DC_IFD_print)(handle, "hello"), 0);
  EXPECT_EQ(W(DC_set_head)(handle, 1, 2, 3, 4, 2, "ab"), 0);
  auto journal = PrinterJournal();
  ASSERT_EQ(journal.size(), 3u);
  // After the command byte come four length bytes, high byte first. Here 15 counts the byte 1, a
  // line end, ten digits and another line end. In the head below, 8 is six setting bytes and two
  // of text, the fourth argument taking two bytes: 0, 4.
  Bytes info = {0xC3, 0, 0, 0, 15, 1, 0x0D, 0x0A, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 0x0D, 0x0A};
  EXPECT_EQ(journal[0], info);
  EXPECT_EQ(journal[1], B({0xC0, 0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o'}));
  EXPECT_EQ(journal[2], B({0xC0, 0, 0, 0, 8, 1, 2, 3, 0, 4, 2, 'a', 'b'}));
  EXPECT_EQ(terminal->state().printer.printed, 1);

  // Texts past the buffers are refused before sending.
  terminal->ClearJournal();
  EXPECT_EQ(W(DC_Print_Info)(handle, std::string(1023, 'x').c_str()), -1);
  // The limit is exact: 5993 characters are refused, and 5992 go through in the last call.
  EXPECT_EQ(W(dc_printdata)(handle, std::string(5993, 'x').c_str()), -1);
  EXPECT_TRUE(SentCommands(*terminal).empty());
  EXPECT_EQ(W(dc_printdata)(handle, std::string(5992, 'x').c_str()), 0);
}

TEST_F(OutputTest, InitPrintStopsAtTheRefusedLine) {
  terminal->Edit([](wel32sim::State& s, wel32sim::Faults&) { s.printer.refuseLine = 5; });
  EXPECT_EQ(W(DC_Init_Print)(handle), -1);
  auto journal = PrinterJournal();
  ASSERT_EQ(journal.size(), 7u);  // head, end, lines 1-5
  EXPECT_EQ(journal[0][0], 0xC0);
  // One command byte, four of length, six of head settings and 32 of text.
  EXPECT_EQ(journal[0].size(), 1u + 4 + 6 + 32);
  EXPECT_EQ(journal[1][0], 0xC1);
  EXPECT_EQ(journal[6], B({0xC2, 0, 0, 0, 6, 0, 0, 0, 5, 0, 0}));
  terminal->Edit([](wel32sim::State& s, wel32sim::Faults&) {
    s.printer.refuseLine = -1;
    s.printer.journal.clear();
  });
  EXPECT_EQ(W(DC_Init_Print)(handle), 0);
  // The undisturbed run records the head, the end and 19 lines.
  EXPECT_EQ(PrinterJournal().size(), 21u);
}

}  // namespace
}  // namespace wel32test
