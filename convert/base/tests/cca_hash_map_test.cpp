/*
 * Pins down the hash functions, the table sizes and the iteration order of the pointer and string
 * maps. The order is a result of three things tested here: a key's hash modulo the bucket count
 * picks its chain, new keys go to the front of a chain, and growing relinks the old chains bucket
 * by bucket. A change to any of these reorders what callers see when they walk a map, even if
 * every lookup still works.
 */
#include "base/ca_hash.h"
#include "base/cca_ptr_map.h"
#include "base/cca_str_ptr_map.h"
#include "base/cca_str_str_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool IsPrime(int n) {
  if (n < 2) return false;
  for (int d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}

TEST(CA_Hash, TableSizes) {
  struct Case {
    int n, buckets;
  } cases[] = {{0, 17}, {1, 17}, {17, 17}, {18, 37}, {25, 37}, {100, 131}, {131, 131}, {132, 257},
               {1 << 26, 67108879}, {(1 << 26) + 100, 67108879}, {0x7FFFFFFF, 67108879}};
  // The result is the first table size not below n: 17 entries still fit 17 buckets, 18 move to
  // 37, and 132 skips 131 for 257. Beyond the largest size the answer stays at 67108879, so huge
  // counts share chains instead of asking for more buckets.
  for (const Case& c : cases) EXPECT_EQ(c.buckets, CA_HashTableSizeFor(c.n)) << c.n;
  // Every size is the smallest prime above its power of two.
  for (int k = 4; k <= 26; ++k) {
    int p = CA_HashTableSizeFor(1 << k);
    EXPECT_TRUE(IsPrime(p)) << p;
    for (int q = (1 << k) + 1; q < p; ++q) ASSERT_FALSE(IsPrime(q)) << k;
  }
}

TEST(CA_Hash, StringHashes) {
  EXPECT_EQ(0u, CA_HashString(""));
  // Each step multiplies the hash so far by 31 and adds the next character: 97 * 31 + 98 = 3105.
  EXPECT_EQ(97u * 31 + 98, CA_HashString("ab"));
  // Bytes count signed: 0xFF is -1.
  EXPECT_EQ(static_cast<uint32_t>(97 * 31 - 1), CA_HashString("a\xFF"));
  // Wide characters count unsigned, unlike the bytes above.
  EXPECT_EQ(0xFFFFu, CA_HashWString(u"\xFFFF"));
  EXPECT_TRUE(CA_FloatNear(1.0f, 1.05f, 0.1f));
  EXPECT_FALSE(CA_FloatNear(1.0f, 1.2f, 0.1f));
}

// Lists the keys in iteration order. GetNextPair moves pos on as it reads, and pos turns null
// after the last pair, which ends the loop.
std::vector<std::string> Order(const CCA_StrPtrMap& m) {
  std::vector<std::string> out;
  CA_POSITION pos = m.GetFirstPosition();
  while (pos) {
    CCA_String k;
    void* v;
    m.GetNextPair(pos, k, v);
    out.emplace_back(k.GetCStr());
  }
  return out;
}

