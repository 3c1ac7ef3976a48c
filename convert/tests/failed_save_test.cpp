// A save that fails part way (here the process may write only a few
// kilobytes per file) leaves no broken file at the destination and keeps
// what was there before, for every export. Each limited call runs in a
// program of its own, so that the limit stays there.
#include <string>

#include "convert_test_util.h"
#include "pdf_writer.h"

#include <sys/wait.h>

namespace {

using namespace convert_test;

using PdftoOfdFn = bool (*)(const char*, const char*);
using OfdtoImageFn = bool (*)(const char*, const char*, const char*, int);

// Runs the export in its own program, limited to 8 KiB per written file
// (the shell's ulimit counts 512- or 1024-byte blocks; 8 blocks stay under
// 8 KiB either way). A write past the limit fails rather than ending the
// program. The result is the program's exit status: 1 when the export
// returned true, 0 when false.
int CallWithFileLimit(const std::string& arguments) {
  const std::string library = ck_test::BinDir() + "/libPemdarConvert.so";
  const Run run = Shell("trap '' XFSZ; ulimit -f 8; exec " + Quote(CONVERT_CALL) + " " + Quote(library) + " " +
                        arguments);
  return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
}

std::string Listing(const std::string& dir) { return Shell("ls -A " + Quote(dir)).out; }

class FailedSave : public ExportTest {
 protected:
  // A ten-page PDF whose pages each hold a long run of text, so that its
  // package and page images run past the limit.
  std::string TextPdf() {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (int p = 0; p < 10; ++p) {
      std::string content = "BT /F1 9 Tf 40 800 Td 11 TL\n";
      for (int line = 0; line < 60; ++line)
        content += "(Page " + std::to_string(p) + " line " + std::to_string(line) + " of a long manual) '\n";
      content += "ET";
      objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
      objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " +
                        std::to_string(objects.size()) +
                        " 0 R /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>");
      kids += std::to_string(objects.size()) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 10 >>";
    const std::string path = work_ + "/manual.pdf";
    WriteAll(path, pdf_test::WritePdf(objects));
    return path;
  }
};

TEST_F(FailedSave, PdftoOfdLeavesNoBrokenPackageAndKeepsTheOldOne) {
  auto pdfToOfd = library_->Get<PdftoOfdFn>("PdftoOfd");
  ASSERT_NE(pdfToOfd, nullptr);
  const std::string pdf = TextPdf();
  const std::string out = work_ + "/out/fresh.ofd", old = work_ + "/out/old.ofd";
  Shell("mkdir -p " + Quote(work_ + "/out"));
  ASSERT_TRUE(pdfToOfd(pdf.c_str(), old.c_str()));  // a whole package to keep
  const std::string before = ReadAll(old);
  ASSERT_GT(before.size(), 8192u);

  EXPECT_EQ(0, CallWithFileLimit("pdf " + Quote(pdf) + " " + Quote(out)));
  EXPECT_EQ(0, CallWithFileLimit("pdf " + Quote(pdf) + " " + Quote(old)));
  EXPECT_EQ(ReadAll(old), before);
  EXPECT_EQ(Listing(work_ + "/out"), "old.ofd\n");  // no fresh.ofd, no temporary file
}

TEST_F(FailedSave, ImagetoOfdKeepsTheOldPackage) {
  const std::string image = work_ + "/scan.png", dest = work_ + "/out/book.ofd";
  Shell("mkdir -p " + Quote(work_ + "/out"));
  ASSERT_TRUE(Shell("/usr/bin/python3 -c " +
                    Quote("import random,sys\nfrom PIL import Image\nr=random.Random(5)\n"
                          "im=Image.frombytes('RGB',(200,200),bytes(r.getrandbits(8) for _ in range(120000)))\n"
                          "im.save(sys.argv[1])\n") +
                    " " + Quote(image))
                  .status == 0);
  ASSERT_TRUE(imageToOfd_(image.c_str(), dest.c_str(), 100));
  const std::string before = ReadAll(dest);
  ASSERT_GT(before.size(), 8192u);
  EXPECT_EQ(0, CallWithFileLimit("image " + Quote(image) + " " + Quote(dest) + " 100"));
  EXPECT_EQ(ReadAll(dest), before);
  EXPECT_EQ(Listing(work_ + "/out"), "book.ofd\n");
}

TEST_F(FailedSave, OfdtoImageLeavesNoBrokenPageImageAndKeepsTheOldOnes) {
  auto pdfToOfd = library_->Get<PdftoOfdFn>("PdftoOfd");
  auto ofdToImage = library_->Get<OfdtoImageFn>("OfdtoImage");
  ASSERT_NE(pdfToOfd, nullptr);
  ASSERT_NE(ofdToImage, nullptr);
  const std::string pdf = TextPdf(), ofd = work_ + "/manual.ofd", images = work_ + "/pages";
  ASSERT_TRUE(pdfToOfd(pdf.c_str(), ofd.c_str()));
  Shell("mkdir -p " + Quote(images));
  WriteAll(images + "/manual_1.ppm", "older picture");

  EXPECT_EQ(0, CallWithFileLimit("render " + Quote(ofd) + " " + Quote(images) + " ppm 96"));
  EXPECT_EQ(ReadAll(images + "/manual_1.ppm"), "older picture");
  EXPECT_EQ(Listing(images), "manual_1.ppm\n");
  EXPECT_NE(LogText().find("manual_1.ppm pageImage save false"), std::string::npos);
}

}  // namespace
