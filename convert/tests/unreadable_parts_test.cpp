// ImagetoOfd adding a page to a package, and PdftoOfd given a package, when
// one part of that package cannot be read (a deflate bomb, or a member that
// claims 4 GB): either the call fails and leaves the package as it was, or
// the part is carried over byte for byte. No part is dropped or replaced
// while the call answers true.
#include <algorithm>
#include <set>
#include <sstream>

#include "convert_test_util.h"
#include "pdf_writer.h"

namespace {

using namespace convert_test;

using PdftoOfdFn = bool (*)(const char*, const char*);

std::string Members(const std::string& package) {
  return Shell("/usr/bin/python3 " + Quote(ck_test::SourceDir() + "/testdata/ofd/zip_members.py") + " list " +
               Quote(package))
      .out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

std::string NameOf(const std::string& line) { return line.substr(0, line.find(' ')); }

bool Bomb(const std::string& source, const std::string& dest, const std::string& member, const std::string& kind) {
  return Shell("/usr/bin/python3 " + Quote(ck_test::SourceDir() + "/testdata/ofd/zip_members.py") + " bomb " +
               Quote(source) + " " + Quote(dest) + " " + Quote(member) + " " + kind)
             .status == 0;
}

class UnreadablePartsTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    pdfToOfd_ = library_->Get<PdftoOfdFn>("PdftoOfd");
    ASSERT_NE(pdfToOfd_, nullptr);
    image_ = work_ + "/page.png";
    ASSERT_TRUE(MakeImage(image_, 200, 300, 96));
  }

  // Two image pages through ImagetoOfd.
  std::string ImagePackage() {
    const std::string path = work_ + "/images.ofd";
    EXPECT_TRUE(imageToOfd_(image_.c_str(), path.c_str(), 100.0f));
    EXPECT_TRUE(imageToOfd_(image_.c_str(), path.c_str(), 100.0f));
    return path;
  }

  // A converted PDF page with an annotation and an outline.
  std::string AnnotatedPackage() {
    const std::string pdf = work_ + "/annotated.pdf";
    const std::string content = "0 0 1 rg 10 10 50 50 re f";
    EXPECT_TRUE(pdf_test::WriteFile(
        pdf, pdf_test::WritePdf({"<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >>",
                                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                                 "/Annots [5 0 R] >>",
                                 "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                     "\nendstream",
                                 "<< /Subtype /Square /Rect [72 692 144 764] /T (Ann) /M (D:20150102030405) "
                                 "/Border [0 0 2] /C [1 0 0] >>",
                                 "<< /Type /Outlines /First 7 0 R /Last 7 0 R /Count 1 >>",
                                 "<< /Title (One) /Parent 6 0 R /Dest [3 0 R /Fit] >>"})));
    const std::string path = work_ + "/annotated.ofd";
    EXPECT_TRUE(pdfToOfd_(pdf.c_str(), path.c_str()));
    return path;
  }

  // Every member of `before` is in `after`, and `member` with the same
  // stored bytes, CRC-32 and sizes.
  void ExpectCarriedOver(const std::string& before, const std::string& after, const std::string& member) {
    const std::vector<std::string> old = Lines(Members(before)), now = Lines(Members(after));
    ASSERT_FALSE(old.empty());
    std::set<std::string> names;
    for (const std::string& line : now) names.insert(NameOf(line));
    for (const std::string& line : old) {
      EXPECT_TRUE(names.count(NameOf(line))) << NameOf(line) << " was dropped";
      if (NameOf(line) == member)
        EXPECT_NE(std::find(now.begin(), now.end(), line), now.end()) << member << " was not carried over as stored";
    }
  }

  // Runs both exports on `base` with `member` made unreadable by `kind`.
  void Check(const std::string& base, const std::string& member, const std::string& kind) {
    SCOPED_TRACE(member + " " + kind);
    const std::string hostile = work_ + "/hostile.ofd";
    ASSERT_TRUE(Bomb(base, hostile, member, kind));
    const std::string original = ReadAll(hostile);

    const std::string copy = work_ + "/copy.ofd";
    std::remove(copy.c_str());
    if (pdfToOfd_(hostile.c_str(), copy.c_str())) {
      ExpectCarriedOver(hostile, copy, member);
    } else {
      EXPECT_FALSE(ck_test::PathExists(copy)) << "a failed call leaves no package behind";
    }
    EXPECT_EQ(original, ReadAll(hostile)) << "PdftoOfd changed its source";

    if (imageToOfd_(image_.c_str(), hostile.c_str(), 100.0f)) {
      const std::string saved = work_ + "/before.ofd";
      WriteAll(saved, original);
      ExpectCarriedOver(saved, hostile, member);
    } else {
      EXPECT_EQ(original, ReadAll(hostile)) << "a failed ImagetoOfd changed the package";
    }
  }

  PdftoOfdFn pdfToOfd_ = nullptr;
  std::string image_;
};

TEST_F(UnreadablePartsTest, EveryPartOfAnImagePackage) {
  const std::string base = ImagePackage();
  const std::vector<std::string> members = Lines(Members(base));
  ASSERT_GE(members.size(), 8u);
  for (const std::string& line : members) Check(base, NameOf(line), "claim");
  for (const char* member : {"Doc_0/Pages/Page_0/Content.xml", "Doc_0/DocumentRes.xml", "Doc_0/PublicRes.xml"})
    Check(base, member, "ratio");
}

TEST_F(UnreadablePartsTest, EveryPartOfAConvertedPdf) {
  const std::string base = AnnotatedPackage();
  const std::vector<std::string> members = Lines(Members(base));
  ASSERT_GE(members.size(), 5u);
  bool annotations = false;
  for (const std::string& line : members) {
    annotations = annotations || NameOf(line).find("Annot") != std::string::npos;
    Check(base, NameOf(line), "claim");
  }
  EXPECT_TRUE(annotations) << Members(base);
}

}  // namespace
