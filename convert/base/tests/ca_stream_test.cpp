/*
 * Checks readers and writers over memory, windows of another stream and files. A read is all or
 * nothing: a block that does not fit fails and leaves the position alone. Memory writers grow and
 * can give their block away, while file writers keep the target as it was until they commit,
 * explicitly or on destruction. The factories return null on failure, and the Reader and Writer
 * aliases own what they return. Blocks taken from DetachBuffer or CA_ReadStreamBlock are released
 * with CA_Free.
 */
#include "base/ca_stream.h"

#include <ck_test/test_env.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <w32/path.h>

#include "base/ca_memory.h"

namespace {

using Reader = std::unique_ptr<ICA_StreamReader>;
using Writer = std::unique_ptr<ICA_StreamWriter>;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are on file before the
  // function returns.
  std::ofstream(path, std::ios::binary) << bytes;
}

const uint8_t* U(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

TEST(CCA_MemoryStreamReader, ReadsWithinBounds) {
  Reader r(CA_CreateMemoryStreamReader(U("0123456789"), 10, false));
  char buf[4] = {};
  // Two of the ten bytes remain from position 8: asking for three fails without a partial read,
  // asking for two succeeds.
  EXPECT_TRUE(r->SetPosition(8));
  EXPECT_FALSE(r->ReadBlock(buf, 3));
  EXPECT_EQ(8, r->GetPosition());
  EXPECT_TRUE(r->ReadBlock(buf, 2));
  EXPECT_EQ(10, r->GetPosition());
  EXPECT_EQ(0, std::memcmp(buf, "89", 2));
  EXPECT_NE(nullptr, r->GetBuffer());
  Reader clone(r->Clone());
  ASSERT_NE(nullptr, clone);
  // A clone takes over the position but holds a buffer of its own, even though the original
  // borrowed its bytes.
  EXPECT_EQ(10, clone->GetPosition());
  EXPECT_NE(r->GetBuffer(), clone->GetBuffer());

  auto* owned = static_cast<uint8_t*>(CA_Alloc(3));
  std::memcpy(owned, "abc", 3);
  // Passing true gives the block to the reader, so it comes from CA_Alloc and must not be freed
  // here again.
  Reader o(CA_CreateMemoryStreamReader(owned, 3, true));  // frees it
  EXPECT_EQ(3, o->GetSize());
}

TEST(CCA_SubStreamReader, WindowBounds) {
  Reader parent(CA_CreateMemoryStreamReader(U("0123456789"), 10, false));
  // Offset 4 plus length 6 ends exactly at the parent's size of 10; length 7 would end at 11 and
  // is refused.
  Reader exact(CA_CreateSubStreamReader(parent.get(), 4, 6));
  ASSERT_NE(nullptr, exact);
  EXPECT_EQ(nullptr, CA_CreateSubStreamReader(parent.get(), 4, 7));
  EXPECT_EQ(nullptr, CA_CreateSubStreamReader(nullptr, 0, 0));
  char buf[8] = {};
  EXPECT_TRUE(exact->ReadBlock(buf, 6));
  EXPECT_EQ(0, std::memcmp(buf, "456789", 6));
  // Positions count from the start of the window, whose size is 6, so 7 is out although the parent
  // has a byte there.
  EXPECT_FALSE(exact->SetPosition(7));
  EXPECT_TRUE(exact->SetPosition(5));
  EXPECT_FALSE(exact->ReadBlock(buf, 2));
  EXPECT_EQ(5, exact->GetPosition());
}

TEST(CCA_MemoryStreamWriter, GrowsClonesAndDetaches) {
  Writer w(CA_CreateMemoryStreamWriter());
  std::string hundred(100, 'x');
  w->WriteBlock(hundred.data(), 100);
  // The position may equal the size, which is where an append goes. One further is refused and the
  // position stays at 100.
  EXPECT_TRUE(w->SetPosition(100));
  EXPECT_FALSE(w->SetPosition(101));
  EXPECT_EQ(100, w->GetPosition());

  Writer m(CA_CreateMemoryStreamWriter());
  m->WriteBlock("0123456789", 10);
  m->WriteBlock("abcd", 4);
  EXPECT_EQ(14, m->GetSize());
  EXPECT_EQ(14, m->GetPosition());
  Writer c(m->Clone());
  EXPECT_EQ(14, c->GetSize());
  EXPECT_EQ(14, c->GetPosition());
  // Writing through the clone shows that the two writers share no memory: the original keeps its
  // '0'.
  c->SetPosition(0);
  c->WriteBlock("Z", 1);
  EXPECT_EQ('0', m->GetBuffer()[0]);
  EXPECT_EQ('Z', c->GetBuffer()[0]);

  // Overwrite in the middle, then a write past the end fills the gap.
  m->SetPosition(2);
  // Writing inside the data replaces bytes 2 and 3 in place; what follows is neither moved nor cut
  // off.
  m->WriteBlock("__", 2);
  EXPECT_EQ(0, std::memcmp(m->GetBuffer(), "01__456789abcd", 14));

  // The caller now owns the block. The writer falls back to size 0, position 0 and no buffer, and
  // can be written to again.
  uint8_t* block = m->DetachBuffer();
  EXPECT_EQ(0, std::memcmp(block, "01__", 4));
  CA_Free(block);
  EXPECT_EQ(0, m->GetSize());
  EXPECT_EQ(nullptr, m->GetBuffer());
  EXPECT_EQ(0, m->GetPosition());
  m->WriteBlock("n", 1);
  EXPECT_EQ(1, m->GetSize());
}

TEST(CA_ReadStreamBlock, Ranges) {
  Reader r(CA_CreateMemoryStreamReader(U("0123456789"), 10, false));
  // An odd starting position, so that the last check can show it is restored after reads at other
  // offsets.
  r->SetPosition(3);
  // A zero length gives null just like a range past the end, so null does not tell the two apart.
  EXPECT_EQ(nullptr, CA_ReadStreamBlock(r.get(), 0, 0));
  EXPECT_EQ(nullptr, CA_ReadStreamBlock(r.get(), 8, 3));
  EXPECT_EQ(nullptr, CA_ReadStreamBlock(nullptr, 0, 1));
  // Bytes 7 to 9 end exactly at the size, the last range that fits; 8 plus 3 above runs to 11.
  uint8_t* b = CA_ReadStreamBlock(r.get(), 7, 3);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(0, std::memcmp(b, "789", 3));
  CA_Free(b);
  EXPECT_EQ(3, r->GetPosition());
}

TEST(CCA_FileStreamReader, WindowsAndUtf8Paths) {
  // C: lives under W32_ROOT; the file is made on the host side.
  std::string host = w32::ToHostPath(std::string_view("C:\\stream\\数据.bin"));
  // WriteFile creates no folders, so the parent is made first. The quotes keep the shell from
  // interpreting the path.
  ASSERT_EQ(0, std::system(("mkdir -p '" + host.substr(0, host.rfind('/')) + "'").c_str()));
  WriteFile(host, "hello file");
  Reader wide(CA_CreateFileStreamReader(u"C:\\stream\\数据.bin"));
  ASSERT_NE(nullptr, wide);
  EXPECT_EQ(10, wide->GetSize());
  char buf[16] = {};
  // Position 6 plus 4 bytes reaches the end at 10. The zeroed buffer supplies the terminator that
  // the string comparison needs.
  EXPECT_TRUE(wide->SetPosition(6));
  EXPECT_TRUE(wide->ReadBlock(buf, 4));
  EXPECT_STREQ("file", buf);
  EXPECT_EQ(10, wide->GetPosition());
  EXPECT_FALSE(wide->ReadBlock(buf, 1));
  // The narrow variant takes UTF-8 and finds the same file with forward slashes.
  Reader narrow(CA_CreateFileStreamReaderA("C:/stream/数据.bin"));
  EXPECT_NE(nullptr, narrow);
  EXPECT_EQ(nullptr, CA_CreateFileStreamReader(u"C:\\stream\\missing.bin"));
  EXPECT_EQ(nullptr, CA_CreateFileStreamReader(nullptr));
}

TEST(CCA_FileStreamReader, HeaderFlagUnscramblesTheFirst32Bytes) {
  std::string dir = ck_test::MakeTempDir("hdr");
  // The key comes from the file name: its 32 hex digits are the 16 bytes of the key below, in the
  // same order.
  const std::string name = "00112233445566778899aabbccddeeff.ttf";
  std::string plain(40, 'A');
  std::string scrambled = plain;
  const uint8_t key[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                           0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  // The 16-byte key is applied twice, to bytes 0 to 31. Byte 17, for example, uses key[1]: 0x41 ^
  // 0x11 = 0x50. Bytes 32 to 39 stay plain.
  for (int i = 0; i < 32; ++i) scrambled[i] = static_cast<char>(scrambled[i] ^ key[i % 16]);
  WriteFile(dir + "/" + name, scrambled);
  Reader r(CA_CreateFileStreamReaderA((dir + "/" + name).c_str(), true));
  ASSERT_NE(nullptr, r);
  char buf[40];
  ASSERT_TRUE(r->ReadBlock(buf, 40));
  EXPECT_EQ(plain, std::string(buf, 40));
  // This read crosses the boundary: bytes 30 and 31 need the key, 32 and 33 do not. The key must
  // therefore follow the file position, not the start of each read.
  r->SetPosition(30);
  ASSERT_TRUE(r->ReadBlock(buf, 4));
  EXPECT_EQ("AAAA", std::string(buf, 4));
  Reader raw(CA_CreateFileStreamReaderA((dir + "/" + name).c_str(), false));
  ASSERT_TRUE(raw->ReadBlock(buf, 40));
  EXPECT_EQ(scrambled, std::string(buf, 40));
}

TEST(CCA_FileStreamWriter, ReplacesOnlyWhenDone) {
  std::string dir = ck_test::MakeTempDir("w");
  std::string path = dir + "/out.bin";
  WriteFile(path, "old content");
  {
    // The inner scope matters: the writer's destructor commits, so the new content can be checked
    // after the brace.
    Writer w(CA_CreateFileStreamWriterA(path.c_str()));
    ASSERT_NE(nullptr, w);
    EXPECT_TRUE(w->WriteBlock("new", 3));
    EXPECT_EQ(3, w->GetSize());
    EXPECT_EQ("old content", ReadFile(path)) << "the target is untouched while writing";
  }
  EXPECT_EQ("new", ReadFile(path)) << "closing a writer without failures commits";

  {
    Writer w(CA_CreateFileStreamWriterA(path.c_str()));
    w->WriteBlock("partial", 7);
    // Discard drops what was written, makes further writes fail and keeps the destructor from
    // committing.
    w->Discard();
    EXPECT_FALSE(w->WriteBlock("x", 1));
  }
  EXPECT_EQ("new", ReadFile(path));

  {
    Writer w(CA_CreateFileStreamWriter(u"C:\\新建\\x.bin"));
    EXPECT_EQ(nullptr, w) << "missing folder";
  }
  {
    Writer w(CA_CreateFileStreamWriterA((dir + "/中文.bin").c_str()));
    ASSERT_NE(nullptr, w);
    w->WriteBlock("z", 1);
    // An explicit Commit reports its result, which a destructor cannot do.
    EXPECT_TRUE(w->Commit());
  }
  EXPECT_EQ("z", ReadFile(dir + "/中文.bin"));
  // No temporary files are left behind.
  std::string listing;
  // The -a option also lists names that begin with a dot. By now the folder has seen a commit by
  // destructor, a discard and an explicit commit.
  FILE* ls = popen(("ls -a '" + dir + "'").c_str(), "r");
  char line[256];
  while (fgets(line, sizeof line, ls)) listing += line;
  pclose(ls);
  EXPECT_EQ(std::string::npos, listing.find(".tmp")) << listing;
}

TEST(CCA_FileStreamWriter, KeepsTheTargetsMode) {
  std::string dir = ck_test::MakeTempDir("mode");
  std::string path = dir + "/m.bin";
  WriteFile(path, "x");
  // A mode set by hand, so that a replacement file with default permissions would show up in the
  // check below.
  chmod(path.c_str(), 0640);
  {
    Writer w(CA_CreateFileStreamWriterA(path.c_str()));
    w->WriteBlock("y", 1);
  }
  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 0777);
  // Root may write regardless of the mode, so the refusal can be tested for other users alone. The
  // folder stays writable; it is the target's own 0440 that counts.
  if (geteuid() != 0) {
    chmod(path.c_str(), 0440);
    EXPECT_EQ(nullptr, Writer(CA_CreateFileStreamWriterA(path.c_str()))) << "read-only target";
  }
}

}  // namespace
