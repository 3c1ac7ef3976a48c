// Signing a PDF with an OFD signature through the signing library stand-in:
// the codes, the parameters handed over, the source kept on failure and
// replaced only by a complete signed file.
#include "pdf/pdf_signer.h"

#include <ck_test/test_env.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ofd/cofd_annot.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_signatures.h"
#include "pdf/pdf_reader.h"
#include "pdf_converted_page.h"
#include "pdf_writer.h"
#include "ofd_package_util.h"

namespace {

// A file that cannot be opened gives an empty string, so a missing journal shows up as a failed
// search and not as an error here.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream is closed at the end of the statement, so the text is on disk before the
// library reads it. Earlier content is replaced.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The caller's signing object: fixed outputs, or a failing step.
class FakeHandler : public IOFD_PdfSignHandler {
 public:
  int Process(const unsigned char* data, int* length) override {
    // The data is copied because the buffer belongs to the caller. Tests look at the copy after
    // signing has returned.
    processed = std::vector<unsigned char>(data, data + *length);
    return processResult;
  }
  int GetSignerValue() override { return 77; }
  int GetSecondOutput(unsigned char* buffer, int* length) override { return Output(second, buffer, length); }
  int GetFirstOutput(unsigned char* buffer, int* length) override { return Output(first, buffer, length); }

  // The two outputs differ in length and content, so a signer that took one for the other would be
  // noticed.
  std::vector<unsigned char> first{0x01, 0x02, 0x03};
  std::vector<unsigned char> second{0x30, 0x03, 0x0a, 0x0b, 0x0c};
  std::vector<unsigned char> processed;
  int processResult = 0;

 private:
  // Supports asking twice: a null buffer returns the size, and a second call fills the buffer. For
  // second the first call sets length to 5, and the next needs room for 5 bytes. A smaller buffer
  // gives 1 and nothing is copied.
  static int Output(const std::vector<unsigned char>& bytes, unsigned char* buffer, int* length) {
    if (buffer == nullptr) {
      *length = static_cast<int>(bytes.size());
      return 0;
    }
    if (*length < static_cast<int>(bytes.size())) return 1;
    std::copy(bytes.begin(), bytes.end(), buffer);
    *length = static_cast<int>(bytes.size());
    return 0;
  }
};

// Signs a PDF opened as a package through its reader. Load has to succeed before Sign, because it
// creates the package, page and signature that Sign passes on.
class PdfSigner : public pdf_test::ConvertedPageTest {
 protected:
  void SetUp() override {
    ConvertedPageTest::SetUp();
    setenv("PDFTOOL_SCRIPT", script_.c_str(), 1);
    WriteText(script_, "journal = " + dir_ + "/journal.log\n");
  }
  void TearDown() override {
    // The signature was made from the document the base fixture holds, so it is released before
    // the base cleans up.
    signature_.reset();
    unsetenv("PDFTOOL_SCRIPT");
    ConvertedPageTest::TearDown();
  }

  // Loads a two-page PDF and makes a signature with seals on its second page.
  bool Load(int sealCount = 1, const std::string& encryptOptions = "") {
    // Releases in the reverse order of creation, dependents first. This lets one test call Load
    // repeatedly, as the table of codes does.
    signature_.reset();
    page_.reset();
    document_.reset();
    package_.reset();
    pdf_test::DocSpec plan;
    plan.pages = {pdf_test::PageSpec{}, pdf_test::PageSpec{}};
    if (!pdf_test::WriteFile(source_, pdf_test::WriteDocument(plan))) return false;
    // The plain file is moved aside so that the encrypted one takes the source's name. The user
    // password is empty, so the PDF opens without a password while the permissions still apply.
    // The weak crypto switch is there for the RC4 case, --use-aes=n. A missing or failing qpdf
    // makes Load return false.
    if (!encryptOptions.empty()) {
      const std::string plain = dir_ + "/plain.pdf";
      std::rename(source_.c_str(), plain.c_str());
      const std::string command = "qpdf --allow-weak-crypto --encrypt '' owner " + encryptOptions + " -- '" + plain +
                                  "' '" + source_ + "' >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0) return false;
    }
    // Read after encryption, so later comparisons are with the very bytes the signer starts from.
    original_ = ReadAll(source_);
    package_.reset(new COFD_Package);
    if (package_->LoadFile(source_.c_str(), nullptr, 0) != 0) return false;
    document_.reset(package_->LoadDocument(0, -1));
    if (!document_) return false;
    // Index 1 is the second page. The seals below refer to it by its ID, which is a different
    // number from the index.
    page_.reset(document_->LoadPage(1));
    signature_ = std::make_unique<COFD_Signature>(document_.get());
    const uint8_t seal[] = {0x30, 0x02, 0x05, 0x06};
    signature_->SetSealData(seal, sizeof(seal));
    signature_->SetType(u"Seal");
    // A count of 0 leaves the signature without annotations, the case that SignPdf answers with 2.
    for (int i = 0; i < sealCount; ++i) {
      COFD_Annot* annot = COFD_Annot::CreateSeal(document_.get());
      annot->AddPageRef(static_cast<int>(page_->GetID()));
      annot->SetBoundary(CCA_RectF(10, 20, 40, 60));  // 10 20 30 40
      signature_->AddStampAnnot(annot);
    }
    return page_ != nullptr;
  }

