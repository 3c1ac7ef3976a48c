/*
 * Checks how documents are opened and what they answer about themselves: page count, sizes,
 * permissions, page matrices, information texts and catalog names. The tests write small PDFs,
 * load them from a path, from memory or through a block-reading callback, and compare the answers
 * with values worked out by hand. A shared fixture sets the library up once with a trace callback,
 * whose lines collect in a static list that outlasts the single test. Two tests call command-line
 * tools, one to produce encrypted files and one to compare results, and are skipped where the tool
 * is missing.
 */
#include "pdf/engine/pdf_engine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ck_test/test_env.h"
#include "pdf_writer.h"

namespace {

using pdf_engine::Document;
using pdf_test::PageSpec;

// Fixture that adds a temporary directory and a record of the library's trace lines. GoogleTest
// builds a new object for each test, so dir_ is set anew while the trace record, being static, is
// shared.
class PdfEngine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pdf_engine::InitLibrary(&Trace); }
  // Pairs with the setup: the library is taken down after the last test of the suite, when the
  // documents held by the tests' local pointers are already gone.
  static void TearDownTestSuite() { pdf_engine::DestroyLibrary(); }
  static void Trace(const char* line) { traced().push_back(line); }
  // The callback gets just a line of text and no pointer to a fixture, so its store has to be
  // static. The list grows over the whole suite; a test that looks at it must clear it first.
  static std::vector<std::string>& traced() {
    static std::vector<std::string> lines;
    return lines;
  }

  // Returns the path even if the write failed. The failure is recorded, and the load that follows
  // then shows its effect.
  std::string Save(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    EXPECT_TRUE(pdf_test::WriteFile(path, bytes));
    return path;
  }

  std::string dir_ = ck_test::MakeTempDir("pdfengine");
};

// A page as written and the size it should have when displayed, that is, after cropping and
// turning.
struct SizeCase {
  PageSpec page;
  double width, height;
};

TEST_F(PdfEngine, PageSizesFollowCropBoxAndRotate) {
  // The crop box [10 20 310 420] measures 310 - 10 = 300 by 420 - 20 = 400, and a quarter turn
  // swaps the two to 400 by 300. An empty crop box leaves the media box in charge, and -90 swaps
  // the sides just as 270 does.
  const std::vector<SizeCase> cases = {
      {{"[0 0 612 792]", "", 0}, 612, 792},
      {{"[0 0 612 792]", "", 90}, 792, 612},
      {{"[0 0 612 792]", "", 180}, 612, 792},
      {{"[0 0 612 792]", "", 270}, 792, 612},
      {{"[0 0 612 792]", "", -90}, 792, 612},
      {{"[0 0 612 792]", "[10 20 310 420]", 0}, 300, 400},
      {{"[0 0 612 792]", "[10 20 310 420]", 90}, 400, 300},
  };
  std::vector<PageSpec> pages;
  // One page per case in the same order, so that the case index below is also the page index.
  for (const auto& c : cases) pages.push_back(c.page);
  std::string bytes = pdf_test::WritePages(pages);

  int error = -1;
  auto doc = pdf_engine::LoadMemDocument(bytes.data(), bytes.size(), nullptr,
                                         &error);
  ASSERT_TRUE(doc);
  EXPECT_EQ(error, pdf_engine::kErrSuccess);
  ASSERT_EQ(doc->PageCount(), static_cast<int>(cases.size()));
  // An unencrypted document has no restrictions, which is reported as -1, all bits set.
  EXPECT_EQ(doc->Permissions(), -1);
  for (size_t i = 0; i < cases.size(); ++i) {
    pdf_engine::PageSize size;
    ASSERT_TRUE(doc->GetPageSize(static_cast<int>(i), &size)) << i;
    EXPECT_DOUBLE_EQ(size.width, cases[i].width) << i;
    EXPECT_DOUBLE_EQ(size.height, cases[i].height) << i;
  }
  pdf_engine::PageSize size;
  // Both ends of the range are refused: -1 and the count itself, one past the last page. A null
  // result pointer gives false too, even for a valid page.
  EXPECT_FALSE(doc->GetPageSize(-1, &size));
  EXPECT_FALSE(doc->GetPageSize(static_cast<int>(cases.size()), &size));
  EXPECT_FALSE(doc->GetPageSize(0, nullptr));
}

