/*
 * Exercises the container and its entries in memory, without writing an archive. A zip files
 * entries by name, finds them regardless of case and owns what was added, while an entry keeps its
 * data packed and unpacks it through a read stream.
 */
#include "base/cca_zip.h"

#include <zlib.h>

#include "zip_test_util.h"

namespace {

using ziptest::Contents;
using ziptest::Names;
using ziptest::ZipTest;

class CCA_ZipTest : public ZipTest {};

TEST_F(CCA_ZipTest, AddRenameRemove) {
  std::unique_ptr<ICA_Zip> zip(module_->CreateZip());
  EXPECT_EQ(nullptr, zip->GetFirstPosition());
  ICA_ZipEntry* a = NewEntry("Doc_0/A.xml", "a", 1);
  zip->AddEntry("Doc_0/A.xml", a);
  EXPECT_NE(nullptr, zip->GetFirstPosition());
  EXPECT_EQ(a, zip->GetEntry("doc_0/a.xml"));

  // Renaming a filed entry has to refile it in its zip, under both the exact and the lower-case
  // name.
  a->SetName("Doc_0/B.xml");
  EXPECT_EQ(nullptr, zip->GetEntry("Doc_0/A.xml"));
  EXPECT_EQ(a, zip->GetEntry("Doc_0/B.xml"));
  EXPECT_EQ(a, zip->GetEntry("DOC_0/b.xml"));
  EXPECT_EQ(1, zip->GetEntryCount());

  // Filing another entry under a taken name replaces (and destroys) the
  // old one.
  ICA_ZipEntry* b = NewEntry("Doc_0/B.xml", "b", 0);
  zip->AddEntry("Doc_0/B.xml", b);
  EXPECT_EQ(1, zip->GetEntryCount());
  EXPECT_EQ("b", Contents(zip->GetEntry("Doc_0/B.xml")));
  // Replacing destroys the old entry, so adding the same pointer again must not count as a
  // replacement.
  zip->AddEntry("Doc_0/B.xml", b);  // the same entry again changes nothing
  EXPECT_EQ(b, zip->GetEntry("Doc_0/B.xml"));

  zip->RemoveEntry("Doc_0/B.xml");
  EXPECT_EQ(0, zip->GetEntryCount());
  EXPECT_EQ(nullptr, zip->GetEntry("doc_0/b.xml")) << "the lower-case line leads nowhere";
  zip->RemoveEntry("nothing");
  zip->AddEntry(nullptr, nullptr);
  zip->SetFlag(7);
  EXPECT_EQ(7, zip->GetFlag());
}

TEST_F(CCA_ZipTest, IterationFollowsTheNameMap) {
  std::unique_ptr<ICA_Zip> zip(module_->CreateZip());
  // With 17 buckets "a" (97) and "r" (114) share bucket 12, "b" is in 13.
  for (const char* n : {"b", "a", "r"}) zip->AddEntry(n, NewEntry(n, n, 0));
  // Within a bucket the newest entry comes first, so "r" precedes "a".
  EXPECT_EQ((std::vector<std::string>{"r", "a", "b"}), Names(zip.get()));
}

TEST_F(CCA_ZipTest, EntryDataAndTimes) {
  ICA_ZipEntry* e = NewEntry("x", "hello hello hello", 1);
  // Never added to a zip, so the test has to destroy it.
  std::unique_ptr<ICA_ZipEntry> owner(e);
  EXPECT_EQ(17, e->GetSize());
  EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>("hello hello hello"), 17), e->GetCRC());
  EXPECT_LT(e->GetDataStream()->GetSize(), 17) << "kept deflated";
  EXPECT_EQ("hello hello hello", Contents(e));
  CA_DateTime t{};
  // Index 5 names no time and leaves t as it was.
  e->GetTime(&t, 5);
  EXPECT_EQ(0, t.year);
  e->GetTime(&t, 1);
  EXPECT_GT(t.year, 120) << "made now";
  e->SetFolder(1);
  EXPECT_TRUE(e->IsFolder());
  e->SetFolder(2);
  EXPECT_FALSE(e->IsFolder());
  e->SetWord(3);
  EXPECT_EQ(3, e->GetWord());
  EXPECT_TRUE(e->SetData(nullptr));
  // Without a data stream the entry still gives a read stream, of size 0.
  EXPECT_EQ(nullptr, e->GetDataStream());
  EXPECT_EQ("", Contents(e)) << "no data: an empty file";
}

}  // namespace
