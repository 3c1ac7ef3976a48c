// Transfers through the exports: which file each mechanism writes, the
// pixels it holds, numbering, the converter call and the ways a scan ends
// without an image.
#include "image_readback.h"
#include "scanner_session.h"

#include <gtest/gtest.h>

#include <w32/sync.h>
#include <w32/user.h>

#include <filesystem>
#include <map>
#include <ostream>

using velmora_test::Backend;
using velmora_test::FromBmp;
using velmora_test::FromOurTiff;
using velmora_test::Image;
using velmora_test::ReadFile;
using velmora_test::SamePixels;
using velmora_test::ScannerSession;

namespace {

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// A line counts once, however often the text occurs in it.
size_t Count(const std::vector<std::string>& lines, const std::string& part) {
  size_t n = 0;
  for (auto& l : lines) n += l.find(part) != std::string::npos;
  return n;
}

std::string Magic(const std::string& path, size_t n = 4) { return ReadFile(path).substr(0, n); }

}  // namespace

// ---------------------------------------------------------------- mechanisms

struct MechanismCase {
  // 1 transfers by file, 2 natively and 3 through memory; 0 and 5 also end up as file transfers
  // here, and 4 lets the colour decide.
  int mode;
  int colour;
  // 0 to 3 give .jpg, .tif, .bmp and .pdf; 4 and -1 both give .tif, but without the converter call
  // that 1 makes.
  int format;
  const char* file;      // name under the prefix
  const char* magic;     // first bytes of the content
  const char* transfer;  // the triplet the manager saw
  bool converted;        // saveImage called
};

// GoogleTest prints the parameter of a failing case through this operator; without it the struct
// would show up as raw bytes.
std::ostream& operator<<(std::ostream& os, const MechanismCase& c) {
  return os << "mode " << c.mode << " colour " << c.colour << " format " << c.format;
}

class Mechanism : public ::testing::TestWithParam<MechanismCase> {};

TEST_P(Mechanism, WritesTheFileOfItsMechanism) {
  const MechanismCase& c = GetParam();
  ScannerSession s;
  s.SetDsmScript("feeder_pages = 1\n");
  ASSERT_TRUE(s.LoadAndScan(c.mode, c.colour, 100, c.format));
  std::string file = s.Pic(std::string("page") + c.file);
  ASSERT_TRUE(Exists(file)) << file;
  // The signatures differ in length, two bytes for BMP and JPEG, three for TIFF and four for PDF,
  // so the expected text sets how much of the file is compared.
  EXPECT_EQ(Magic(file, std::strlen(c.magic)), c.magic);
  EXPECT_EQ(s.DsmLines(std::string(c.transfer) + " -> TWRC_XFERDONE").size(), 1u);
  auto converted = s.ConverterJournal();
  // Source and destination are the same path in the journal: the name given to the source already
  // ends in the wanted extension, so putting .jpg in place of its last four characters changes
  // nothing.
  if (c.converted) {
    // Loaded from the library's folder for the call and freed right after.
    std::vector<std::string> expected = {"load", "saveImage " + file + " " + file + " ok", "unload"};
    EXPECT_EQ(converted, expected);
  } else {
    EXPECT_EQ(Count(converted, "saveImage"), 0u);
  }
  // Closing the source is left to this call, so its journal line can be checked only afterwards.
  s.EndScannSession();
  EXPECT_EQ(s.DsmLines("DG_CONTROL/DAT_IDENTITY/MSG_CLOSEDS -> TWRC_SUCCESS").size(), 1u);
}

// These three pointers are initialised from literals at compile time, so they are set before the
// suites that use them are registered.
const char* kNative = "DG_IMAGE/DAT_IMAGENATIVEXFER/MSG_GET";
const char* kFile = "DG_IMAGE/DAT_IMAGEFILEXFER/MSG_GET";
const char* kMemory = "DG_IMAGE/DAT_IMAGEMEMXFER/MSG_GET";

