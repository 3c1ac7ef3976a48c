/*
 * Makes archives with Python's zipfile, the zip tool or hand-set bytes and checks what the parser
 * accepts and files. Open returns a zip only if Parse returned 0, so a null result means that the
 * whole archive was refused. Faults in the headers show up there, while a wrong size or CRC-32 of
 * the data shows up later, when Contents asks the entry for a read stream. Tests that need parser
 * details cast parsers_.back(), the parser of the latest Open.
 */
#include "base/cca_zip_parser.h"

#include <algorithm>

#include "zip_test_util.h"

namespace {

using ziptest::Contents;
using ziptest::Names;
using ziptest::Python;
using ziptest::ReadFile;
using ziptest::WriteFile;
using ziptest::ZipTest;

class CCA_ZipParserTest : public ZipTest {};

TEST_F(CCA_ZipParserTest, ReadsPythonArchives) {
  ASSERT_TRUE(Python(dir_, R"(
import zipfile
with zipfile.ZipFile('py.ofd', 'w') as z:
    z.writestr('OFD.xml', '<ofd:OFD/>', compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('Doc_0/Document.xml', 'x' * 10000, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('Doc_0/Res/raw.bin', bytes(range(256)), compress_type=zipfile.ZIP_STORED)
    z.writestr('Doc_0/empty.txt', '')
    z.writestr('Doc_0/Pages/', '')
    z.writestr('中文/页面.xml', '<p/>', compress_type=zipfile.ZIP_DEFLATED)
)"));
  ICA_Zip* zip = Open(dir_ + "/py.ofd");
  ASSERT_NE(nullptr, zip);
  EXPECT_EQ(6, zip->GetEntryCount());
  EXPECT_EQ("<ofd:OFD/>", Contents(zip->GetEntry("OFD.xml")));
  EXPECT_EQ(std::string(10000, 'x'), Contents(zip->GetEntry("Doc_0/Document.xml")));
  std::string raw;
  // Covers each byte value, zero included, so data cut at a terminator would be noticed.
  for (int i = 0; i < 256; ++i) raw += static_cast<char>(i);
  EXPECT_EQ(raw, Contents(zip->GetEntry("Doc_0/Res/raw.bin")));
  EXPECT_EQ(0, zip->GetEntry("Doc_0/Res/raw.bin")->GetCompressMethod());
  // Entries number their methods themselves: 1 means deflated, where the zip format stores 8.
  EXPECT_EQ(1, zip->GetEntry("OFD.xml")->GetCompressMethod());
  EXPECT_EQ("", Contents(zip->GetEntry("Doc_0/empty.txt")));
  ASSERT_NE(nullptr, zip->GetEntry("Doc_0/Pages/"));
  EXPECT_TRUE(zip->GetEntry("Doc_0/Pages/")->IsFolder());
  // A name flagged UTF-8 is filed in the ANSI code page (GBK).
  EXPECT_EQ("<p/>", Contents(zip->GetEntry("\xD6\xD0\xCE\xC4/\xD2\xB3\xC3\xE6.xml")));
}

TEST_F(CCA_ZipParserTest, CaseFallbackAndMissingNames) {
  ASSERT_TRUE(Python(dir_, R"(
import zipfile
with zipfile.ZipFile('c.zip', 'w') as z:
    z.writestr('Doc_0/OFD.xml', 'a')
)"));
  ICA_Zip* zip = Open(dir_ + "/c.zip");
  ASSERT_NE(nullptr, zip);
  EXPECT_EQ("a", Contents(zip->GetEntry("doc_0/ofd.XML")));
  // Ignoring case does not loosen the path: the folder has to match too. Empty and null names are
  // legal to ask for and find nothing.
  EXPECT_EQ(nullptr, zip->GetEntry("Doc_1/OFD.xml"));
  EXPECT_EQ(nullptr, zip->GetEntry(""));
  EXPECT_EQ(nullptr, zip->GetEntry(nullptr));
  EXPECT_EQ(1, zip->GetEntryCount()) << "lookups file nothing";
}

TEST_F(CCA_ZipParserTest, ReadsInfoZipArchives) {
  // zip -r also writes entries for the folders, with a trailing slash, which is how Doc_0/Pages/
  // can be found although it holds no files.
  ASSERT_EQ(0, ziptest::Run("cd '" + dir_ + "' && mkdir -p src/Doc_0/Pages && "
                            "printf 'hello' > src/OFD.xml && "
                            "head -c 20000 /dev/zero > src/Doc_0/zeros.bin && "
                            ": > src/Doc_0/empty.xml && "
                            "touch -d '2021-03-04 05:06:08' src/OFD.xml && "
                            "cd src && zip -q -r ../info.zip ."));
  for (const char* name : {"/info.zip"}) {
    ICA_Zip* zip = Open(dir_ + name);
    ASSERT_NE(nullptr, zip) << name;
    EXPECT_EQ("hello", Contents(zip->GetEntry("OFD.xml"))) << name;
    EXPECT_EQ(std::string(20000, '\0'), Contents(zip->GetEntry("Doc_0/zeros.bin"))) << name;
    EXPECT_EQ("", Contents(zip->GetEntry("Doc_0/empty.xml"))) << name;
    ICA_ZipEntry* folder = zip->GetEntry("Doc_0/Pages/");
    ASSERT_NE(nullptr, folder) << name;
    EXPECT_TRUE(folder->IsFolder());
    // Unix attributes: writable files carry the archive bit only.
    EXPECT_EQ(0x20u, zip->GetEntry("OFD.xml")->GetAttributes());
    // The extended timestamp gives the modification time (as UTC).
    CA_DateTime mod;
    // Time 2 is the modification time, with months counted from 0. touch reads its date as local
    // time, so the expected values need a shell running at UTC+8: 05:06 on 4 March less 8 hours is
    // 21:06 on 3 March.
    zip->GetEntry("OFD.xml")->GetTime(&mod, 2);
    EXPECT_EQ(121, mod.year);
    EXPECT_EQ(2, mod.month);
    EXPECT_EQ(3, mod.day) << "05:06 at UTC+8 is the day before in UTC";
    EXPECT_EQ(21, mod.hour);
  }
}

// Streamed entries carry their sizes in a data descriptor after the data;
// the central directory has the real values.
TEST_F(CCA_ZipParserTest, ReadsEntriesWithDataDescriptors) {
  // The pipe into cat keeps zip from seeking back in its output, so it cannot fill in the sizes in
  // the local header afterwards. Data read from standard input is named "-".
  ASSERT_EQ(0, ziptest::Run("cd '" + dir_ + "' && printf 'streamed text' | zip -q - - | cat > stream.zip"));
  ICA_Zip* zip = Open(dir_ + "/stream.zip");
  ASSERT_NE(nullptr, zip);
  EXPECT_EQ("streamed text", Contents(zip->GetEntry("-")));
}

TEST_F(CCA_ZipParserTest, BytesBeforeTheArchive) {
  // The 70 extra bytes leave every offset in the directory 70 too small, and the parser has to
  // work out that shift before it can find a local header.
  ASSERT_TRUE(Python(dir_, R"(
import zipfile
with zipfile.ZipFile('plain.zip', 'w') as z:
    z.writestr('a.xml', 'first', compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('b.bin', 'second')
open('prefixed.zip', 'wb').write(b'P' * 70 + open('plain.zip', 'rb').read())
)"));
  ICA_Zip* zip = Open(dir_ + "/prefixed.zip");
  ASSERT_NE(nullptr, zip);
  EXPECT_EQ(70, static_cast<CCA_ZipParser*>(parsers_.back().get())->GetBytesBefore());
  EXPECT_EQ("first", Contents(zip->GetEntry("a.xml")));
  EXPECT_EQ("second", Contents(zip->GetEntry("b.bin")));
  // The entry keeps its offset as the archive records it, without the 70 bytes in front.
  EXPECT_EQ(0, zip->GetEntry("a.xml")->GetOffset64());
}

TEST_F(CCA_ZipParserTest, UnsupportedMethodFailsTheArchive) {
  // One member with a method the parser does not handle is enough to refuse the archive, even
  // though ok.txt could be read.
  ASSERT_TRUE(Python(dir_, R"(
import zipfile
with zipfile.ZipFile('bz.zip', 'w') as z:
    z.writestr('ok.txt', 'fine')
    z.writestr('x.txt', 'packed with bzip2', compress_type=zipfile.ZIP_BZIP2)
)"));
  int rc = 0;
  EXPECT_EQ(nullptr, Open(dir_ + "/bz.zip", &rc));
  EXPECT_EQ(-1, rc);
}

TEST_F(CCA_ZipParserTest, NamesCannotClimbOut) {
  // Steps upward, the drive and the leading slash are dropped from a name and the rest is kept.
  // "../" has nothing left and gets no entry, so four members give three names.
  ASSERT_TRUE(Python(dir_, R"(
import zipfile
with zipfile.ZipFile('evil.zip', 'w') as z:
    z.writestr(zipfile.ZipInfo('../../x.xml'), 'up')
    z.writestr(zipfile.ZipInfo('C:\\y.xml'), 'drive')
    z.writestr(zipfile.ZipInfo('/etc/z.xml'), 'root')
    z.writestr(zipfile.ZipInfo('../'), 'nothing left')
)"));
  ICA_Zip* zip = Open(dir_ + "/evil.zip");
  ASSERT_NE(nullptr, zip);
  std::vector<std::string> names = Names(zip);
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"etc/z.xml", "x.xml", "y.xml"}), names);
  EXPECT_EQ("up", Contents(zip->GetEntry("x.xml")));
  std::string path = dir_ + "/clean.zip";
  ASSERT_TRUE(Save(zip, path));
  // The search covers the local headers and the directory alike, showing that the shortened names
  // are the ones written.
  std::string bytes = ReadFile(path);
  EXPECT_EQ(std::string::npos, bytes.find("../"));
  EXPECT_EQ(std::string::npos, bytes.find("C:"));
}

// Found by fuzzing: a name starting with a zero byte could not be filed and
// its entry was lost track of.
TEST_F(CCA_ZipParserTest, NamesEndAtAZeroByte) {
  // Each name occurs in the local header and in the directory, and the loops alter both so that
  // they still agree. "b.txt" becomes a name of length zero and is not filed; "a.txt" ends after
  // its first letter.
  ASSERT_TRUE(Python(dir_, R"(
import zipfile
with zipfile.ZipFile('z.zip', 'w') as z:
    z.writestr('a.txt', 'one')
    z.writestr('b.txt', 'two')
b = bytearray(open('z.zip', 'rb').read())
for i in [j for j in range(len(b)) if b[j:j+5] == b'b.txt']:
    b[i] = 0
for i in [j for j in range(len(b)) if b[j:j+5] == b'a.txt']:
    b[i + 1] = 0
open('z.zip', 'wb').write(b)
)"));
  ICA_Zip* zip = Open(dir_ + "/z.zip");
  ASSERT_NE(nullptr, zip);
  EXPECT_EQ((std::vector<std::string>{"a"}), Names(zip));
  EXPECT_EQ("one", Contents(zip->GetEntry("a")));
}

// An archive holding just an end record is well formed but is refused like junk. "PK" is shorter
// than the 22 bytes of an end record. After a failed Parse, GetZip gives null.
TEST_F(CCA_ZipParserTest, ZeroEntriesDoNotOpen) {
  ASSERT_TRUE(Python(dir_, "import zipfile\nzipfile.ZipFile('empty.zip', 'w').close()\n"));
  EXPECT_EQ(nullptr, Open(dir_ + "/empty.zip"));
  WriteFile(dir_ + "/junk.zip", std::string(100, 'j'));
  EXPECT_EQ(nullptr, Open(dir_ + "/junk.zip"));
  WriteFile(dir_ + "/tiny.zip", "PK");
  EXPECT_EQ(nullptr, Open(dir_ + "/tiny.zip"));
  std::unique_ptr<ICA_ZipParser> parser(module_->CreateZipParser());
  EXPECT_EQ(-1, parser->Parse(nullptr));
  EXPECT_EQ(nullptr, parser->GetZip());
}

TEST_F(CCA_ZipParserTest, Zip64DirectoryOfManyEntries) {
  // 65541 members exceed the 65535 that the plain end record can count, so zipfile adds the Zip64
  // records and the true count has to come from them.
  ASSERT_TRUE(Python(dir_, R"(
import zipfile
with zipfile.ZipFile('big.zip', 'w', allowZip64=True) as z:
    for i in range(65540):
        z.writestr('e%d' % i, '')
    z.writestr('last.txt', 'end')
)"));
  ICA_Zip* zip = Open(dir_ + "/big.zip");
  ASSERT_NE(nullptr, zip);
  EXPECT_TRUE(static_cast<CCA_ZipParser*>(parsers_.back().get())->IsZip64());
  EXPECT_EQ(65541, zip->GetEntryCount());
  EXPECT_EQ("end", Contents(zip->GetEntry("last.txt")));
}

// Sizes in the directory are checked against the data, never trusted for
// memory.
TEST_F(CCA_ZipParserTest, DeclaredSizesAreChecked) {
  // With a single member the local header starts at offset 0, so its size field is at 22. Both
  // headers get the same value, because a disagreement would already fail Open. In crc.zip one
  // stored data byte changes while the recorded CRC-32 stays.
  ASSERT_TRUE(Python(dir_, R"(
import struct, zipfile, zlib
def patch_usize(src, dst, value):
    b = bytearray(open(src, 'rb').read())
    # uncompressed size in the local header (offset 22) and central header (+24)
    struct.pack_into('<I', b, 22, value)
    c = b.find(b'PK\x01\x02')
    struct.pack_into('<I', b, c + 24, value)
    open(dst, 'wb').write(b)
with zipfile.ZipFile('bomb.zip', 'w') as z:
    z.writestr('zeros.bin', bytes(8 << 20), compress_type=zipfile.ZIP_DEFLATED)
patch_usize('bomb.zip', 'small.zip', 1000)       # expands past its size
patch_usize('bomb.zip', 'huge.zip', 0xFFFFFFF0)  # promises 4 GB
with zipfile.ZipFile('crc.zip', 'w') as z:
    z.writestr('a.txt', 'abcdef')
b = bytearray(open('crc.zip', 'rb').read())
b[b.find(b'abcdef')] = ord('X')
open('crc.zip', 'wb').write(b)
)"));
  ICA_Zip* bomb = Open(dir_ + "/bomb.zip");
  ASSERT_NE(nullptr, bomb);
  // Zeros deflate to about a thousandth of their size, so a high ratio alone must not get a member
  // refused when its recorded size is right.
  EXPECT_EQ(size_t(8 << 20), Contents(bomb->GetEntry("zeros.bin")).size());
  ICA_Zip* small = Open(dir_ + "/small.zip");
  ASSERT_NE(nullptr, small);
  // The archive itself opens; the entry fails once its data runs past the 1000 bytes recorded.
  EXPECT_EQ("<null>", Contents(small->GetEntry("zeros.bin")));
  ICA_Zip* huge = Open(dir_ + "/huge.zip");
  ASSERT_NE(nullptr, huge);
  EXPECT_EQ("<null>", Contents(huge->GetEntry("zeros.bin")));
  ICA_Zip* crc = Open(dir_ + "/crc.zip");
  ASSERT_NE(nullptr, crc);
  EXPECT_EQ("<null>", Contents(crc->GetEntry("a.txt"))) << "CRC-32 mismatch";
}

TEST_F(CCA_ZipParserTest, LocalHeaderMustAgree) {
  // Each patch touches the local header only: the name length at offset 26 goes from 5 to 4, and
  // the CRC-32 at offset 14 becomes 1. ok.zip shows that the untouched archive opens, so the
  // patches cause the failures.
  ASSERT_TRUE(Python(dir_, R"(
import struct, zipfile
with zipfile.ZipFile('ok.zip', 'w') as z:
    z.writestr('a.txt', 'abc')
b = bytearray(open('ok.zip', 'rb').read())
struct.pack_into('<H', b, 26, 4)   # local name length differs
open('names.zip', 'wb').write(b)
b = bytearray(open('ok.zip', 'rb').read())
struct.pack_into('<I', b, 14, 1)   # local CRC differs
open('crc.zip', 'wb').write(b)
)"));
  EXPECT_NE(nullptr, Open(dir_ + "/ok.zip"));
  EXPECT_EQ(nullptr, Open(dir_ + "/names.zip"));
  EXPECT_EQ(nullptr, Open(dir_ + "/crc.zip"));
}

// Counts the bytes read through it, to see how much work a Parse did.
class CountingReader : public ICA_StreamReader {
 public:
  explicit CountingReader(const std::string& bytes)
      : inner_(CA_CreateMemoryStreamReader(reinterpret_cast<const uint8_t*>(bytes.data()),
                                           static_cast<int>(bytes.size()), false)) {}
  int GetSize() override { return inner_->GetSize(); }
  int GetPosition() override { return inner_->GetPosition(); }
  bool SetPosition(int position) override { return inner_->SetPosition(position); }
  bool ReadBlock(void* buffer, int count) override {
    // Counts the bytes asked for before reading, so a read that fails counts in full.
    read_ += count;
    return inner_->ReadBlock(buffer, count);
  }
  int64_t read() const { return read_; }

 private:
  std::unique_ptr<ICA_StreamReader> inner_;
  int64_t read_ = 0;
};

// Overwrites bytes in place, low byte first, and never lengthens s, so at + bytes must lie within
// it. The signature 0x02014b50 becomes 50 4B 01 02.
void PutLE(std::string& s, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// 3 MB whose last 64 KiB hold an end record every 22 bytes, each pointing
// at a directory that reaches from the stream's start up to itself and
// starts with a central header that then fails. Every candidate passes the
// cheap checks, so only the cap on directory bytes keeps the work bounded.
TEST_F(CCA_ZipParserTest, FalseEndRecordsCannotMakeParseReadWithoutEnd) {
  std::string bytes(3 << 20, 'x');
  PutLE(bytes, 0, 0x02014b50, 4);
  // Steps of 22 give 2978 records that follow each other without a gap. Reading the directory of
  // each, nearly 3 MB, would add up to more than 8 GB.
  for (size_t pos = bytes.size() - 22; pos > bytes.size() - 0xFFFF; pos -= 22) {
    PutLE(bytes, pos, 0x06054b50, 4);
    PutLE(bytes, pos + 4, 0, 4);                            // disks 0 and 0
    PutLE(bytes, pos + 8, 1, 2);                            // one entry here
    PutLE(bytes, pos + 10, 1, 2);                           // one in all
    // With offset 0 and a size of pos, the directory ends exactly where its end record begins, as
    // in a regular archive.
    PutLE(bytes, pos + 12, static_cast<uint32_t>(pos), 4);  // directory size
    PutLE(bytes, pos + 16, 0, 4);                           // directory offset
    PutLE(bytes, pos + 20, 0, 2);                           // no comment
  }
  CountingReader reader(bytes);
  std::unique_ptr<ICA_ZipParser> parser(module_->CreateZipParser());
  EXPECT_EQ(-1, parser->Parse(&reader));
  // The limit of 32 MB is about ten times the length of the stream.
  EXPECT_LT(reader.read(), int64_t(32) << 20) << "bytes read: " << reader.read();
}

// Candidates that fail (false end records in the comment, a directory
// offset outside the stream) do not stop the search for the real one.
TEST_F(CCA_ZipParserTest, TheRealEndRecordIsFoundBehindFalseOnes) {
  // The comment holds 40 records whose directory lies outside the stream and a last one that
  // counts no entries. A search from the end meets these 41 first, and the empty one must not be
  // taken for an empty archive.
  ASSERT_TRUE(Python(dir_, R"(
import struct, zipfile
with zipfile.ZipFile('c.zip', 'w') as z:
    z.writestr('a.txt', 'abc')
    fake = b'PK\x05\x06' + struct.pack('<HHHHIIH', 0, 0, 1, 1, 46, 0x7FFFFFF0, 0)
    z.comment = fake * 40 + b'PK\x05\x06' + b'\0' * 18
open('p.zip', 'wb').write(b'stub' * 10 + open('c.zip', 'rb').read())
)"));
  ICA_Zip* zip = Open(dir_ + "/c.zip");
  ASSERT_NE(nullptr, zip);
  EXPECT_EQ("abc", Contents(zip->GetEntry("a.txt")));
  // Here 40 bytes also precede the archive, so the shift has to be found for the right record.
  zip = Open(dir_ + "/p.zip");
  ASSERT_NE(nullptr, zip);
  EXPECT_EQ("abc", Contents(zip->GetEntry("a.txt")));
}

}  // namespace
