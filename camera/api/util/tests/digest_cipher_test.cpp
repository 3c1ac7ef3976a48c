#include "StringAndFilePro.h"

#include <w32/fs.h>
#include <w32/unicode.h>

#include <ck_test/md5_vectors.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using S = CStringAndFilePro;

std::string Md5(const char* text) {
  char digest[33];
  std::memset(digest, '#', sizeof digest);
  if (!S::GetMD5FromString(text, digest)) return "<failed>";
  return digest;
}

void PutFile(const wchar_t* path, const std::string& bytes) {
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  if (!bytes.empty()) WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  CloseHandle(h);
}

TEST(Digest, ReferenceValuesOfRfc1321) {
  for (auto& c : ck_test::kRfc1321Md5) EXPECT_EQ(Md5(c.text), c.digest) << c.text;
  char digest[33];
  EXPECT_FALSE(S::GetMD5FromString(static_cast<const char*>(nullptr), digest));
  EXPECT_FALSE(S::GetMD5FromString("abc", static_cast<char*>(nullptr)));
}

TEST(Digest, WideTextIsHashedAsItsGbkBytes) {
  wchar_t wide[33];
  ASSERT_TRUE(S::GetMD5FromString(L"\u4E2D\u6587abc", wide));
  EXPECT_EQ(w32::WideToUtf8(wide), Md5("\xD6\xD0\xCE\xC4" "abc"));
  // Text GBK cannot hold has no bytes to hash.
  EXPECT_FALSE(S::GetMD5FromString(L"\U0001F600", wide));
}

TEST(Digest, Files) {
  CreateDirectoryW(L"C:\\md5", nullptr);
  PutFile(L"C:\\md5\\abc.txt", "abc");
  PutFile(L"C:\\md5\\empty.txt", "");
  wchar_t wide[33];
  ASSERT_TRUE(S::GetMD5FromFile(L"C:\\md5\\abc.txt", wide));
  EXPECT_STREQ(wide, L"900150983cd24fb0d6963f7d28e17f72");
  char narrow[33];
  ASSERT_TRUE(S::GetMD5FromFile("C:\\md5\\abc.txt", narrow));
  EXPECT_STREQ(narrow, "900150983cd24fb0d6963f7d28e17f72");
  ASSERT_TRUE(S::GetMD5FromFile(L"C:\\md5\\empty.txt", wide));
  EXPECT_STREQ(wide, L"d41d8cd98f00b204e9800998ecf8427e");
  // A file larger than one read.
  std::string big(1000000, 'a');
  PutFile(L"C:\\md5\\big.bin", big);
  ASSERT_TRUE(S::GetMD5FromFile(L"C:\\md5\\big.bin", wide));
  EXPECT_STREQ(wide, L"7707d6ae4e027c70eea2a935c2296f21");  // a million 'a's
  // A missing file is a failure, not an empty digest.
  EXPECT_FALSE(S::GetMD5FromFile(L"C:\\md5\\missing.txt", wide));
  EXPECT_FALSE(S::GetMD5FromFile("C:\\md5\\missing.txt", narrow));
  // A file held open without read sharing cannot be read.
  HANDLE h = CreateFileW(L"C:\\md5\\abc.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(S::GetMD5FromFile(L"C:\\md5\\abc.txt", wide));
  CloseHandle(h);
  // An 8-bit path is UTF-8 and at most 259 characters long.
  PutFile(L"C:\\md5\\\u4E2D.txt", "abc");
  EXPECT_TRUE(S::GetMD5FromFile("C:\\md5\\\xE4\xB8\xAD.txt", narrow));
  std::string longPath = "C:\\md5\\" + std::string(260, 'x');
  EXPECT_FALSE(S::GetMD5FromFile(longPath.c_str(), narrow));
}

std::string Encrypt(const std::string& plain, const char* key, unsigned capacity = 1024, bool* ok = nullptr) {
  std::vector<unsigned char> out(capacity + 1, '#');
  unsigned int len = capacity;
  bool r = S::EncryptString(reinterpret_cast<const unsigned char*>(plain.data()), static_cast<unsigned>(plain.size()),
                            key, out.data(), len);
  if (ok) *ok = r;
  return r ? std::string(out.begin(), out.begin() + len) : "<failed>";
}

std::string Decrypt(const std::string& cipher, const char* key) {
  std::vector<unsigned char> out(1024);
  unsigned int len = 1024;
  if (!S::DecryptString(reinterpret_cast<const unsigned char*>(cipher.data()), static_cast<unsigned>(cipher.size()),
                        key, out.data(), len))
    return "<failed>";
  return std::string(out.begin(), out.begin() + len);
}

TEST(Cipher, BlockCountsAndRoundTrips) {
  const char* key = "0123456789abcdef0123456789ABCDEF";
  std::string eight = "12345678", nine = "123456789", sixteen = "0123456789ABCDEF";
  std::string c8 = Encrypt(eight, key), c9 = Encrypt(nine, key), c16 = Encrypt(sixteen, key);
  EXPECT_EQ(c8.size(), 16u);
  EXPECT_EQ(c9.size(), 32u);
  EXPECT_EQ(c16.size(), 32u);
  for (char c : c16) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << c;
  EXPECT_EQ(Decrypt(c8, key), eight);
  EXPECT_EQ(Decrypt(c16, key), sixteen);
  // The filler of the last block comes back as zero bytes.
  EXPECT_EQ(Decrypt(c9, key), nine + std::string(7, '\0'));
  EXPECT_EQ(c9.substr(0, 16), c8);  // blocks are enciphered one by one
  EXPECT_EQ(Encrypt("", key), "");
}

TEST(Cipher, KnownTeaBlock) {
  // The all-zero block under the all-zero key, by the published TEA.
  EXPECT_EQ(Encrypt(std::string(8, '\0'), ""), "0A3AEA4140A9BA94");
}

TEST(Cipher, CapacityKeysAndShortInput) {
  bool ok = true;
  EXPECT_EQ(Encrypt("12345678", "00", 15, &ok), "<failed>");
  EXPECT_FALSE(ok);
  std::vector<unsigned char> out(20, '#');
  unsigned int len = 15;
  S::EncryptString(reinterpret_cast<const unsigned char*>("12345678"), 8, "00", out.data(), len);
  EXPECT_EQ(out[0], '#');  // nothing written
  EXPECT_EQ(len, 15u);
  // A short key is one filled up with zero digits; the letter case of a key
  // does not matter.
  EXPECT_EQ(Encrypt("data", "abcd"), Encrypt("data", "abcd0000000000000000000000000000"));
  EXPECT_EQ(Encrypt("data", "ABCDEF12"), Encrypt("data", "abcdef12"));
  EXPECT_NE(Encrypt("data", "abcd"), Encrypt("data", "abce"));
  // Only the first 32 key characters count.
  EXPECT_EQ(Encrypt("data", "0123456789abcdef0123456789abcdef"),
            Encrypt("data", "0123456789abcdef0123456789abcdefFFFF"));
  // Decrypting 17 characters reads one block and ignores the last one.
  std::string c = Encrypt("12345678", "1f");
  EXPECT_EQ(Decrypt(c + "Z", "1f"), "12345678");
  unsigned int small = 7;
  EXPECT_FALSE(S::DecryptString(reinterpret_cast<const unsigned char*>(c.data()), 16, "1f", out.data(), small));
  EXPECT_FALSE(S::EncryptString(reinterpret_cast<const unsigned char*>("x"), 1, nullptr, out.data(), len));
}

}  // namespace