// In file mode the formats 0 and 1 go through the converter and the others do not. The native and
// memory rows show the same formats written without it. Mode 4 takes the file transfer for colour
// 2 and the native one for 0, 1 and the unlisted value 7.
INSTANTIATE_TEST_SUITE_P(
    Transfer, Mechanism,
    ::testing::Values(MechanismCase{1, 2, 0, "_01.jpg", "\xFF\xD8", kFile, true},
                      MechanismCase{1, 2, 1, "_01.tif", "II*", kFile, true},
                      MechanismCase{1, 2, 2, "_01.bmp", "BM", kFile, false},
                      MechanismCase{1, 2, 3, "_01.pdf", "%PDF", kFile, false},
                      MechanismCase{1, 2, 4, "_01.tif", "II*", kFile, false},
                      MechanismCase{1, 2, -1, "_01.tif", "II*", kFile, false},
                      MechanismCase{0, 1, 2, "_01.bmp", "BM", kFile, false},
                      MechanismCase{5, 1, 2, "_01.bmp", "BM", kFile, false},
                      // Native and memory images are written in the format their name says.
                      MechanismCase{2, 2, 0, "_01.jpg", "\xFF\xD8", kNative, false},
                      MechanismCase{3, 2, 0, "_01.jpg", "\xFF\xD8", kMemory, false},
                      MechanismCase{3, 0, 3, "_01.pdf", "%PDF", kMemory, false},
                      MechanismCase{4, 0, 2, "_01.bmp", "BM", kNative, false},
                      MechanismCase{4, 1, 1, "_01.tif", "II*", kNative, false},
                      MechanismCase{4, 2, 2, "_01.bmp", "BM", kFile, false},
                      MechanismCase{4, 7, 2, "_01.bmp", "BM", kNative, false}));

// ---------------------------------------------------------------- pixels

struct PixelCase {
  int colour;  // 0 black and white, 1 grey, 2 colour
  int mode;    // 2 native, 3 memory
  // Given both to the backend and to the reference scan, so that the two sides read lines of the
  // same shape.
  int pplLoss;
  const char* picture;
  int format = 2;  // 2 BMP, 1 TIFF: whatever the mechanism delivered
};

std::ostream& operator<<(std::ostream& os, const PixelCase& c) {
  return os << "colour " << c.colour << " mode " << c.mode << " loss " << c.pplLoss << " " << c.picture
            << " format " << c.format;
}

class Pixels : public ::testing::TestWithParam<PixelCase> {};

// Scans a test picture through the library and again through the reference reader with the same
// mode, depth, resolution and loss, then compares depth, size and pixels. The backend's options
// have to be filled in before the session is built from them.
TEST_P(Pixels, MatchWhatScanimageReads) {
  const PixelCase& c = GetParam();
  Backend backend;
  backend.options["ppl-loss"] = std::to_string(c.pplLoss);
  // The picture names can contain a space, as in Color pattern; the quotes keep such a name
  // together as one option value.
  backend.options["test-picture"] = std::string("\"") + c.picture + "\"";
  ScannerSession s(backend);
  s.SetDsmScript("feeder_pages = 1\n");
  ASSERT_TRUE(s.LoadAndScan(c.mode, c.colour, 150, c.format));
  bool bmp = c.format == 2;
  std::string data = ReadFile(s.Pic(bmp ? "page_01.bmp" : "page_01.tif"));
  Image ours = bmp ? FromBmp(data) : FromOurTiff(data);
  // Black and white has no mode name of its own here: it is requested as Gray with a depth of 1,
  // while grey is Gray with a depth of 8.
  const char* mode = c.colour == 2 ? "Color" : "Gray";
  int depth = c.colour == 0 ? 1 : 8;
  Image reference = velmora_test::Reference(mode, depth, 150, "", c.pplLoss);
  // Stops when the reference scan itself failed; two empty images would otherwise pass for equal.
  ASSERT_GT(reference.width, 0);
  EXPECT_EQ(ours.bits, c.colour == 2 ? 24 : depth);
  EXPECT_EQ(ours.width, reference.width);
  EXPECT_EQ(ours.height, reference.height);
  EXPECT_TRUE(SamePixels(ours, reference));
}