TEST(CCA_StrPtrMap, GrowsAtTheEighteenthKey) {
  CCA_StrPtrMap m;
  std::vector<std::string> keys;
  for (int i = 0; i < 17; ++i) {
    keys.push_back("Doc_0/Pages/Page_" + std::to_string(i) + "/Content.xml");
    // Values start at 1, so no stored pointer is null.
    m[keys.back().c_str()] = reinterpret_cast<void*>(intptr_t(i + 1));
  }
  EXPECT_EQ(17, m.GetBucketCount());
  keys.push_back("OFD.xml");
  m.Set("OFD.xml", reinterpret_cast<void*>(intptr_t(18)));
  EXPECT_EQ(37, m.GetBucketCount());
  EXPECT_EQ(18, m.GetCount());
  for (size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(reinterpret_cast<void*>(intptr_t(i + 1)), m.GetValue(keys[i].c_str())) << keys[i];
}

TEST(CCA_StrPtrMap, IterationIsBucketThenNewestFirst) {
  // With 17 buckets, keys whose hashes agree modulo 17 share a chain.
  // "a" = 97 (bucket 12), "r" = 114 (bucket 12), "b" = 98 (bucket 13).
  CCA_StrPtrMap m;
  m.Set("b", nullptr);
  m.Set("a", nullptr);
  m.Set("r", nullptr);
  // "r" went in after "a" and so heads their shared chain; "b" comes last despite being set first,
  // because bucket 13 follows bucket 12.
  EXPECT_EQ((std::vector<std::string>{"r", "a", "b"}), Order(m));
}

TEST(CCA_StrPtrMap, RehashWalksOldBucketsInOrder) {
  // Fill to the growth point with one-letter keys and check the order after
  // growing against a model of the scheme.
  CCA_StrPtrMap m;
  std::vector<std::vector<std::string>> model(17);
  std::string letters = "abcdefghijklmnopq";  // 97..113: one per bucket
  for (char c : letters) {
    std::string k(1, c);
    m.Set(k.c_str(), nullptr);
    model[CA_HashString(k.c_str()) % 17].insert(model[CA_HashString(k.c_str()) % 17].begin(), k);
  }
  // Growing takes the old chains in bucket order and pushes each key to the front of its new
  // chain. With 37 buckets "o", "p" and "q" (111 to 113) land in 0 to 2, and "a" to "n" in 23 to
  // 36.
  std::vector<std::vector<std::string>> grown(37);
  for (auto& chain : model)
    for (auto& k : chain) {
      auto& g = grown[CA_HashString(k.c_str()) % 37];
      g.insert(g.begin(), k);
    }
  // The new key joins after the rehash. "zz" hashes to 3904, bucket 19, so it is listed between
  // "q" and "a".
  grown[CA_HashString("zz") % 37].insert(grown[CA_HashString("zz") % 37].begin(), "zz");
  m.Set("zz", nullptr);
  std::vector<std::string> expect;
  for (auto& chain : grown) expect.insert(expect.end(), chain.begin(), chain.end());
  EXPECT_EQ(expect, Order(m));
}

TEST(CCA_StrPtrMap, RemovingTheLastKeyFreesBuckets) {
  CCA_StrPtrMap m;
  EXPECT_EQ(nullptr, m.GetFirstPosition());
  m.Set("x", &m);
  EXPECT_TRUE(m.HasBuckets());
  EXPECT_FALSE(m.Remove("y"));
  EXPECT_TRUE(m.Remove("x"));
  EXPECT_FALSE(m.HasBuckets());
  EXPECT_EQ(0, m.GetCount());
  m.Set("x", &m);
  EXPECT_EQ(17, m.GetBucketCount());
  EXPECT_EQ(&m, m.GetValue("x"));
}

TEST(CCA_StrPtrMap, FreedNodesAreReused) {
  CCA_StrPtrMap m;
  for (int round = 0; round < 3; ++round) {
    // From the second round on, "29" is still present and must be overwritten; a duplicate would
    // leave a count of 2 below.
    for (int i = 0; i < 30; ++i) m.Set(std::to_string(i).c_str(), nullptr);
    for (int i = 0; i < 29; ++i) EXPECT_TRUE(m.Remove(std::to_string(i).c_str()));
    EXPECT_EQ(1, m.GetCount());
  }
}

TEST(CCA_StrStrMap, ValuesAreStrings) {
  CCA_StrStrMap m;
  m["doc_0/ofd.xml"] = "Doc_0/OFD.xml";
  CCA_String v;
  EXPECT_TRUE(m.Lookup("doc_0/ofd.xml", v));
  EXPECT_TRUE(v == "Doc_0/OFD.xml");
  EXPECT_FALSE(m.Lookup("DOC_0/OFD.XML", v)) << "keys compare case-sensitively";
  m.InitBuckets(0);
  CCA_WStrWStrMap w;
  w[u"键"] = u"值";
  CCA_WString wv;
  EXPECT_TRUE(w.Lookup(u"键", wv));
  EXPECT_TRUE(wv == u"值");
}

TEST(CCA_PtrMap, KeyIsItsOwnHash) {
  CCA_PtrMap m;
  // The keys are 17 apart, so they agree modulo the initial bucket count.
  for (intptr_t k : {5, 22, 39}) m.Set(reinterpret_cast<void*>(k), reinterpret_cast<void*>(k * 2));
  // 5, 22 and 39 share bucket 5: newest first.
  std::vector<intptr_t> order;
  CA_POSITION pos = m.GetFirstPosition();
  while (pos) {
    void* k = nullptr;
    void* v = nullptr;
    m.GetNextPair(pos, k, v);
    order.push_back(reinterpret_cast<intptr_t>(k));
  }
  EXPECT_EQ((std::vector<intptr_t>{39, 22, 5}), order);
  EXPECT_EQ(reinterpret_cast<void*>(intptr_t(44)), m.GetValue(reinterpret_cast<void*>(intptr_t(22))));
  EXPECT_EQ(nullptr, m.GetValue(reinterpret_cast<void*>(intptr_t(23))));
}

TEST(CCA_PtrMap, InitBucketsSizesForTheCount) {
  CCA_PtrMap m;
  m.InitBuckets(100);
  EXPECT_EQ(131, m.GetBucketCount());
  // Passing false drops the old table without allocating a new one; the next Set does that, here
  // with a null key, which is allowed.
  m.InitBuckets(5, false);
  EXPECT_FALSE(m.HasBuckets());
  m.Set(nullptr, nullptr);
  EXPECT_EQ(17, m.GetBucketCount());
}

}  // namespace
