/*
 * Tests the check of an update description and its package: signature, pinned key, digests and
 * version order. Good() describes the package correctly, and Check signs the given entries and
 * runs the whole check, so a test can spoil one property and expect the refusal it causes. Cases
 * about the signature alone go to VerifyDescriptionText, which needs no package.
 */
#include "signing.h"
#include "update_check.h"

#include <ck_test/test_env.h>

#include <gtest/gtest.h>

namespace {

using update::UpdateCheck;
using update_test::Entries;
using update_test::WriteFile;

class UpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ck_test::MakeTempDir("check");
    key_ = update_test::MakeKeyPair();
    WriteFile(Zip(), "zip bytes of the package");
  }
  std::string Zip() const { return dir_ + "/Update.zip"; }
  std::string Info() const { return dir_ + "/UpdateInfo.xml"; }
  // Hashes the package at the time of the call. Tests rely on the order: version is entry 0 and
  // md5 is entry 1.
  Entries Good() const {
    return {{"version", "2.1.0"},
            {"md5", update::Md5OfFile(Zip())},
            {"sha256", update::Sha256OfFile(Zip())},
            {"fileTotal", "1"},
            {"fileName_1", "a.so"},
            {"filePath_1", "a.so"}};
  }
  // Signs whatever it is given, so spoiled entries still carry a valid signature and the refusal
  // comes from their content.
  UpdateCheck Check(const Entries& entries, const std::string& installed = "2.0") {
    WriteFile(Info(), update_test::SignedDescription(entries, key_));
    return update::VerifyUpdate(Info(), Zip(), key_.publicBase64, installed);
  }
  std::string dir_;
  update_test::KeyPair key_;
};

TEST_F(UpdateCheckTest, SignedNewerPackagePasses) {
  EXPECT_EQ(Check(Good()), UpdateCheck::kOk);
  EXPECT_EQ(update::Md5OfFile(Zip()).size(), 32u);
}

TEST_F(UpdateCheckTest, RefusalsOfEveryKind) {
  EXPECT_EQ(Check(Good(), "2.1.0"), UpdateCheck::kNotNewer);
  EXPECT_EQ(Check(Good(), "3"), UpdateCheck::kNotNewer);
  Entries noVersion = Good();
  noVersion.erase(noVersion.begin());
  // A missing version counts as not newer, not as unreadable.
  EXPECT_EQ(Check(noVersion), UpdateCheck::kNotNewer);

  Entries badMd5 = Good();
  badMd5[1].second = std::string(32, '0');
  EXPECT_EQ(Check(badMd5), UpdateCheck::kMd5Mismatch);

  // The package replaced after the description was signed.
  Check(Good());
  WriteFile(Zip(), "another package");
  // Both digests are stale now, yet the SHA-256 result is reported, so it takes precedence over
  // the MD5. A missing package gives the same result.
  EXPECT_EQ(update::VerifyUpdate(Info(), Zip(), key_.publicBase64, "2.0"), UpdateCheck::kPackageDigest);
  std::remove(Zip().c_str());
  EXPECT_EQ(update::VerifyUpdate(Info(), Zip(), key_.publicBase64, "2.0"), UpdateCheck::kPackageDigest);
}

TEST_F(UpdateCheckTest, SignatureCoversEveryEntryAndKey) {
  std::string xml = update_test::SignedDescription(Good(), key_);
  EXPECT_EQ(update::VerifyDescriptionText(xml, key_.publicBase64), UpdateCheck::kOk);
  std::string altered = xml;
  // The replacement keeps the XML well formed, so only the signature can fail.
  altered.replace(altered.find("a.so"), 4, "b.so");
  EXPECT_EQ(update::VerifyDescriptionText(altered, key_.publicBase64), UpdateCheck::kBadSignature);

  update_test::KeyPair other = update_test::MakeKeyPair();
  EXPECT_EQ(update::VerifyDescriptionText(xml, other.publicBase64), UpdateCheck::kBadSignature);
  EXPECT_EQ(update::VerifyDescriptionText(xml, ""), UpdateCheck::kNoKey);
  // Eight characters with one pad make 5 bytes, not the 32 of a public key, so this counts as
  // having no key.
  EXPECT_EQ(update::VerifyDescriptionText(xml, "c2hvcnQ="), UpdateCheck::kNoKey);

  std::string unsignedXml = xml.substr(0, xml.find("  <config name=\"signature\"")) + "</UpdateInfo>\n";
  EXPECT_EQ(update::VerifyDescriptionText(unsignedXml, key_.publicBase64), UpdateCheck::kBadSignature);
  EXPECT_EQ(update::VerifyDescriptionText("<UpdateInfo>", key_.publicBase64), UpdateCheck::kUnreadable);
  EXPECT_EQ(update::VerifyDescriptionText("<Other/>", key_.publicBase64), UpdateCheck::kUnreadable);
}

TEST(Base64, RoundTrips) {
  // Lengths 1, 2 and 3 cover two, one and no padding characters.
  for (std::string bytes : {std::string("a"), std::string("ab"), std::string("abc"), std::string(32, '\xff')}) {
    std::string back;
    ASSERT_TRUE(update::DecodeBase64(update::EncodeBase64(bytes), &back));
    EXPECT_EQ(back, bytes);
  }
  std::string out;
  EXPECT_FALSE(update::DecodeBase64("abc", &out));
  EXPECT_FALSE(update::DecodeBase64("", &out));
}

}  // namespace