// The first nine cases keep the default BMP, the last four ask for TIFF. That covers four routes:
// a native bitmap saved as it is or converted to a page, and memory rows collected in a page or
// streamed into the file as they arrive.
INSTANTIATE_TEST_SUITE_P(Transfer, Pixels,
                         ::testing::Values(PixelCase{0, 2, 0, "Grid"}, PixelCase{1, 2, 0, "Color pattern"},
                                           PixelCase{2, 2, 0, "Color pattern"}, PixelCase{0, 3, 0, "Grid"},
                                           PixelCase{1, 3, 0, "Color pattern"},
                                           PixelCase{2, 3, 0, "Color pattern"}, PixelCase{0, 3, 5, "Grid"},
                                           PixelCase{2, 2, 7, "Color pattern"},
                                           PixelCase{1, 3, 3, "Color pattern"},
                                           PixelCase{0, 2, 0, "Grid", 1}, PixelCase{1, 2, 0, "Color pattern", 1},
                                           PixelCase{2, 2, 5, "Color pattern", 1},
                                           PixelCase{2, 3, 0, "Color pattern", 1}));

TEST(Transfer, BlackIsZeroAtOneBit) {
  Backend backend;
  backend.options["test-picture"] = "\"Solid black\"";
  ScannerSession s(backend);
  s.SetDsmScript("feeder_pages = 1\n");
  ASSERT_TRUE(s.LoadAndScan(3, 0, 100, 1));
  Image img = FromOurTiff(ReadFile(s.Pic("page_01.tif")));
  ASSERT_EQ(img.bits, 1);
  // Without a row the loop below would pass having checked nothing.
  ASSERT_FALSE(img.rows.empty());
  for (uint8_t b : img.rows) ASSERT_EQ(b & 0xF0, 0);  // the first four pixels of every byte run are black
}

// The script makes the source pad its rows, so the distance between two rows in the buffer can be
// larger than the row in the image. transferMemory steps by the source's row length but stores the
// image's; using one length for both would shear the picture or write the padding into the file.
TEST(Transfer, PaddedMemoryRowsAreWrittenWithoutTheirPadding) {
  ScannerSession s;
  s.SetDsmScript("feeder_pages = 1\nstrip_row_align = 16\npreferred_buffer = 500\n");
  ASSERT_TRUE(s.LoadAndScan(3, 2, 100, 1));
  Image ours = FromOurTiff(ReadFile(s.Pic("page_01.tif")));
  Image reference = velmora_test::Reference("Color", 8, 100);
  EXPECT_TRUE(SamePixels(ours, reference));
  EXPECT_GT(s.DsmLines(kMemory).size(), 2u);  // several strips
}

// SANE's hand scanner mode does not know the page height in advance and reports -1 lines. The file
// must still carry a real height and match a reference scan made in the same mode.
TEST(Transfer, HandScannerHeightBecomesReal) {
  Backend backend;
  backend.options["hand-scanner"] = "true";
  ScannerSession s(backend);
  s.SetDsmScript("feeder_pages = 1\n");
  ASSERT_TRUE(s.LoadAndScan(3, 1, 100, 1));
  Image ours = FromOurTiff(ReadFile(s.Pic("page_01.tif")));
  EXPECT_GT(ours.height, 0);
  Image reference = velmora_test::Reference("Gray", 8, 100, "--hand-scanner=yes");
  EXPECT_TRUE(SamePixels(ours, reference));
}

// ---------------------------------------------------------------- numbering and feeder