TEST_F(PdfEngine, FileMemoryAndBlockReaderAgree) {
  std::string bytes = pdf_test::WritePages({{}, {"[0 0 595 842]", "", 0}});
  std::string path = Save("two.pdf", bytes);

  // Minimal block reader over a string. It keeps no position of its own, as each call names its
  // offset.
  struct Reader {
    static int Read(void* param, unsigned long pos, unsigned char* buf,
                    unsigned long size) {
      auto* s = static_cast<std::string*>(param);
      // A block is served whole or not at all: a request reaching past the end returns 0 and
      // copies nothing, and 1 means that the full size was delivered.
      if (pos + size > s->size()) return 0;
      std::memcpy(buf, s->data() + pos, size);
      return 1;
    }
  };
  pdf_engine::FileAccess access;
  access.length = bytes.size();
  access.read = &Reader::Read;
  // The access structure borrows the string. Being declared before docs, bytes is destroyed after
  // them, so the callback has valid data for as long as a document can ask.
  access.param = &bytes;

  // Starting at -1 makes a code that was never written show up: the sum below comes to 0 when all
  // three loaders store 0. The memory loader is also given an empty password, which an unencrypted
  // file must accept like a null one.
  int e1 = -1, e2 = -1, e3 = -1;
  std::unique_ptr<Document> docs[] = {
      pdf_engine::LoadDocument(path.c_str(), nullptr, &e1),
      pdf_engine::LoadMemDocument(bytes.data(), bytes.size(), "", &e2),
      pdf_engine::LoadCustomDocument(access, nullptr, &e3),
  };
  EXPECT_EQ(e1 + e2 + e3, 0);
  for (auto& doc : docs) {
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->PageCount(), 2);
    // The second page is asked because its box differs from the first page's, so the right answer
    // needs the right page.
    pdf_engine::PageSize size;
    ASSERT_TRUE(doc->GetPageSize(1, &size));
    EXPECT_DOUBLE_EQ(size.width, 595);
    EXPECT_DOUBLE_EQ(size.height, 842);
  }
}

TEST_F(PdfEngine, MemoryDocumentOutlivesCallersBuffer) {
  // Held by pointer so that the buffer can be freed at a chosen moment, after loading and before
  // the first question about a page.
  auto bytes = std::make_unique<std::string>(pdf_test::WritePages({{}}));
  int error = -1;
  auto doc = pdf_engine::LoadMemDocument(bytes->data(), bytes->size(), nullptr,
                                         &error);
  // From here on the caller's bytes are gone. Reading the page size below works only if the
  // document keeps what it needs itself.
  bytes.reset();
  ASSERT_TRUE(doc);
  pdf_engine::PageSize size;
  EXPECT_TRUE(doc->GetPageSize(0, &size));
  EXPECT_DOUBLE_EQ(size.width, 612);
}

TEST_F(PdfEngine, EmptyPageTreeOpensWithNoPages) {
  std::string bytes = pdf_test::WritePages({});
  int error = -1;
  auto doc = pdf_engine::LoadMemDocument(bytes.data(), bytes.size(), nullptr,
                                         &error);
  // The reader turns zero pages into its own load code; the engine opens it.
  ASSERT_TRUE(doc) << error;
  // Having no pages is a valid state, not a load failure, so callers must be ready for a count of
  // 0; page 0 is then out of range.
  EXPECT_EQ(doc->PageCount(), 0);
  pdf_engine::PageSize size;
  EXPECT_FALSE(doc->GetPageSize(0, &size));
}