  // A null output signs the source in place. The picture is empty, so no appearance image reaches
  // the library.
  int Sign(const char16_t* output = nullptr, bool withHandler = true) {
    CCA_ByteArray picture;
    return package_->GetPdfReader()->SignPdf(signature_.get(), page_.get(), &picture,
                                             withHandler ? &handler_ : nullptr, output);
  }

  // These initializers run when the fixture is constructed, so dir_ must already have its value
  // then, before SetUp.
  std::string script_ = dir_ + "/script.txt";
  std::string source_ = dir_ + "/source.pdf";
  std::string original_;
  std::unique_ptr<COFD_Signature> signature_;
  FakeHandler handler_;
};

TEST_F(PdfSigner, SigningInPlaceAppendsToTheSource) {
  ASSERT_TRUE(Load());
  ASSERT_EQ(Sign(), 0);
  const std::string signedPdf = ReadAll(source_);
  ASSERT_GT(signedPdf.size(), original_.size());
  // The original is a strict prefix of the signed file: signing adds to the end and leaves earlier
  // bytes as they were.
  EXPECT_EQ(signedPdf.compare(0, original_.size(), original_), 0);
  EXPECT_EQ(std::system(("pdfinfo '" + source_ + "' >/dev/null 2>&1").c_str()), 0);
  // After signing, the signature object itself carries the handler's second output as its signed
  // value.
  const CCA_ByteArray& value = signature_->GetSignedValueBytes();
  EXPECT_EQ(std::vector<unsigned char>(value.GetData(), value.GetData() + value.GetSize()), handler_.second);
  EXPECT_EQ(handler_.processed.size(), 32u);  // the SHA-256 digest
  const std::string journal = ReadAll(dir_ + "/journal.log");
  // The journal shows what crossed the library boundary: page index 1, one seal, no image because
  // the picture was empty, and result 0.
  EXPECT_NE(journal.find("page=1 stamps=1 images=0 -> 0"), std::string::npos) << journal;
  // No temporary file is left beside the source.
  EXPECT_EQ(std::system(("ls '" + dir_ + "' | grep -q signing-").c_str()) == 0, false);
}

TEST_F(PdfSigner, SigningToAnOutputPathKeepsTheSource) {
  ASSERT_TRUE(Load(3));
  const std::string out = dir_ + "/out.pdf";
  // Widening character by character is enough as long as the temporary path is ASCII.
  const std::u16string out16(out.begin(), out.end());
  ASSERT_EQ(Sign(out16.c_str()), 0);
  EXPECT_EQ(ReadAll(source_), original_);
  const std::string signedPdf = ReadAll(out);
  EXPECT_EQ(signedPdf.compare(0, original_.size(), original_), 0);
  EXPECT_NE(ReadAll(dir_ + "/journal.log").find("stamps=3"), std::string::npos);
}

TEST_F(PdfSigner, CodesLeaveTheSourceUnchanged) {
  // One row per failure: the script the library follows, the number of seals, whether a handler is
  // passed, what its Process returns, and the code SignPdf must give.
  struct Case {
    const char* what;
    std::string script;
    int seals;
    bool handler;
    int processResult;
    int code;
  };
  const Case cases[] = {
      {"no handler", "", 1, false, 0, 1},
      {"library lacks an entry point", "missing = createDigester\n", 1, true, 0, -1},
      {"no seal annotation", "", 0, true, 0, 2},
      {"library fails", "signDocument = 9\n", 1, true, 0, 9},
      {"signing object fails", "", 1, true, 5, 4},
  };
  // The library's own 9 comes back as it is, while the signing object's 5 turns into 4. Load
  // rebuilds everything in each round, so no row inherits a signature from the one before.
  for (const Case& c : cases) {
    WriteText(script_, c.script);
    ASSERT_TRUE(Load(c.seals)) << c.what;
    handler_.processResult = c.processResult;
    EXPECT_EQ(Sign(nullptr, c.handler), c.code) << c.what;
    EXPECT_EQ(ReadAll(source_), original_) << c.what;
    // A failure must not leave a signed value in the signature either, or a later reader would
    // take it for signed.
    EXPECT_EQ(signature_->GetSignedValueBytes().GetSize(), 0) << c.what;
  }
}

TEST_F(PdfSigner, NullSignatureGivesOne) {
  ASSERT_TRUE(Load());
  EXPECT_EQ(package_->GetPdfReader()->SignPdf(nullptr, page_.get(), nullptr, &handler_, nullptr), 1);
}

TEST_F(PdfSigner, TargetThatCannotBeOpenedGivesFour) {
  ASSERT_TRUE(Load());
  const std::u16string out = u"/nonexistent-folder-for-signing/out.pdf";
  // The target folder does not exist. The code is the same 4 as for a failing signing object, so
  // callers cannot tell the two apart by it.
  EXPECT_EQ(Sign(out.c_str()), 4);
  EXPECT_EQ(ReadAll(source_), original_);
}

TEST_F(PdfSigner, NoModifyPermissionGivesMinusTwo) {
  // The empty user password lets the file open, but its permissions forbid changes, and the signer
  // has to refuse before touching it.
  ASSERT_TRUE(Load(1, "128 --modify=none --use-aes=n"));
  EXPECT_EQ(Sign(), -2);
  EXPECT_EQ(ReadAll(source_), original_);
}

TEST_F(PdfSigner, ParametersFromTheSignature) {
  ASSERT_TRUE(Load(2));
  pdftool::PdfSignParams params;
  CCA_ByteArray picture;
  const uint8_t png[] = {0x89, 'P', 'N', 'G'};
  picture.Append(png, sizeof(png));
  ASSERT_TRUE(FillPdfSignParams(signature_.get(), page_.get(), picture, &params));
  // Millimetres become points by the factor 72 / 25.4: 10 gives 28.3465 and 40 gives 113.3858. The
  // second and fourth values equal 60 and 20 mm, so the larger vertical one comes first.
  EXPECT_NEAR(params.box[0], 28.3465, 1e-3);
  EXPECT_NEAR(params.box[1], 170.0787, 1e-3);
  EXPECT_NEAR(params.box[2], 113.3858, 1e-3);
  EXPECT_NEAR(params.box[3], 56.6929, 1e-3);
  EXPECT_EQ(params.pageIndex, 1);
  ASSERT_EQ(params.stamps.size(), 2u);
  // The stamp's text holds position and size instead of edges: the rectangle 10, 20, 40, 60
  // becomes 10 20 30 40. Its page is the page's ID, while pageIndex above counts from zero.
  EXPECT_EQ(params.stamps[0].boundary, "10 20 30 40");
  EXPECT_EQ(params.stamps[0].page, static_cast<int>(page_->GetID()));
  EXPECT_EQ(params.type, "Seal");
  EXPECT_EQ(params.seal, (std::vector<unsigned char>{0x30, 0x02, 0x05, 0x06}));
  ASSERT_EQ(params.appearanceImages.size(), 1u);
  auto* image = dynamic_cast<pdftool::pdfsignature::ApperanceImage*>(params.appearanceImages[0].get());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Data().size(), 4u);