TEST(Transfer, NumbersRunOnAcrossScans) {
  ScannerSession s;
  s.SetDsmScript("feeder_pages = 2\n");
  ASSERT_TRUE(s.Load());
  // Each round prepares, scans two pages and closes the source again. The numbers must not fall
  // back to 01 in the second round, or it would overwrite the first round's files.
  for (int scan = 0; scan < 2; ++scan) {
    ASSERT_TRUE(s.Prepare(2, 1, 100, 2));
    s.StartScan(s.Pic().c_str());
    s.EndScannSession();
  }
  for (const char* n : {"_01", "_02", "_03", "_04"}) EXPECT_TRUE(Exists(s.Pic(std::string("page") + n + ".bmp"))) << n;
  EXPECT_FALSE(Exists(s.Pic("page_05.bmp")));
}

TEST(Transfer, FailedAttemptUsesUpItsNumber) {
  ScannerSession s;
  // The refused call comes after the transfer count has gone up, so the failed page has already
  // taken number 01.
  s.SetDsmScript("feeder_pages = 1\nrefuse = DG_IMAGE/DAT_IMAGENATIVEXFER\n");
  ASSERT_TRUE(s.LoadAndScan(2, 2, 100, 2));
  EXPECT_FALSE(Exists(s.Pic("page_01.bmp")));
  EXPECT_EQ(s.DsmLines("DG_CONTROL/DAT_PENDINGXFERS/MSG_RESET").size(), 0u);  // one page: ENDXFER ended it
  s.SetDsmScript("feeder_pages = 1\n");
  // Same session and same prefix, with the refusal lifted: the page is now number 02 and nothing
  // fills the gap.
  s.StartScan(s.Pic().c_str());
  EXPECT_FALSE(Exists(s.Pic("page_01.bmp")));
  EXPECT_TRUE(Exists(s.Pic("page_02.bmp")));
}

TEST(Transfer, OverlongNamesAreRefusedNotCut) {
  ScannerSession s;
  s.SetDsmScript("feeder_pages = 1\n");
  ASSERT_TRUE(s.Load());
  for (int mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(s.Prepare(mode, 2, 100, 2));
    // Directory, slash and padding add up to 251 characters whatever the directory's length, as
    // long as that is at most 250. With a suffix such as _01.bmp the name reaches 258, too long
    // for the 256-byte file name field of a TWAIN file transfer.
    std::string prefix = s.dir() + "/" + std::string(250 - s.dir().size(), 'n');
    s.StartScan(prefix.c_str());
    // A null prefix goes through the same check: the call must return and leave no file.
    s.StartScan(nullptr);
    s.EndScannSession();
    // Counts the directory's entries, so a file under a shortened name would be noticed too,
    // whatever it is called.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s.dir()), std::filesystem::directory_iterator()),
              1);  // only the backend's folder
  }
}

TEST(Transfer, FeederStopsAtTenPagesAndCountsExactly) {
  ScannerSession s;
  ASSERT_TRUE(s.LoadAndScan(3, 1, 100, 1));
  for (int i = 1; i <= 10; ++i) {
    char name[32];
    snprintf(name, sizeof name, "page_%02d.tif", i);
    EXPECT_TRUE(Exists(s.Pic(name))) << name;
  }
  EXPECT_FALSE(Exists(s.Pic("page_11.tif")));
  auto ends = s.DsmLines("DG_CONTROL/DAT_PENDINGXFERS/MSG_ENDXFER");
  // One end of transfer for each page, and the last reports nothing left. The loop therefore ends
  // by itself and has no reason to send the reset checked below.
  ASSERT_EQ(ends.size(), 10u);
  EXPECT_EQ(ends.back(), "DG_CONTROL/DAT_PENDINGXFERS/MSG_ENDXFER -> TWRC_SUCCESS Count=0");
  EXPECT_TRUE(s.DsmLines("DG_CONTROL/DAT_PENDINGXFERS/MSG_RESET").empty());
}