TEST_F(PdfEngine, OpenFailuresAreToldApart) {
  std::string missing = dir_ + "/absent.pdf";
  std::string garbage = "this is not a PDF at all";
  // The file is well formed and has an empty page tree; what stops it is the /Filter in object 3,
  // which names a security handler the engine does not support.
  std::string unknown_handler = pdf_test::WritePdf(
      {"<< /Type /Catalog /Pages 2 0 R >>",
       "<< /Type /Pages /Kids [] /Count 0 >>",
       "<< /Filter /KorvaneSec /V 2 /R 3 /Length 128 /P -4 >>"},
      "/Encrypt 3 0 R /ID [<00112233445566778899AABBCCDDEEFF> "
      "<00112233445566778899AABBCCDDEEFF>] ");

  int error = -1;
  EXPECT_FALSE(pdf_engine::LoadDocument(missing.c_str(), nullptr, &error));
  EXPECT_EQ(error, pdf_engine::kErrFile);
  // Unusable arguments are turned down without a crash: a null or empty path, a null buffer with a
  // length, a buffer of length 0, and a reader with a length but no read function. Only the null
  // result is required here, not a certain code.
  EXPECT_FALSE(pdf_engine::LoadDocument(nullptr, nullptr, &error));
  EXPECT_FALSE(pdf_engine::LoadDocument("", nullptr, &error));
  EXPECT_FALSE(pdf_engine::LoadMemDocument(nullptr, 10, nullptr, &error));
  EXPECT_FALSE(pdf_engine::LoadMemDocument(garbage.data(), 0, nullptr, &error));
  pdf_engine::FileAccess no_reader;
  no_reader.length = 10;
  EXPECT_FALSE(pdf_engine::LoadCustomDocument(no_reader, nullptr, &error));

  error = -1;
  EXPECT_FALSE(pdf_engine::LoadMemDocument(garbage.data(), garbage.size(),
                                           nullptr, &error));
  // Which code damaged data gets is left open. It must not look like a password or security
  // problem, since a caller might then ask the user for a password in vain.
  EXPECT_NE(error, pdf_engine::kErrSuccess);
  EXPECT_NE(error, pdf_engine::kErrPassword);
  EXPECT_NE(error, pdf_engine::kErrSecurity);

  error = -1;
  EXPECT_FALSE(pdf_engine::LoadMemDocument(
      unknown_handler.data(), unknown_handler.size(), nullptr, &error));
  // An unsupported handler must differ from kErrPassword, because no password could open the file.
  EXPECT_EQ(error, pdf_engine::kErrSecurity);
}

