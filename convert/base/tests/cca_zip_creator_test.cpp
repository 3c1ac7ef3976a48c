/*
 * Builds archives in memory or opens ones made by Python, writes them through ICA_ZipCreator, and
 * judges the result by exact bytes, by unzip and Python's zipfile, or by reading it back with the
 * module's parser. Entries go from NewEntry into a zip through AddEntry; Save then runs WriteZip
 * and Finish on a file writer and reports success when both succeed. A zip from Open depends on
 * its parser and reader, which the fixture keeps until TearDown.
 */
#include "base/cca_zip_creator.h"
#include "base/cca_zip_parser.h"

#include <zlib.h>

#include <algorithm>
#include <ctime>

#include "zip_test_util.h"

namespace {

using ziptest::Contents;
using ziptest::Names;
using ziptest::ReadFile;
using ziptest::ZipTest;

// Low byte first whatever the host's byte order: Le32(0x04034b50) gives 50 4B 03 04, which starts
// with "PK". The braces matter, since std::string(a, b) with two chars would mean a copies of b.
std::string Le16(unsigned v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string Le32(unsigned v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

class CCA_ZipCreatorTest : public ZipTest {};

TEST_F(CCA_ZipCreatorTest, ExactBytesOfOneStoredEntry) {
  std::unique_ptr<ICA_Zip> zip(module_->CreateZip());
  ICA_ZipEntry* entry = NewEntry("a.txt", "abc", 0);
  // The year counts from 1900 and the month from 0, so 124 and 4 stand for May 2024.
  CA_DateTime when{124, 4, 6, 15, 4, 7, 0};  // 2024-05-06 15:04:07
  entry->SetTime(1, when);
  zip->AddEntry("a.txt", entry);

  std::unique_ptr<ICA_StreamWriter> w(CA_CreateMemoryStreamWriter());
  std::unique_ptr<ICA_ZipCreator> creator(module_->CreateZipCreator(w.get()));
  // Finish comes after a successful WriteZip; it returns false when nothing has been written.
  ASSERT_TRUE(creator->WriteZip(zip.get()));
  ASSERT_TRUE(creator->Finish());

  const unsigned crc = crc32(0, reinterpret_cast<const Bytef*>("abc"), 3);
  EXPECT_EQ(0x352441C2u, crc);
  // DOS time keeps seconds in units of two, so 7 seconds become 3 and the whole word is 0x7883.
  const unsigned dosTime = (15 << 11) | (4 << 5) | 3;
  // The DOS month counts from 1, so the 4 in when turns into 5 here; the word is 0x58A6.
  const unsigned dosDate = (44 << 9) | (5 << 5) | 6;  // the year field holds 44 for 2024
  // Both sizes are 3 because stored data is not packed. The fixed part is 30 bytes, so with the
  // name (5) and the data (3) the record takes 38.
  std::string local = Le32(0x04034b50) + Le16(20) + Le16(0) + Le16(0) + Le16(dosTime) + Le16(dosDate) +
                      Le32(crc) + Le32(3) + Le32(3) + Le16(5) + Le16(0) + "a.txt" + "abc";
  // The last Le32(0) is the offset of the local header, zero because this entry is the first in
  // the file.
  std::string central = Le32(0x02014b50) + Le16(0) + Le16(20) + Le16(0) + Le16(0) + Le16(dosTime) +
                        Le16(dosDate) + Le32(crc) + Le32(3) + Le32(3) + Le16(5) + Le16(0) + Le16(0) +
                        Le16(0) + Le16(0) + Le32(0) + Le32(0) + "a.txt";
  // The directory's size is one 46-byte header plus the name, and its offset is 38, the length of
  // the local record before it.
  std::string end = Le32(0x06054b50) + Le16(0) + Le16(0) + Le16(1) + Le16(1) + Le32(46 + 5) +
                    Le32(30 + 5 + 3) + Le16(0);
  ASSERT_EQ(38u, local.size());
  ASSERT_EQ(22u, end.size());
  std::string expect = local + central + end;
  std::string got(reinterpret_cast<const char*>(w->GetBuffer()), static_cast<size_t>(w->GetSize()));
  EXPECT_EQ(expect, got);
}

TEST_F(CCA_ZipCreatorTest, OurArchivesPassUnzipTest) {
  std::unique_ptr<ICA_Zip> zip(module_->CreateZip());
  std::string big;
  for (int i = 0; i < 5000; ++i) big += "<ofd:TextCode X=\"" + std::to_string(i) + "\">中</ofd:TextCode>";
  zip->AddEntry("OFD.xml", NewEntry("OFD.xml", "<ofd:OFD/>", 1));
  zip->AddEntry("Doc_0/Document.xml", NewEntry("Doc_0/Document.xml", big, 1));
  zip->AddEntry("Doc_0/Res/image.bin", NewEntry("Doc_0/Res/image.bin", std::string(1000, '\x7f'), 0));
  zip->AddEntry("Doc_0/empty.txt", NewEntry("Doc_0/empty.txt", "", 1));
  // Made without NewEntry because a folder gets no data stream; the trailing slash belongs to its
  // name.
  ICA_ZipEntry* folder = module_->CreateZipEntry();
  folder->SetName("Doc_0/Pages/");
  folder->SetFolder(1);
  zip->AddEntry("Doc_0/Pages/", folder);
  std::string path = dir_ + "/ours.ofd";
  ASSERT_TRUE(Save(zip.get(), path));
  EXPECT_EQ(0, ziptest::Run("unzip -t '" + path + "'"));
  // testzip returns None when every member's CRC-32 matches, so the script then exits with 0.
  EXPECT_EQ(0, ziptest::Run("python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                            "sys.exit(z.testzip() is not None)\" '" + path + "'"));

  ICA_Zip* back = Open(path);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(5, back->GetEntryCount());
  EXPECT_EQ(big, Contents(back->GetEntry("Doc_0/Document.xml")));
  EXPECT_EQ("", Contents(back->GetEntry("Doc_0/empty.txt")));
  EXPECT_TRUE(back->GetEntry("Doc_0/Pages/")->IsFolder());
  // Written in the name map's order.
  std::vector<std::string> directory;
  // parsers_.back() is the parser of the latest Open, so its records are those of the file just
  // written, in directory order. They are compared with the names of the source zip, not of back.
  for (const CA_ZipRecord& r : static_cast<CCA_ZipParser*>(parsers_.back().get())->GetRecords())
    directory.emplace_back(r.name.GetCStr());
  EXPECT_EQ(Names(zip.get()), directory);
}

// An archive read and written back over the very file it is read from
// keeps every entry: stored and deflated data (copied without inflating),
// empty files, folders, names that came flagged UTF-8.
TEST_F(CCA_ZipCreatorTest, RewriteOverTheSourceKeepsEveryEntry) {
  ASSERT_TRUE(ziptest::Python(dir_, R"(
import zipfile
with zipfile.ZipFile('pkg.ofd', 'w') as z:
    z.writestr('OFD.xml', '<ofd:OFD/>' * 50, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('Doc_0/Res/raw.bin', bytes(range(256)) * 4)
    z.writestr('Doc_0/empty.txt', '')
    z.writestr('Doc_0/Pages/', '')
    z.writestr('中文.xml', '<p/>', compress_type=zipfile.ZIP_DEFLATED)
)"));
  const std::string path = dir_ + "/pkg.ofd";
  ICA_Zip* zip = Open(path);
  ASSERT_NE(nullptr, zip);
  // Add one entry, as a save after an edit would.
  zip->AddEntry("Doc_0/Pages/Page_0/Content.xml", NewEntry("Doc_0/Pages/Page_0/Content.xml", "<c/>", 1));
  const std::vector<std::string> before = Names(zip);
  // The reader behind zip is still open on this path, so the old bytes must stay readable until
  // every entry has been copied from them.
  ASSERT_TRUE(Save(zip, path));
  EXPECT_EQ(0, ziptest::Run("unzip -t '" + path + "'"));

  ICA_Zip* back = Open(path);
  ASSERT_NE(nullptr, back);
  std::vector<std::string> after = Names(back);
  // Names that share a bucket iterate newest first, so filing them again on reading can swap them;
  // sorting leaves only the names to compare.
  std::vector<std::string> sortedBefore = before;
  std::sort(sortedBefore.begin(), sortedBefore.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(sortedBefore, after);
  // "<ofd:OFD/>" is 10 bytes long and was written 50 times.
  EXPECT_EQ(std::string(500, 'x').size(), Contents(back->GetEntry("OFD.xml")).size());
  std::string raw;
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 256; ++i) raw += static_cast<char>(i);
  EXPECT_EQ(raw, Contents(back->GetEntry("Doc_0/Res/raw.bin")));
  EXPECT_EQ("", Contents(back->GetEntry("Doc_0/empty.txt")));
  EXPECT_TRUE(back->GetEntry("Doc_0/Pages/")->IsFolder());
  EXPECT_EQ("<p/>", Contents(back->GetEntry("\xD6\xD0\xCE\xC4.xml")));
  EXPECT_EQ("<c/>", Contents(back->GetEntry("Doc_0/Pages/Page_0/Content.xml")));
}

TEST_F(CCA_ZipCreatorTest, DosDatesCarryTheCurrentYear) {
  std::unique_ptr<ICA_Zip> zip(module_->CreateZip());
  zip->AddEntry("x", NewEntry("x", "1", 0));
  std::string path = dir_ + "/now.zip";
  ASSERT_TRUE(Save(zip.get(), path));
  std::string bytes = ReadFile(path);
  // In a local header the date follows the signature (4 bytes) and the version, flags, method and
  // time (2 each), so it starts at byte 12. The casts keep bytes above 0x7F from being
  // sign-extended.
  const unsigned date = static_cast<unsigned char>(bytes[12]) | (static_cast<unsigned char>(bytes[13]) << 8);
  time_t now = time(nullptr);
  struct tm tm {};
  localtime_r(&now, &tm);
  // tm_year counts from 1900 and the DOS year from 1980: 2024 is 124 in one and 44 in the other.
  EXPECT_EQ(static_cast<unsigned>(tm.tm_year - 80), date >> 9);

  CA_DateTime made;
  zip->GetEntry("x")->GetTime(&made, 1);
  ICA_Zip* back = Open(path);
  ASSERT_NE(nullptr, back);
  CA_DateTime read;
  back->GetEntry("x")->GetTime(&read, 1);
  EXPECT_EQ(made.year, read.year);
  EXPECT_EQ(made.minute, read.minute);
  EXPECT_EQ(made.second / 2 * 2, read.second) << "rounded down to an even second";
}

// A zip without entries and a null zip both fail, and Finish does not write an end record on its
// own, so the writer stays at size 0.
TEST_F(CCA_ZipCreatorTest, NothingWrittenLeavesTheWriterEmpty) {
  std::unique_ptr<ICA_StreamWriter> w(CA_CreateMemoryStreamWriter());
  std::unique_ptr<ICA_ZipCreator> creator(module_->CreateZipCreator(w.get()));
  std::unique_ptr<ICA_Zip> empty(module_->CreateZip());
  EXPECT_FALSE(creator->WriteZip(empty.get()));
  EXPECT_FALSE(creator->WriteZip(nullptr));
  EXPECT_FALSE(creator->Finish());
  EXPECT_EQ(0, w->GetSize());
  std::unique_ptr<ICA_ZipCreator> none(module_->CreateZipCreator(nullptr));
  EXPECT_FALSE(none->WriteZip(empty.get()));
}

// A lookup must not leave a null slot behind in the name map. Names would skip such a slot, so the
// count is checked as well.
TEST_F(CCA_ZipCreatorTest, MissingNamesAreNotWrittenAfterALookup) {
  std::unique_ptr<ICA_Zip> zip(module_->CreateZip());
  zip->AddEntry("OFD.xml", NewEntry("OFD.xml", "x", 1));
  EXPECT_EQ(nullptr, zip->GetEntry("Doc_0/Document.xml"));
  EXPECT_EQ(nullptr, zip->GetEntry("missing"));
  EXPECT_EQ(1, zip->GetEntryCount());
  std::string path = dir_ + "/one.zip";
  ASSERT_TRUE(Save(zip.get(), path));
  ICA_Zip* back = Open(path);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(std::vector<std::string>{"OFD.xml"}, Names(back));
}

// A failed save keeps the file that was there.
TEST_F(CCA_ZipCreatorTest, AFailedSaveKeepsTheOriginal) {
  std::string path = dir_ + "/keep.ofd";
  ziptest::WriteFile(path, "original bytes");
  std::unique_ptr<ICA_Zip> zip(module_->CreateZip());
  ICA_ZipEntry* bad = module_->CreateZipEntry();
  bad->SetName("bad.bin");
  // Data that cannot be read.
  struct Broken : ICA_StreamReader {
    int GetSize() override { return 10; }
    int GetPosition() override { return 0; }
    bool SetPosition(int) override { return true; }
    bool ReadBlock(void*, int) override { return false; }
  };
  bad->SetDataStream(new Broken());
  zip->AddEntry("good.txt", NewEntry("good.txt", "good", 1));
  zip->AddEntry("bad.bin", bad);
  EXPECT_FALSE(Save(zip.get(), path));
  EXPECT_EQ("original bytes", ReadFile(path));
}

// The stored bytes, CRC-32 and sizes of every member, by Python's zipfile.
std::string RawMembers(const std::string& dir, const std::string& archive) {
  const std::string out = dir + "/raw.txt";
  // The data starts after the local header's own name and extra field, whose lengths are read from
  // offset 26, as the extra field there may differ from the directory's. Raw bytes are hashed
  // because members with altered sizes cannot be inflated normally. The lines are sorted, which
  // makes the order of the members irrelevant.
  ziptest::Python(dir, R"(
import hashlib, struct, sys, zipfile
z = zipfile.ZipFile(')" + archive + R"(')
f = open(')" + archive + R"(', 'rb')
lines = []
for i in z.infolist():
    f.seek(i.header_offset)
    n, e = struct.unpack_from('<HH', f.read(30), 26)
    f.seek(i.header_offset + 30 + n + e)
    raw = f.read(i.compress_size)
    lines.append('%s %d %x %d %d %s' % (i.filename, i.compress_type, i.CRC, i.compress_size, i.file_size,
                                        hashlib.sha1(raw).hexdigest()))
open(')" + out + R"(', 'w').write('\n'.join(sorted(lines)))
)");
  return ReadFile(out);
}

// A member too large to be read here (it claims 4 GB) and one that
// inflates past its recorded size cannot be opened, but rewriting the
// archive carries both over as they were stored.
TEST_F(CCA_ZipCreatorTest, UnreadableMembersAreCopiedAsStored) {
  // patch changes the uncompressed size in the local header (offset 22) and the central one
  // (offset 24), so the two still agree and the archive opens. The packed sizes stay true:
  // stored.bin still has its 12 bytes on disk although it claims 0x7FFFFFF0. grows.bin claims 1000
  // bytes but inflates to 1048576.
  ASSERT_TRUE(ziptest::Python(dir_, R"(
import struct, zipfile
with zipfile.ZipFile('src.zip', 'w') as z:
    z.writestr('OFD.xml', '<ofd:OFD/>', compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('claims.bin', bytes(1 << 20), compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('grows.bin', bytes(1 << 20), compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('stored.bin', b'stored bytes')
b = bytearray(open('src.zip', 'rb').read())
def patch(name, value):
    for sig, size_at, name_at in ((b'PK\x03\x04', 22, 30), (b'PK\x01\x02', 24, 46)):
        at = b.find(sig)
        while at >= 0:
            length = struct.unpack_from('<H', b, at + name_at - 4 if sig == b'PK\x03\x04' else at + 28)[0]
            if b[at + name_at:at + name_at + length] == name:
                struct.pack_into('<I', b, at + size_at, value)
            at = b.find(sig, at + 4)
patch(b'claims.bin', 0xFFFFFFF0)
patch(b'grows.bin', 1000)
patch(b'stored.bin', 0x7FFFFFF0)
open('src.zip', 'wb').write(b)
)"));
  const std::string source = dir_ + "/src.zip";
  const std::string copy = dir_ + "/copy.zip";
  ICA_Zip* zip = Open(source);
  ASSERT_NE(nullptr, zip);
  // "<null>" means that the entry is filed but gives no read stream; a missing entry would give
  // "<no entry>".
  for (const char* name : {"claims.bin", "grows.bin", "stored.bin"}) EXPECT_EQ("<null>", Contents(zip->GetEntry(name))) << name;
  zip->AddEntry("added.txt", NewEntry("added.txt", "new", 1));
  ASSERT_TRUE(Save(zip, copy));
  std::string before = RawMembers(dir_, source), after = RawMembers(dir_, copy);
  ASSERT_NE("", before);
  // The copy holds every member of the source unchanged, and the new one.
  const size_t added = after.find("added.txt");
  ASSERT_NE(std::string::npos, added);
  // Capitals sort before small letters, so the line of added.txt comes between OFD.xml and
  // claims.bin. A newline therefore always follows it, and is erased with it.
  after.erase(added, after.find('\n', added) + 1 - added);
  EXPECT_EQ(before, after);
}

// A member whose data cannot be found cannot be copied: the save fails
// rather than leaving it out.
TEST_F(CCA_ZipCreatorTest, MembersWithoutDataFailTheSave) {
  // rfind reaches the last header of each kind, the one of lost.bin, and its packed size is set
  // far beyond the end of the file in both places. The archive still opens; the missing data shows
  // up when Save has to copy it.
  ASSERT_TRUE(ziptest::Python(dir_, R"(
import struct, zipfile
with zipfile.ZipFile('lost.zip', 'w') as z:
    z.writestr('OFD.xml', '<ofd:OFD/>')
    z.writestr('lost.bin', bytes(100), compress_type=zipfile.ZIP_DEFLATED)
b = bytearray(open('lost.zip', 'rb').read())
for sig, at_size in ((b'PK\x03\x04', 18), (b'PK\x01\x02', 20)):
    at = b.rfind(sig)
    struct.pack_into('<I', b, at + at_size, 0x7FFFFF00)
open('lost.zip', 'wb').write(b)
)"));
  const std::string path = dir_ + "/lost.zip";
  const std::string original = ReadFile(path);
  ICA_Zip* zip = Open(path);
  ASSERT_NE(nullptr, zip);
  ASSERT_NE(nullptr, zip->GetEntry("lost.bin"));
  EXPECT_FALSE(Save(zip, dir_ + "/lost_copy.zip"));
  EXPECT_EQ(original, ReadFile(path));
}

TEST_F(CCA_ZipCreatorTest, CountsBeyondSixteenBitsWrapAndReadBack) {
  std::unique_ptr<ICA_Zip> zip(module_->CreateZip());
  // Two more than a 16-bit count can hold, so the field keeps 65537 - 65536 = 1.
  const int n = 65537;
  for (int i = 0; i < n; ++i) {
    std::string name = "f" + std::to_string(i);
    zip->AddEntry(name.c_str(), NewEntry(name.c_str(), "", 0));
  }
  std::string path = dir_ + "/many.zip";
  ASSERT_TRUE(Save(zip.get(), path));
  std::string bytes = ReadFile(path);
  // The end record is 22 bytes without a comment, so 12 from the end is its offset 10, the low
  // byte of the total count.
  EXPECT_EQ(1, static_cast<unsigned char>(bytes[bytes.size() - 12])) << "65537 wraps to 1";
  ICA_Zip* back = Open(path);
  ASSERT_NE(nullptr, back);
  // The parser must not stop at the recorded count of 1: all the entries in the directory have to
  // come back.
  EXPECT_EQ(n, back->GetEntryCount());
  EXPECT_EQ("", Contents(back->GetEntry("f65536")));
}

}  // namespace