  // An empty picture is no error: the parameters are still filled, just without an image.
  pdftool::PdfSignParams none;
  EXPECT_TRUE(FillPdfSignParams(signature_.get(), page_.get(), CCA_ByteArray(), &none));
  EXPECT_TRUE(none.appearanceImages.empty());
}

TEST(PdfToolLibraryBinder, MissingEntryPointIsLookedUpWholeNextTime) {
  const std::string dir = ck_test::MakeTempDir("binder");
  const std::string script = dir + "/script.txt";
  const std::string journal = dir + "/journal.log";
  setenv("PDFTOOL_SCRIPT", script.c_str(), 1);
  // The test has no fixture, so it sets the variable and writes the script itself. One entry point
  // is declared missing for the first load.
  WriteText(script, "missing = parseOESSignedValue\njournal = " + journal + "\n");
  {
    PdfToolLibrary library;
    EXPECT_FALSE(library.Load());
    EXPECT_FALSE(library.IsLoaded());
    // signDocument was not the missing one, yet it must be null too: a failed load leaves no
    // half-filled set of pointers behind.
    EXPECT_EQ(library.signDocument, nullptr);
    WriteText(script, "journal = " + journal + "\n");
    // The same object loads again once the script has changed, which shows that the first failure
    // is not remembered.
    EXPECT_TRUE(library.Load());
    EXPECT_NE(library.parseOESSignedValue, nullptr);
    std::vector<unsigned char> value;
    // Tag 04, length 1 and one byte make a three-byte element. The two zeros after it are padding
    // and must not be returned.
    const unsigned char contents[] = {0x04, 0x01, 0x09, 0x00, 0x00};
    EXPECT_TRUE(library.ParseSignedValue(contents, sizeof(contents), &value));
    EXPECT_EQ(value, (std::vector<unsigned char>{0x04, 0x01, 0x09}));
  }
  // release ran after the failed load and at the end; init only once.
  const std::string lines = ReadAll(journal);
  size_t inits = 0, releases = 0;
  // Moving on by one after a match keeps find from returning the same place again.
  for (size_t at = 0; (at = lines.find("initPDFTool", at)) != std::string::npos; ++at) ++inits;
  for (size_t at = 0; (at = lines.find("releasePDFTool", at)) != std::string::npos; ++at) ++releases;
  EXPECT_EQ(inits, 1u);
  EXPECT_EQ(releases, 2u);
  unsetenv("PDFTOOL_SCRIPT");
}