TEST(Transfer, AnEmptyFeederScansFromTheGlass) {
  // The test backend's feeder holds ten sheets, and is full again once it
  // has said it is empty. The first scan takes the ten (and stops there);
  // the source stays open, so the second finds the feeder empty and takes
  // the sheet on the glass.
  ScannerSession s;
  s.SetDsmScript("feeder_pages = 10\n");
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.Prepare(3, 1, 100, 1));
  s.StartScan(s.Pic("fed").c_str());
  for (int i = 1; i <= 10; ++i) {
    char name[32];
    snprintf(name, sizeof name, "fed_%02d.tif", i);
    EXPECT_TRUE(Exists(s.Pic(name))) << name;
  }
  // The tenth sheet must end the scan without another look at the feeder, or the switch to the
  // glass would already happen here.
  EXPECT_TRUE(s.DsmLines("scan: the feeder is empty").empty());

  // There is no new Prepare: the source is still open from the first scan, and the page count goes
  // on from ten, hence glass_11.
  s.StartScan(s.Pic("glass").c_str());
  EXPECT_EQ(s.DsmLines("scan: the feeder is empty, the page is scanned from the glass").size(), 1u);
  EXPECT_TRUE(Exists(s.Pic("glass_11.tif")));
  EXPECT_FALSE(Exists(s.Pic("glass_12.tif")));  // the glass holds one sheet
  Image ours = FromOurTiff(ReadFile(s.Pic("glass_11.tif")));
  // The reference must name the flatbed explicitly, since that is where this page came from.
  Image reference = velmora_test::FromScanimage("-d test:0 --source Flatbed --mode Gray --depth 8 --resolution 100");
  EXPECT_TRUE(SamePixels(ours, reference));
  s.EndScannSession();
}

// ---------------------------------------------------------------- events

class EventRoute : public ::testing::TestWithParam<bool> {};

// The source announces its images through a callback or, when the manager refuses the callback's
// registration, through the event loop. Either way one ready event must arrive and one page must
// be written.
TEST_P(EventRoute, DeliversImagesReady) {
  bool callback = GetParam();
  ScannerSession s;
  s.SetDsmScript(std::string("feeder_pages = 1\n") + (callback ? "" : "refuse = DAT_CALLBACK\n"));
  ASSERT_TRUE(s.LoadAndScan(2, 2, 100, 2));
  EXPECT_TRUE(Exists(s.Pic("page_01.bmp")));
  auto ready = s.DsmLines("DG_CONTROL/DAT_EVENT/MSG_PROCESSEVENT -> TWRC_DSEVENT MSG_XFERREADY");
  ASSERT_EQ(ready.size(), 1u);
  // The journal line mentions the callback exactly when that route was used, which shows that the
  // refusal really switched routes.
  EXPECT_EQ(ready[0].find("callback") != std::string::npos, callback);
}

INSTANTIATE_TEST_SUITE_P(Transfer, EventRoute, ::testing::Bool());

class EndsWithoutImage : public ::testing::TestWithParam<const char*> {};

