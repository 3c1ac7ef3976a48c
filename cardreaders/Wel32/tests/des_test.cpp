// TriDES_hex and TriDES: published DES answers, K1 = K2, round trips and
// the text-length rules.
#include "wel32_fixture.h"

#include <cctype>
#include <cstring>
#include <string>

namespace wel32test {
namespace {

class DesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(lib.ok()) << lib.error(); }
  // The output of TriDES_hex over `data`, `textLength` characters long
  // (the rest of the buffer marks what was not written).
  std::string Hex(int mode, const std::string& data, const char* key, int textLength = -1) {
    std::string out(64 + data.size(), '#');
    W(TriDES_hex)(mode, data.c_str(), textLength < 0 ? static_cast<int>(data.size()) : textLength, key, &out[0]);
    return out.substr(0, out.find('#'));
  }
  Loaded lib;
};

TEST_F(DesTest, PublishedSingleDesAnswers) {
  struct Case {
    const char *key, *plain, *cipher;
  } cases[] = {
      {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
      {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
      {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},  // variable plaintext
      {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
      {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},  // variable key
      {"0123456789abcdef", "4e6f772069732074", "3FA40E8A984D4815"},  // either case in
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(1, c.plain, c.key), c.cipher) << c.key;
    std::string plain = c.plain;
    for (char& ch : plain) ch = static_cast<char>(toupper(ch));
    EXPECT_EQ(Hex(0, c.cipher, c.key), plain) << c.key;
  }
}

TEST_F(DesTest, TwoKeyTripleDesIsEncryptDecryptEncrypt) {
  const char* k1 = "0123456789ABCDEF";
  const char* k2 = "FEDCBA9876543210";
  std::string key = std::string(k1) + k2;
  std::string plain = "4E6F772069732074" "68652074696D6520";
  std::string cipher = Hex(1, plain, key.c_str());
  EXPECT_EQ(cipher, Hex(1, Hex(0, Hex(1, plain, k1), k2), k1));
  EXPECT_EQ(Hex(0, cipher, key.c_str()), plain);
  // K1 = K2 is single DES.
  EXPECT_EQ(Hex(1, plain, (std::string(k1) + k1).c_str()), Hex(1, plain, k1));

  unsigned char bytes[16] = {0x4E, 0x6F, 0x77, 0x20, 0x69, 0x73, 0x20, 0x74, 1, 2, 3, 4, 5, 6, 7, 8};
  unsigned char sameKeys[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  unsigned char out[16] = {0}, back[16] = {0};
  W(TriDES)(1, bytes, 16, sameKeys, out);
  const unsigned char first[8] = {0x3F, 0xA4, 0x0E, 0x8A, 0x98, 0x4D, 0x48, 0x15};
  EXPECT_EQ(0, memcmp(out, first, 8));
  W(TriDES)(0, out, 16, sameKeys, back);
  EXPECT_EQ(0, memcmp(back, bytes, 16));
}

TEST_F(DesTest, LengthsKeysAndModesThatGiveLittleOrNothing) {
  std::string data24 = "0123456789ABCDEF01234567";
  EXPECT_EQ(Hex(1, data24, "133457799BBCDFF1"), std::string(24, '0'));
  std::string key32 = "133457799BBCDFF1133457799BBCDFF1";
  EXPECT_EQ(Hex(1, data24, key32.c_str()), "85E813540F0AB405");
  // A bad mode, and a key of 20 characters (neither 16 nor 32), give nothing.
  EXPECT_EQ(Hex(2, "0123456789ABCDEF", "133457799BBCDFF1"), "");
  const char key20[21] = "133457799BBCDFF11334";
  EXPECT_EQ(Hex(1, "0123456789ABCDEF", key20), "");
  // TriDES leaves the output alone for a length that is no multiple of 8.
  unsigned char data[12] = {0}, key[16] = {0}, out[12];
  memset(out, 0xEE, sizeof out);
  W(TriDES)(1, data, 12, key, out);
  for (unsigned char b : out) EXPECT_EQ(b, 0xEE);
}

}  // namespace
}  // namespace wel32test