TEST(PdfToolLibraryBinder, AbsentLibraryDoesNotLoad) {
  // The path leads nowhere, so no entry point is set. ParseSignedValue must then answer false
  // without calling through a null pointer.
  PdfToolLibrary library(L"/nonexistent-folder/pdftool.dll");
  EXPECT_FALSE(library.Load());
  std::vector<unsigned char> value;
  const unsigned char contents[] = {1};
  EXPECT_FALSE(library.ParseSignedValue(contents, 1, &value));
}

}  // namespace

namespace {

TEST_F(PdfSigner, EncryptedPdfThatAllowsModificationIsSigned) {
  // Encrypted like the refused file but with no limit on changes, so the permission is what
  // decides, not the encryption. The update is appended behind the encrypted original.
  ASSERT_TRUE(Load(1, "128 --use-aes=y"));
  ASSERT_EQ(Sign(), 0);
  const std::string signedPdf = ReadAll(source_);
  EXPECT_EQ(signedPdf.compare(0, original_.size(), original_), 0);
  EXPECT_EQ(std::system(("pdfinfo '" + source_ + "' >/dev/null 2>&1").c_str()), 0);
}

}  // namespace

namespace {

using PdftoOfdFn = bool (*)(const char*, const char*);

std::string Utf8Of(const CCA_WString& text) { return CA_WideToUTF8(text.GetCStr()).GetCStr(); }

// Signed through the stand-in, the PDF goes through the exported converter
// and the package it writes gives back what was signed.
TEST_F(PdfSigner, SignedPdfConvertsBackToTheSameSeal) {
  ASSERT_TRUE(Load(2));
  signature_->SetProviderName(u"Provider \u4e2d");
  signature_->SetCompany(u"Company");
  signature_->SetSignatureDateTime(u"2026-01-02 03:04:05");
  // Noted now because the signature and its annotations are released before the converted file is
  // opened.
  std::vector<std::pair<int, int>> stamps;  // page, annotation ID
  for (int i = 0; i < signature_->GetStampAnnotCount(); ++i) {
    COFD_Annot* stamp = signature_->GetStampAnnot(i);
    stamps.emplace_back(stamp->GetPageRefs()[0], static_cast<int>(stamp->GetID()));
  }
  const std::string out = dir_ + "/signed.pdf";
  const std::u16string out16(out.begin(), out.end());
  ASSERT_EQ(Sign(out16.c_str()), 0);
  // Everything from the PDF is let go, dependents first, so what is compared later can come from
  // nowhere but the converted file.
  signature_.reset();
  page_.reset();
  document_.reset();
  package_.reset();

  const std::string ofd = dir_ + "/signed.ofd";
  // The converter keeps its log under HOME and its scratch files in TMPDIR.
  setenv("HOME", ck_test::MakeTempDir("home").c_str(), 1);
  setenv("TMPDIR", ck_test::MakeTempDir("tmp").c_str(), 1);
  {
    // The function pointer is valid while the library object lives, so the conversion runs inside
    // this block.
    ck_test::Library library(ck_test::BinDir() + "/libPemdarConvert.so");
    ASSERT_TRUE(library.ok()) << library.error();
    auto pdfToOfd = library.Get<PdftoOfdFn>("PdftoOfd");
    ASSERT_NE(pdfToOfd, nullptr);
    ASSERT_TRUE(pdfToOfd(out.c_str(), ofd.c_str()));
  }

  // The same package class that opened the PDF now opens the OFD, so the checks read the result
  // the way any caller would.
  package_.reset(new COFD_Package);
  ASSERT_EQ(package_->LoadFile(ofd.c_str(), nullptr, 0), 0);
  document_.reset(package_->LoadDocument(0, -1));
  ASSERT_TRUE(document_);
  ASSERT_TRUE(document_->GetSignatures());
  ASSERT_EQ(document_->GetSignatures()->GetCount(), 1);
  COFD_Signature* loaded = document_->GetSignatures()->GetAt(0);
  EXPECT_EQ(Utf8Of(loaded->GetProviderName()), "Provider \xe4\xb8\xad");
  EXPECT_EQ(Utf8Of(loaded->GetCompany()), "Company");
  EXPECT_EQ(Utf8Of(loaded->GetSignatureDateTime()), "2026-01-02 03:04:05");
  CCA_ByteArray seal;
  ASSERT_EQ(loaded->GetSealData(seal), 1);
  EXPECT_EQ(std::vector<unsigned char>(seal.GetData(), seal.GetData() + seal.GetSize()),
            (std::vector<unsigned char>{0x30, 0x02, 0x05, 0x06}));
  const std::string value = ofdtest::FileText(*package_, loaded->GetSignedValuePath().GetCStr());
  // The handler's second output has travelled through the PDF's Contents into the package without
  // padding or loss.
  EXPECT_EQ(std::vector<unsigned char>(value.begin(), value.end()), handler_.second);
  ASSERT_EQ(loaded->GetStampAnnotCount(), static_cast<int>(stamps.size()));
  for (int i = 0; i < loaded->GetStampAnnotCount(); ++i) {
    COFD_Annot* stamp = loaded->GetStampAnnot(i);
    ASSERT_EQ(stamp->GetPageRefs().GetSize(), 1) << i;
    // Page and annotation IDs must match those noted before signing, in the same order, since the
    // seals are compared by position.
    EXPECT_EQ(stamp->GetPageRefs()[0], stamps[i].first) << i;
    EXPECT_EQ(static_cast<int>(stamp->GetID()), stamps[i].second) << i;
    EXPECT_FLOAT_EQ(stamp->GetBoundary().Width(), 30) << i;
    EXPECT_FLOAT_EQ(stamp->GetBoundary().Height(), 40) << i;
  }
}

}  // namespace