// The backend is told to fail its reads with the given status, so the scan ends before the first
// page. The source then asks to be closed instead of offering an image, and the library must
// disable it but keep it open until EndScannSession.
TEST_P(EndsWithoutImage, LeavesNoFileAndTheSourceOpen) {
  Backend backend;
  backend.options["read-return-value"] = GetParam();
  backend.options["read-status-code"] = GetParam();
  ScannerSession s(backend);
  ASSERT_TRUE(s.LoadAndScan(2, 2, 100, 2));
  EXPECT_FALSE(Exists(s.Pic("page_01.bmp")));
  EXPECT_EQ(s.DsmLines("DG_CONTROL/DAT_EVENT/MSG_PROCESSEVENT -> TWRC_DSEVENT MSG_CLOSEDSREQ").size(), 1u);
  // The library asks for no status: the source keeps SANE's in its own log.
  const std::map<std::string, int> codes = {
      {"SANE_STATUS_CANCELLED", 2}, {"SANE_STATUS_JAMMED", 6}, {"SANE_STATUS_NO_DOCS", 7}, {"SANE_STATUS_IO_ERROR", 9}};
  // The log line carries the numeric status: a jammed feeder, for instance, must show up as (SANE
  // status 6).
  auto ended = s.DsmLines("scan: ended after 0 pages: ");
  ASSERT_EQ(ended.size(), 1u);
  // The lookup throws for a status that is not in the table, so a new parameter needs an entry
  // there as well.
  EXPECT_NE(ended[0].find("(SANE status " + std::to_string(codes.at(GetParam())) + ")"), std::string::npos)
      << ended[0];
  EXPECT_EQ(s.DsmLines("DG_CONTROL/DAT_USERINTERFACE/MSG_DISABLEDS -> TWRC_SUCCESS").size(), 1u);
  s.EndScannSession();
  EXPECT_EQ(s.DsmLines("DG_CONTROL/DAT_IDENTITY/MSG_CLOSEDS -> TWRC_SUCCESS").size(), 1u);  // it was in state 4
}

INSTANTIATE_TEST_SUITE_P(Transfer, EndsWithoutImage,
                         ::testing::Values("SANE_STATUS_CANCELLED", "SANE_STATUS_JAMMED", "SANE_STATUS_NO_DOCS",
                                           "SANE_STATUS_IO_ERROR"));

TEST(Transfer, QuitDuringAScanIsConsumed) {
  ScannerSession s;
  // One sheet per scan: a worker left to run on would empty the test
  // backend's feeder of ten sheets before the second scan.
  s.SetDsmScript("feeder_pages = 1\n");
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.Prepare(2, 2, 100, 2));
  MSG msg;
  // On Windows a thread gets its message queue with its first call of this kind, and posting to a
  // thread without one fails. PM_NOREMOVE leaves the queue's content alone.
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 0, 0));
  s.StartScan(s.Pic().c_str());
  EXPECT_FALSE(Exists(s.Pic("page_01.bmp")));
  // StartScan has to take the quit message out of the queue; one left behind would end the
  // caller's own message loop or the next scan.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(s.DsmLines("DG_CONTROL/DAT_USERINTERFACE/MSG_DISABLEDS -> TWRC_SUCCESS").size(), 1u);
  // The next scan is not confused by the event the first one left behind.
  s.StartScan(s.Pic().c_str());
  // Still number 01: the interrupted scan never reached a transfer loop, so it used up no number.
  EXPECT_TRUE(Exists(s.Pic("page_01.bmp")));
}

// ---------------------------------------------------------------- hardening

struct BrokenStripCase {
  const char* script;
};

std::ostream& operator<<(std::ostream& os, const BrokenStripCase& c) { return os << c.script; }

class BrokenStrip : public ::testing::TestWithParam<BrokenStripCase> {};

