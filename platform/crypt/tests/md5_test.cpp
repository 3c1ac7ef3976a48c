/*
 * Checks the MD5 calls against known digests, called directly and through advapi32's exports. It
 * also covers input fed in pieces and many contexts running at once, since the implementation
 * keeps its running state in one shared table.
 */
#include <w32/crypt.h>
#include <w32/module.h>

#include <ck_test/md5_vectors.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Reads exactly 16 bytes and gives 32 lowercase digits; b holds two digits and the terminator.
std::string Hex(const unsigned char* d) {
  std::string out;
  char b[3];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(b, sizeof b, "%02x", d[i]);
    out += b;
  }
  return out;
}

std::string Md5(const std::string& text) {
  MD5_CTX c;
  MD5Init(&c);
  MD5Update(&c, reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned>(text.size()));
  MD5Final(&c);
  return Hex(c.digest);
}

TEST(Md5, ReferenceVectors) {
  for (auto& c : ck_test::kRfc1321Md5) EXPECT_EQ(Md5(c.text), c.digest) << c.text;
}

TEST(Md5, PiecewiseUpdatesAndBitCount) {
  MD5_CTX c;
  MD5Init(&c);
  const unsigned char* text = reinterpret_cast<const unsigned char*>("message digest");
  MD5Update(&c, text, 3);
  // An empty update in the middle must change neither the digest nor the bit count.
  MD5Update(&c, text + 3, 0);
  MD5Update(&c, text + 3, 11);
  // The count is in bits: 3 + 0 + 11 bytes make 14, or 112 bits.
  EXPECT_EQ(c.i[0], 14u * 8);
  EXPECT_EQ(c.i[1], 0u);
  MD5Final(&c);
  EXPECT_EQ(Hex(c.digest), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST(Md5, FoundThroughAdvapi32) {
  HMODULE advapi = LoadLibraryA("advapi32.dll");
  ASSERT_NE(advapi, nullptr);
  auto init = reinterpret_cast<void (*)(MD5_CTX*)>(GetProcAddress(advapi, "MD5Init"));
  auto update = reinterpret_cast<void (*)(MD5_CTX*, const unsigned char*, unsigned)>(GetProcAddress(advapi, "MD5Update"));
  auto final = reinterpret_cast<void (*)(MD5_CTX*)>(GetProcAddress(advapi, "MD5Final"));
  ASSERT_TRUE(init && update && final);
  MD5_CTX c;
  init(&c);
  update(&c, reinterpret_cast<const unsigned char*>("abc"), 3);
  final(&c);
  EXPECT_EQ(Hex(c.digest), "900150983cd24fb0d6963f7d28e17f72");
  FreeLibrary(advapi);
}

TEST(Md5, ContextsOnManyThreads) {
  std::vector<std::thread> threads;
  // Sized before the threads start, so each one writes its own element and the vector never
  // reallocates under them.
  std::vector<std::string> results(8);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      // Each round starts and finishes a context on the thread's own stack, so entries come and go
      // in the shared table 1600 times in all.
      for (int k = 0; k < 200; ++k) results[t] = Md5("abc");
    });
  for (auto& t : threads) t.join();
  for (auto& r : results) EXPECT_EQ(r, "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