// qpdf writes real standard-handler encryption; the test needs it installed.
TEST_F(PdfEngine, EncryptedDocumentsNeedTheirPassword) {
  // The shell's command -v exits with 0 when the tool is found, so any other result skips the
  // test.
  if (std::system("command -v qpdf >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "qpdf not installed";
  std::string plain = Save("plain.pdf", pdf_test::WritePages({{}}));
  std::string locked = dir_ + "/locked.pdf";
  std::string open = dir_ + "/open.pdf";
  // Two files come out of one plain page. The first needs secret, the user password, or owner. The
  // second has an empty user password, so it opens without asking, but printing is denied.
  std::string cmd = "qpdf --encrypt secret owner 256 -- '" + plain + "' '" +
                    locked + "' && qpdf --encrypt '' owner 256 --print=none "
                    "-- '" + plain + "' '" + open + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  int error = -1;
  // A missing password and a wrong one give the same code, so a caller can keep asking on
  // kErrPassword.
  EXPECT_FALSE(pdf_engine::LoadDocument(locked.c_str(), nullptr, &error));
  EXPECT_EQ(error, pdf_engine::kErrPassword);
  EXPECT_FALSE(pdf_engine::LoadDocument(locked.c_str(), "wrong", &error));
  EXPECT_EQ(error, pdf_engine::kErrPassword);
  for (const char* password : {"secret", "owner"}) {
    auto doc = pdf_engine::LoadDocument(locked.c_str(), password, &error);
    ASSERT_TRUE(doc) << password;
    EXPECT_EQ(doc->PageCount(), 1);
    // Encrypted files report their own permission bits even when opened with the owner password,
    // so -1 remains the mark of an unencrypted one.
    EXPECT_NE(doc->Permissions(), -1);
  }

  auto doc = pdf_engine::LoadDocument(open.c_str(), nullptr, &error);
  ASSERT_TRUE(doc);
  // In the PDF permission word the value 4 stands for printing and 16 for copying. The
  // --print=none option clears the first and leaves the second set.
  long p = doc->Permissions();
  EXPECT_NE(p, -1);
  EXPECT_EQ(p & 4, 0) << "printing was withheld";
  EXPECT_NE(p & 16, 0) << "copying was allowed";
}

}  // namespace

namespace {

TEST_F(PdfEngine, ParserMessagesReachTheTrace) {
  // Lines from earlier tests may still be in the static list, and without clearing it the first
  // entry could belong to one of them.
  traced().clear();
  std::string damaged = "neither header nor trailer";
  int error = -1;
  auto doc = pdf_engine::LoadMemDocument(damaged.data(), damaged.size(),
                                         nullptr, &error);
  ASSERT_FALSE(traced().empty());
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the line begins with this prefix.
  EXPECT_EQ(traced().front().rfind("PDF engine", 0), 0u) << traced().front();
}

// The page count and sizes agree with poppler's own command-line tool.
TEST_F(PdfEngine, AgreesWithPdfinfo) {
  if (std::system("command -v pdfinfo >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "pdfinfo not installed";
  // The first page is turned but not cropped, the second cropped but not turned, so each rule is
  // compared on its own.
  std::string path = Save("info.pdf", pdf_test::WritePages(
      {{"[0 0 612 792]", "", 90}, {"[0 0 595 842]", "[0 0 500 700]", 0}}));
  std::string out = dir_ + "/info.txt";
  // Naming a page range makes pdfinfo print a size and a rotation line for each page instead of
  // one size for the file.
  std::string cmd = "pdfinfo -f 1 -l 2 '" + path + "' > '" + out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string raw;
  {
    FILE* f = std::fopen(out.c_str(), "r");
    ASSERT_TRUE(f);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) raw.append(buf, n);
    std::fclose(f);
  }
  // pdfinfo aligns its columns; compare with single spaces.
  std::string text;
  // A space is dropped when the text so far already ends in one, so a run of any length shrinks to
  // one and "Pages:      2" becomes "Pages: 2".
  for (char c : raw)
    if (c != ' ' || text.empty() || text.back() != ' ') text += c;
  int error = -1;
  auto doc = pdf_engine::LoadDocument(path.c_str(), nullptr, &error);
  ASSERT_TRUE(doc);
  EXPECT_NE(text.find("Pages: " + std::to_string(doc->PageCount())),
            std::string::npos) << text;
  // pdfinfo prints the unrotated crop box with the rotation beside it.
  EXPECT_NE(text.find("Page 1 size: 612 x 792 pts (letter)"),
            std::string::npos) << text;
  EXPECT_NE(text.find("Page 1 rot: 90"), std::string::npos) << text;
  EXPECT_NE(text.find("Page 2 size: 500 x 700 pts"), std::string::npos)
      << text;
  pdf_engine::PageSize size;
  ASSERT_TRUE(doc->GetPageSize(0, &size));
  // The engine's size already includes the rotation: 612 x 792 turned by 90 gives 792 x 612. The
  // same page therefore reads differently in the two tools without their disagreeing.
  EXPECT_DOUBLE_EQ(size.width, 792);
  EXPECT_DOUBLE_EQ(size.height, 612);
  ASSERT_TRUE(doc->GetPageSize(1, &size));
  EXPECT_DOUBLE_EQ(size.width, 500);
  EXPECT_DOUBLE_EQ(size.height, 700);
}

}  // namespace

namespace {

TEST_F(PdfEngine, InfoTextAndCatalogNames) {
  // "Caf\xe9" in PDFDocEncoding; the subject in UTF-16BE with its mark.
  std::string bytes = pdf_test::WritePdf(
      {"<< /Type /Catalog /Pages 2 0 R /PageMode /UseOutlines "
       "/PageLayout 7 >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
       "<< /Title (Caf\xe9) /Author (A \\(b\\)) "
       "/Subject <FEFF5B8B4F53> /Keywords 42 >>"},
      "/Info 4 0 R ");
  int error = -1;
  auto doc = pdf_engine::LoadMemDocument(bytes.data(), bytes.size(), nullptr,
                                         &error);
  ASSERT_TRUE(doc) << error;
  // Each text comes back as wide characters whatever its encoding: byte E9 becomes U+00E9, the
  // escaped brackets lose their backslashes, and after the FEFF mark 5B8B and 4F53 are one
  // character each.
  EXPECT_EQ(doc->MetaText("Title"), L"Caf\u00e9");
  EXPECT_EQ(doc->MetaText("Author"), L"A (b)");
  EXPECT_EQ(doc->MetaText("Subject"), L"\u5b8b\u4f53");
  EXPECT_EQ(doc->MetaText("Keywords"), L"");  // not a string
  EXPECT_EQ(doc->MetaText("Creator"), L"");
  // A null key is answered like an absent one, with an empty text.
  EXPECT_EQ(doc->MetaText(nullptr), L"");
  // The name comes back without its slash. An entry of another type, such as the number 7, and a
  // missing entry both give an empty string.
  EXPECT_EQ(doc->CatalogName("PageMode"), "UseOutlines");
  EXPECT_EQ(doc->CatalogName("PageLayout"), "");  // not a name
  EXPECT_EQ(doc->CatalogName("Lang"), "");
}

}  // namespace

namespace {

// The crop box's corners land on the displayed page's corners: the one shown
// top-left goes to (0, height).
TEST_F(PdfEngine, PageMatrixPutsTheCropBoxOnTheDisplayedPage) {
  struct Case {
    int rotate;
    double top_left_x, top_left_y;  // user-space corner shown top-left
  };
  // The box runs from (10, 20) to (310, 420). Pages turn clockwise, so at 90 the lower left corner
  // (10, 20) moves to the top left, at 180 the lower right and at 270 the upper right.
  const Case cases[] = {{0, 10, 420}, {90, 10, 20}, {180, 310, 20},
                        {270, 310, 420}};
  std::vector<PageSpec> pages;
  for (const Case& c : cases)
    pages.push_back({"[0 0 612 792]", "[10 20 310 420]", c.rotate});
  std::string bytes = pdf_test::WritePages(pages);
  int error = -1;
  auto doc = pdf_engine::LoadMemDocument(bytes.data(), bytes.size(), nullptr,
                                         &error);
  ASSERT_TRUE(doc);
  for (int i = 0; i < 4; ++i) {
    pdf_engine::Matrix m;
    pdf_engine::PageSize size;
    ASSERT_TRUE(doc->GetPageMatrix(i, &m));
    ASSERT_TRUE(doc->GetPageSize(i, &size));
    double x = cases[i].top_left_x, y = cases[i].top_left_y;
    // Worked for 90: the page is shown 400 wide and 300 high, x' = y - 20 and y' = 310 - x, so
    // (10, 20) goes to (0, 300).
    EXPECT_DOUBLE_EQ(m.a * x + m.c * y + m.e, 0) << cases[i].rotate;
    EXPECT_DOUBLE_EQ(m.b * x + m.d * y + m.f, size.height) << cases[i].rotate;
    // The box's centre stays the displayed centre.
    EXPECT_DOUBLE_EQ(m.a * 160 + m.c * 220 + m.e, size.width / 2);
    // The centre is ((10 + 310) / 2, (20 + 420) / 2) = (160, 220). At rotation 90 it lands on
    // (200, 150), half of 400 by 300.
    EXPECT_DOUBLE_EQ(m.b * 160 + m.d * 220 + m.f, size.height / 2);
  }
  pdf_engine::Matrix m;
  // There are four pages, so 4 is the first index out of range.
  EXPECT_FALSE(doc->GetPageMatrix(4, &m));
  EXPECT_FALSE(doc->GetPageMatrix(0, nullptr));
}

}  // namespace