// Whichever way a strip goes wrong, the first page is given up, a file already begun is removed,
// and the second page is dropped instead of tried. Two pages are needed for this, because the
// reset is sent only when something is left after the failed one.
TEST_P(BrokenStrip, LeavesNoFile) {
  ScannerSession s;
  s.SetDsmScript(std::string("feeder_pages = 2\npreferred_buffer = 300\n") + GetParam().script + "\n");
  ASSERT_TRUE(s.LoadAndScan(3, 2, 100, 1));
  EXPECT_FALSE(Exists(s.Pic("page_01.tif")));
  EXPECT_FALSE(Exists(s.Pic("page_02.tif")));
  EXPECT_EQ(s.DsmLines("DG_CONTROL/DAT_PENDINGXFERS/MSG_RESET -> TWRC_SUCCESS").size(), 1u);  // the rest dropped
  s.EndScannSession();
  EXPECT_EQ(s.DsmLines("DG_CONTROL/DAT_IDENTITY/MSG_CLOSEDS -> TWRC_SUCCESS").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Transfer, BrokenStrip,
                         ::testing::Values(BrokenStripCase{"fail_strips = 2"}, BrokenStripCase{"fail_strips = 1"},
                                           BrokenStripCase{"strip_rows_extra = 1000"}));

class StalledTransfer : public ::testing::TestWithParam<int> {};

// A source that keeps giving an answer the loop does not know must not hold it for good. The
// counter reaches the limit on the hundredth answer, so the journal shows exactly 100 calls; then
// the second page, still pending, is dropped by the reset.
TEST_P(StalledTransfer, IsAskedAHundredTimesThenDropped) {
  int mode = GetParam();
  const char* triplet = mode == 2 ? kNative : mode == 3 ? kMemory : kFile;
  ScannerSession s;
  s.SetDsmScript(std::string("feeder_pages = 2\nstall = ") + triplet + "\n");
  ASSERT_TRUE(s.LoadAndScan(mode, 2, 100, 1));
  EXPECT_EQ(s.DsmLines(triplet).size(), 100u);
  EXPECT_FALSE(Exists(s.Pic("page_01.tif")));
  EXPECT_EQ(s.DsmLines("DG_CONTROL/DAT_PENDINGXFERS/MSG_RESET -> TWRC_SUCCESS").size(), 1u);
  EXPECT_EQ(s.DsmLines("DG_CONTROL/DAT_USERINTERFACE/MSG_DISABLEDS -> TWRC_SUCCESS").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Transfer, StalledTransfer, ::testing::Values(1, 2, 3));

TEST(Transfer, NativeSizeImageZeroIsCompleted) {
  Backend backend;
  // 10 mm at 100 dpi is 39.37 pixels, cut to 39. A width that is no multiple of four is needed to
  // tell padded rows from unpadded ones.
  backend.options["br_x"] = "10.0";  // 39 pixels at 100 dpi: rows of 40 bytes
  ScannerSession s(backend);
  s.SetDsmScript("feeder_pages = 1\nnative_size_image_zero = 1\n");
  ASSERT_TRUE(s.LoadAndScan(2, 1, 100, 2));
  std::string data = ReadFile(s.Pic("page_01.bmp"));
  ASSERT_GE(data.size(), 54u);
  Image img = FromBmp(data);
  ASSERT_EQ(img.width, 39);
  uint32_t sizeImage = 40u * static_cast<uint32_t>(img.height);
  // Offset 34 is biSizeImage: 14 bytes of file header plus 20 into the info header. The source
  // left it at zero, so the value must have been worked out from the padded rows.
  EXPECT_EQ(velmora_test::Le32(data, 34), sizeImage);
  // File header, info header, a palette of 256 entries of 4 bytes, then the pixels, which
  // therefore start at 1078.
  EXPECT_EQ(data.size(), 14u + 40u + 1024u + sizeImage);
  EXPECT_EQ(velmora_test::Le32(data, 2), data.size());
  EXPECT_EQ(velmora_test::Le32(data, 10), 14u + 40u + 1024u);
}

TEST(Transfer, BothMemoryPathsScan) {
  // With dsm2 = 0 the manager hands over no entry points, and the strip buffer must come from the
  // library's other way of allocating memory.
  for (bool dsm2 : {true, false}) {
    SCOPED_TRACE(dsm2);
    ScannerSession s;
    s.SetDsmScript(std::string("feeder_pages = 1\n") + (dsm2 ? "" : "dsm2 = 0\n"));
    ASSERT_TRUE(s.Load());
    ASSERT_TRUE(s.Prepare(3, 2, 100, 1));
    s.StartScan(s.Pic().c_str());
    EXPECT_TRUE(Exists(s.Pic("page_01.tif")));
    EXPECT_EQ(s.DsmLines("DG_CONTROL/DAT_ENTRYPOINT").size(), dsm2 ? 1u : 0u);
    s.EndScannSession();
    // Unloads the library so that the next round starts afresh and has to find out again which
    // memory functions to use.
    s.Unload();
  }
}
