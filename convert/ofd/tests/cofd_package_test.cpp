/*
 * Exercises the package layer from outside: small zips and PDF-like byte strings are built in
 * memory or in a temporary folder, opened, changed, saved, and then checked through result codes
 * and a second read. Load and open calls answer with OFD_ERR codes or OFD_OK, while Save and
 * SaveAs answer 1 for success and 0 for failure. Edits made with WriteFile or AddDocBody stay
 * pending in the package until a save puts them on disk. Results of a save are checked with a
 * fresh package, Python's zipfile or unzip, so that the writer is not judged by its own reader
 * alone.
 */
#include "ofd/cofd_package.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/cca_zip_parser.h"
#include "ofd/cofd_document.h"
#include "ofd_package_util.h"

namespace {

using namespace ofdtest;

class Package : public PackageTest {};

// Builds filler of the given size and overlays exactly four signature bytes at the offset, so the
// signature must have at least four characters. When they would not fit, nothing is written:
// Padded(100, 200, ...) is 100 plain 'x' bytes, which serves as the case without a signature.
std::string Padded(size_t size, size_t at, const char* signature) {
  std::string bytes(size, 'x');
  if (at + 4 <= size) std::memcpy(&bytes[at], signature, 4);
  return bytes;
}

// Fixes the limits of content sniffing. A zip signature in 22 bytes is too short to count, but in
// 23 bytes it does. A PDF signature may start as late as offset 1024, and at 1025 it is ignored.
// The signature need not be at the start: a zip is still recognised at offset 300.
TEST_F(Package, SniffsByContent) {
  struct Case { std::string bytes; int type; } cases[] = {
      {Padded(22, 0, "PK\x03\x04"), OFD_INPUT_UNKNOWN},
      {Padded(23, 0, "%PDF"), OFD_INPUT_PDF},
      {Padded(23, 0, "PK\x03\x04"), OFD_INPUT_ZIP},
      {Padded(2000, 500, "%PDF"), OFD_INPUT_PDF},
      {Padded(2000, 1024, "%PDF"), OFD_INPUT_PDF},
      {Padded(2000, 1025, "%PDF"), OFD_INPUT_UNKNOWN},
      {Padded(600, 300, "PK\x03\x04"), OFD_INPUT_ZIP},
      {Padded(100, 200, "%PDF"), OFD_INPUT_UNKNOWN}};
  for (const auto& c : cases) {
    std::unique_ptr<ICA_StreamReader> r(MemoryReader(c.bytes));
    // The reader starts off zero on purpose: sniffing must look from the start of the data
    // wherever the reader stands, and must put the position back, because the caller goes on using
    // the same reader.
    r->SetPosition(7);
    EXPECT_EQ(c.type, OFD_SniffInput(r.get())) << c.bytes.size();
    EXPECT_EQ(7, r->GetPosition());
  }
  // The same boundary seen through LoadFile: a readable file of unknown content gives NOT_OFD,
  // while a path that cannot be opened, including an empty one in either string width, gives
  // UNREADABLE.
  WriteFile(Path("late.pdf"), Padded(2000, 1025, "%PDF"));
  COFD_Package package;
  EXPECT_EQ(OFD_ERR_NOT_OFD, package.LoadFile(WPath("late.pdf").c_str(), nullptr, 0));
  EXPECT_EQ(OFD_ERR_UNREADABLE, package.LoadFile(WPath("none.ofd").c_str(), nullptr, 0));
  EXPECT_EQ(OFD_ERR_UNREADABLE, package.LoadFile(u"", nullptr, 0));
  EXPECT_EQ(OFD_ERR_UNREADABLE, package.LoadFile("", nullptr, 0));
}

// Separates the ways an open can end. Envelope.xml together with _Content.dat is refused as
// enveloped, yet Envelope.xml by itself opens normally. A zip whose OFD.xml is absent or does not
// parse is NOT_OFD, and bytes that are no zip give UNREADABLE.
TEST_F(Package, OpenResults) {
  const std::string ofd = OfdXml(DocBody("Doc_0/Document.xml"));
  struct Case { const char* what; std::string bytes; int result; } cases[] = {
      {"envelope", MakeZip({{"OFD.xml", ofd}, {"Envelope.xml", "<a/>"}, {"_Content.dat", "x"}}), OFD_ERR_ENVELOPED},
      {"envelope only", MakeZip({{"OFD.xml", ofd}, {"Envelope.xml", "<a/>"}}), OFD_OK},
      {"no OFD.xml", MakeZip({{"Doc_0/Document.xml", "<a/>"}}), OFD_ERR_NOT_OFD},
      {"bad OFD.xml", MakeZip({{"OFD.xml", "<unclosed"}}), OFD_ERR_NOT_OFD},
      {"not a zip", std::string(100, 'z'), OFD_ERR_UNREADABLE}};
  for (const auto& c : cases) {
    COFD_Package package;
    EXPECT_EQ(c.result, package.Open(MemoryReader(c.bytes), 1)) << c.what;
    // After NOT_OFD the package must hold neither a root nor a zip, even though the zip itself was
    // readable, so callers cannot go on with a half-opened package.
    if (c.result == OFD_ERR_NOT_OFD) {
      EXPECT_EQ(nullptr, package.GetRoot()) << c.what;
      EXPECT_EQ(nullptr, package.GetZip()) << c.what;
    }
  }
}

// One package object is reused across three opens, so each Open has to drop what the previous one
// left. The last check shows this: the DocBody count falls from 1 to 0 when the new input is
// unreadable, instead of still reporting the earlier file.
TEST_F(Package, OpensAgainAfterARefusal) {
  const std::string ofd = OfdXml(DocBody("Doc_0/Document.xml"));
  COFD_Package package;
  EXPECT_EQ(OFD_ERR_ENVELOPED,
            package.Open(MemoryReader(MakeZip({{"OFD.xml", ofd}, {"Envelope.xml", "<a/>"}, {"_Content.dat", "x"}})), 1));
  EXPECT_EQ(OFD_OK, package.Open(MemoryReader(MakeZip({{"OFD.xml", ofd}})), 1));
  EXPECT_EQ(1, package.GetDocBodyCount());
  EXPECT_EQ(OFD_ERR_UNREADABLE, package.Open(MemoryReader("not a zip at all, not even close"), 1));
  EXPECT_EQ(0, package.GetDocBodyCount());
}

// A package with EncryptList.xml opens but may not overwrite its own file. SaveAs to another path
// is allowed, and the copy must still carry the EncryptList.xml entry.
TEST_F(Package, EncryptListBlocksSaveButNotSaveAs) {
  Put("enc.ofd", {{"OFD.xml", OfdXml(DocBody("Doc_0/Document.xml"))}, {"EncryptList.xml", "<x/>"}});
  COFD_Package package;
  ASSERT_EQ(OFD_OK, package.LoadFile(WPath("enc.ofd").c_str(), nullptr, 0));
  EXPECT_TRUE(package.IsUnsaveable());
  EXPECT_EQ(0, package.Save());
  EXPECT_EQ(1, package.SaveAs(WPath("copy.ofd").c_str()));
  COFD_Package copy;
  EXPECT_EQ(OFD_OK, copy.LoadFile(WPath("copy.ofd").c_str(), nullptr, 0));
  EXPECT_EQ(1, copy.FileExists("EncryptList.xml"));
}

TEST_F(Package, WindowsAndPosixPaths) {
  Put("win.ofd", {{"OFD.xml", OfdXml(DocBody("Doc_0/Document.xml"))}});
  // Turns the POSIX path into a drive-letter form, so /tmp/a/win.ofd becomes Z:\tmp\a\win.ofd.
  // Both LoadFile and SaveAs must map it back to the real location.
  std::string windows = "Z:" + Path("win.ofd");
  std::replace(windows.begin(), windows.end(), '/', '\\');
  COFD_Package package;
  ASSERT_EQ(OFD_OK, package.LoadFile(U16(windows).c_str(), nullptr, 0));
  std::string copy = "Z:" + Path("win copy.ofd");
  std::replace(copy.begin(), copy.end(), '/', '\\');
  EXPECT_EQ(1, package.SaveAs(U16(copy).c_str()));
  COFD_Package again;
  // Reading through the plain POSIX path proves that SaveAs wrote to the mapped folder and did not
  // create a file with backslashes in its name. The space in the name must survive as well.
  EXPECT_EQ(OFD_OK, again.LoadFile(Path("win copy.ofd").c_str(), nullptr, 0));
  EXPECT_EQ(1, again.GetDocBodyCount());
}

// Checks how folder numbers are chosen for new documents and how DocRoot paths are resolved. The
// number does not follow the position in the list: inserting at index 0 after Doc_0 and Doc_1
// gives Doc_2, and the older bodies keep their paths while their indexes shift by one.
TEST_F(Package, NewDocumentPaths) {
  COFD_Package created;
  created.Create();
  EXPECT_EQ("OFD", Str(created.GetRoot()->GetAttribute("DocType")));
  EXPECT_EQ(u"1.0", std::u16string(created.GetVersion().GetCStr()));
  ASSERT_NE(nullptr, created.AddDocBody());
  ASSERT_NE(nullptr, created.AddDocBody());
  EXPECT_EQ("Doc_0/Document.xml", Str(created.GetDocBody(0)->GetChild("DocRoot")->GetText()));
  EXPECT_EQ("Doc_1/Document.xml", Str(created.GetDocBody(1)->GetChild("DocRoot")->GetText()));
  EXPECT_EQ(1, created.FileExists("Doc_1/Document.xml"));
  EXPECT_EQ(1, created.GetDocBodyIndex(created.GetDocBody(1)));
  // A node that is not a DocBody gives -1, so callers can tell it from index 0.
  EXPECT_EQ(-1, created.GetDocBodyIndex(created.GetRoot()));
  // A DocBody inserted in front comes first.
  ICA_XMLNode* front = created.InsertDocBody(0);
  EXPECT_EQ(0, created.GetDocBodyIndex(front));
  EXPECT_EQ("Doc_2/Document.xml", Str(created.GetDocRootPath(front)));
  EXPECT_EQ("Doc_0/Document.xml", Str(created.GetDocRootPath(created.GetDocBody(1))));

  COFD_Package taken;
  // The one existing body already uses Doc_1, written with a leading slash. The new body must get
  // Doc_2 and not collide with Doc_1, which means the slash form has to be recognised as taken.
  // GetDocRootPath then returns the path without the slash.
  ASSERT_EQ(OFD_OK, taken.Open(MemoryReader(MakeZip({{"OFD.xml", OfdXml(DocBody("/Doc_1/Document.xml"))}})), 1));
  taken.AddDocBody();
  EXPECT_EQ("Doc_2/Document.xml", Str(taken.GetDocRootPath(taken.GetDocBody(1))));
  EXPECT_EQ("Doc_1/Document.xml", Str(taken.GetDocRootPath(taken.GetDocBody(0))));

  // The new Document.xml: A4 page area and an empty page list.
  std::unique_ptr<ICA_XMLDoc> doc(taken.LoadXml("Doc_2/Document.xml"));
  ASSERT_NE(nullptr, doc);
  ICA_XMLNode* area = doc->GetRoot()->GetChild("CommonData")->GetChild("PageArea");
  EXPECT_EQ("0 0 210 297", Str(area->GetChild("PhysicalBox")->GetText()));
  EXPECT_NE(nullptr, doc->GetRoot()->GetChild("Pages"));
  CCA_String href, prefix;
  EXPECT_TRUE(doc->GetRoot()->GetChild("Pages")->GetNamespace(href, prefix));
  EXPECT_EQ(kNs, Str(href));
  EXPECT_EQ("ofd", Str(prefix));
}

// Walks one created package through write, lookup, list and remove without saving, so it covers
// entries that are still pending. Removing an empty path at the end must do no harm.
TEST_F(Package, FileOperations) {
  COFD_Package package;
  package.Create();
  package.AddDocBody();
  const std::string text = "<a/>";
  std::unique_ptr<ICA_StreamReader> r(MemoryReader(text));
  // WriteFile returns the normalised path under which the entry is stored, here without the
  // leading slash. An empty result means the path was refused.
  EXPECT_EQ("Doc_0/a.xml", Str(package.WriteFile("/Doc_0/a.xml", r.get())));
  EXPECT_EQ("", Str(package.WriteFile("", r.get())));
  EXPECT_TRUE(package.IsModified());
  // The first four spellings, with a dot, slash, or space and backslash in front, or with no
  // prefix, must reach the same entry. "./" has nothing left after its prefix is removed, so it is
  // not found, just like the empty path.
  struct Lookup { const char* path; bool found; } lookups[] = {
      {"./Doc_0/a.xml", true}, {"/Doc_0/a.xml", true}, {" \\Doc_0/a.xml", true}, {"Doc_0/a.xml", true},
      {"Doc_0/b.xml", false},  {"./", false},          {"", false}};
  for (const auto& l : lookups) {
    EXPECT_EQ(l.found ? text : "<missing>", FileText(package, l.path)) << l.path;
    EXPECT_EQ(l.found ? 1 : 0, package.FileExists(l.path)) << l.path;
  }
  std::unique_ptr<ICA_XMLDoc> parsed(package.LoadXml("./Doc_0/a.xml"));
  ASSERT_NE(nullptr, parsed);
  EXPECT_EQ("a", Str(parsed->GetRoot()->GetName()));

  CCA_ArrayTemplate<CCA_String> files;
  package.ListFiles("doc_0/", files);
  std::vector<std::string> names;
  for (int i = 0; i < files.GetSize(); ++i) names.push_back(Str(files[i]));
  // Sorted before comparing, so the test does not depend on the order in which ListFiles reports
  // entries. The lower-case prefix passed to it still matches Doc_0.
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"Doc_0/Document.xml", "Doc_0/a.xml"}), names);
  CCA_ArrayTemplate<CCA_String> all;
  package.ListFiles("", all);
  // An empty prefix lists the whole package except OFD.xml, leaving the document and a.xml.
  for (int i = 0; i < all.GetSize(); ++i) EXPECT_NE("OFD.xml", Str(all[i]));
  EXPECT_EQ(2, all.GetSize());
  // The folder may be named with or without its closing slash. Unlike ListFiles, an empty folder
  // name matches nothing here, although the package has files.
  EXPECT_EQ(1, package.HasFilesUnder("Doc_0"));
  EXPECT_EQ(0, package.HasFilesUnder("Doc_9/"));
  EXPECT_EQ(0, package.HasFilesUnder(""));

  package.RemoveFile("Doc_0/a.xml");
  EXPECT_EQ(0, package.FileExists("Doc_0/a.xml"));
  package.RemoveFile("");
}

// Saving OFD.xml removes DocInfo children without content, such as Title, Keywords and Creator.
// DocID and CustomDatas are kept even when empty, and Author stays because it has text.
TEST_F(Package, EmptyDocInfoChildrenDropped) {
  const std::string info =
      "<ofd:DocInfo><ofd:DocID></ofd:DocID><ofd:Title></ofd:Title><ofd:Author>A</ofd:Author>"
      "<ofd:Keywords></ofd:Keywords><ofd:Creator/><ofd:CustomDatas/></ofd:DocInfo>";
  COFD_Package package;
  ASSERT_EQ(OFD_OK, package.Open(MemoryReader(MakeZip({{"OFD.xml", OfdXml(DocBody("Doc_0/Document.xml", info))}})), 1));
  package.GetOfdXml()->SetModified(true);
  package.SaveOfdXml();
  EXPECT_FALSE(package.GetOfdXml()->IsModified());
  // This is a separate parse owned by the test, so the check covers what was stored in the package
  // and not the tree still held by GetOfdXml.
  std::unique_ptr<ICA_XMLDoc> saved(package.LoadXml("OFD.xml"));
  ICA_XMLNode* docInfo = saved->GetRoot()->GetChild("DocBody")->GetChild("DocInfo");
  std::vector<std::string> children;
  for (int i = 0; i < docInfo->GetChildCount(); ++i) children.push_back(Str(docInfo->GetChild(i)->GetName()));
  EXPECT_EQ((std::vector<std::string>{"DocID", "Author", "CustomDatas"}), children);
}

// A reader standing in for the PDF converter: records what it was given.
struct FakeReader : IOFD_DocReader {
  // Static because the package creates the reader through the factory and the test has no instance
  // to ask. It gathers text across readers, so each block clears it before loading.
  static std::string calls;
  // The unusual code -3 must come back unchanged from the package's own LoadFile, which shows that
  // a reader's failure is passed on.
  int LoadFile(COFD_Package*, const char16_t* path, const char*) override {
    calls += "file:" + Str(CA_WideToUTF8(path));
    return -3;
  }
  // Records the size before deleting the stream. It deletes whatever take says, so it must be
  // given a stream it may own; the test below expects take to be 1.
  int LoadStream(COFD_Package*, ICA_StreamReader* stream, int take, const char*) override {
    calls += "stream:" + std::to_string(stream->GetSize()) + ":" + std::to_string(take);
    delete stream;
    return 0;
  }
  void BuildDocument(COFD_Document*) override { calls += ":build"; }
  void ConvertPage(COFD_Page*, int) override {}
};
std::string FakeReader::calls;
IOFD_DocReader* MakeFakeReader() { return new FakeReader(); }

// Covers three routes for the same PDF: without a factory it is refused and no reader exists; with
// one, a last argument of 0 passes the path on, and 1 passes an opened stream of 300 bytes. A
// package that went to the reader cannot be saved, even when the reader failed.
TEST_F(Package, PdfGoesToTheRegisteredReader) {
  WriteFile(Path("in.pdf"), Padded(300, 0, "%PDF"));
  {
    COFD_Package package;
    EXPECT_EQ(OFD_ERR_NOT_OFD, package.LoadFile(Path("in.pdf").c_str(), nullptr, 0));
    EXPECT_EQ(nullptr, package.GetPdfReader());
  }
  OFD_SetPdfReaderFactory(&MakeFakeReader);
  {
    FakeReader::calls.clear();
    COFD_Package package;
    EXPECT_EQ(-3, package.LoadFile(WPath("in.pdf").c_str(), nullptr, 0));
    EXPECT_EQ("file:" + Path("in.pdf"), FakeReader::calls);
    EXPECT_TRUE(package.IsUnsaveable());
    EXPECT_NE(nullptr, package.GetPdfReader());
  }
  {
    FakeReader::calls.clear();
    COFD_Package package;
    EXPECT_EQ(0, package.LoadFile(WPath("in.pdf").c_str(), nullptr, 1));
    EXPECT_EQ("stream:300:1", FakeReader::calls);
    EXPECT_EQ(0, package.Save());
  }
  // The factory is global, so it is reset here to keep later tests from getting the fake reader.
  OFD_SetPdfReaderFactory(nullptr);
}

// Raw (compressed) bytes of an entry of a zip file.
std::string RawEntry(const std::string& zipPath, const char* name) {
  // Declared before the parser so that it is destroyed after it, since the parser reads from this
  // source. Failures return bracketed texts, which show up readably in a failed comparison.
  std::unique_ptr<ICA_StreamReader> source(CA_CreateFileStreamReaderA(zipPath.c_str()));
  if (!source) return "<no file>";
  CCA_ZipParser parser;
  if (parser.Parse(source.get()) != 0) return "<not a zip>";
  ICA_ZipEntry* entry = parser.GetZip()->GetEntry(name);
  if (!entry) return "<no entry>";
  ICA_StreamReader* data = entry->GetDataStream();
  std::string out(static_cast<size_t>(data->GetSize()), '\0');
  data->SetPosition(0);
  if (!out.empty()) data->ReadBlock(&out[0], data->GetSize());
  return out;
}

// The archive comes from another zip writer, at compression level 1 and with a folder entry, so
// the package must cope with input it did not make. Save replaces the file that the package is
// reading from and has to continue on the new one, which the second write and save check.
TEST_F(Package, PythonPackageTakesAFileAndSaves) {
  ASSERT_TRUE(Python(dir_,
      "import zipfile, random\n"
      "random.seed(5)\n"
      "big = bytes(random.getrandbits(8) % 7 + 65 for _ in range(200000))\n"
      "with zipfile.ZipFile('py.ofd', 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:\n"
      "  z.writestr('OFD.xml', '<ofd:OFD xmlns:ofd=\"http://www.ofdspec.org/2016\" DocType=\"OFD\">"
      "<ofd:DocBody><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody></ofd:OFD>')\n"
      "  z.writestr('Doc_0/big.bin', big)\n"
      "  z.writestr(zipfile.ZipInfo('Doc_0/Res/'), '')\n"));
  // Taken before the save as the reference. Deflating the 200000 bytes again with other settings
  // would be likely to give different compressed bytes.
  const std::string before = RawEntry(Path("py.ofd"), "Doc_0/big.bin");
  COFD_Package package;
  ASSERT_EQ(OFD_OK, package.LoadFile(Path("py.ofd").c_str(), nullptr, 0));
  std::unique_ptr<ICA_StreamReader> r(MemoryReader("new file"));
  package.WriteFile("Doc_0/new.txt", r.get());
  ASSERT_EQ(1, package.Save());
  EXPECT_FALSE(package.IsModified());
  // The unchanged entry is copied as it was stored, not deflated again.
  EXPECT_EQ(before, RawEntry(Path("py.ofd"), "Doc_0/big.bin"));
  // The package stays usable on the new file.
  EXPECT_EQ("new file", FileText(package, "Doc_0/new.txt"));
  EXPECT_EQ(200000u, FileText(package, "Doc_0/big.bin").size());
  EXPECT_EQ(0, std::system(("unzip -tq '" + Path("py.ofd") + "' >/dev/null 2>&1").c_str()));
  EXPECT_TRUE(Python(dir_,
      "import zipfile\n"
      "z = zipfile.ZipFile('py.ofd')\n"
      "assert z.testzip() is None\n"
      "assert z.read('Doc_0/new.txt') == b'new file'\n"
      "assert len(z.read('Doc_0/big.bin')) == 200000\n"));
  // Saving again works on the reopened source.
  std::unique_ptr<ICA_StreamReader> r2(MemoryReader("second"));
  package.WriteFile("Doc_0/second.txt", r2.get());
  EXPECT_EQ(1, package.Save());
  EXPECT_EQ(0, std::system(("unzip -tq '" + Path("py.ofd") + "' >/dev/null 2>&1").c_str()));
}

// A save that fails must leave both the file on disk and the pending edits as they were, so that
// the caller can retry. Two kinds of failure are forced in turn, and then the same package object
// saves successfully.
TEST_F(Package, FailedSaveKeepsFileAndPackage) {
  Put("p.ofd", {{"OFD.xml", OfdXml(DocBody("Doc_0/Document.xml"))}, {"Doc_0/Document.xml", DocumentXml("")}});
  const std::string original = ReadFile(Path("p.ofd"));
  COFD_Package package;
  ASSERT_EQ(OFD_OK, package.LoadFile(WPath("p.ofd").c_str(), nullptr, 0));
  std::string noise;
  // Produces roughly 190 KB of digits with little short-range repetition, so even the compressed
  // image stays well above the 4096-byte limit set below.
  for (int i = 0; i < 50000; ++i) noise += std::to_string(i * 7919 % 10007);
  std::unique_ptr<ICA_StreamReader> r(MemoryReader(noise));
  package.WriteFile("Doc_0/noise.txt", r.get());

  // A file-size limit below the new image: the write fails.
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  // Exceeding the file-size limit raises SIGXFSZ, which ends the process by default. With the
  // signal ignored, the write returns an error that Save can report.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Lowers just the soft limit, because an unprivileged process could not raise a lowered hard
  // limit again. The limit covers the whole process, so it is restored right after Save, before
  // anything else writes.
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  const int result = package.Save();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(0, result);
  EXPECT_EQ(original, ReadFile(Path("p.ofd")));
  EXPECT_TRUE(package.IsModified());
  EXPECT_EQ(noise, FileText(package, "Doc_0/noise.txt"));
  EXPECT_NE("<missing>", FileText(package, "Doc_0/Document.xml"));

  // A folder that cannot take the new file (not for root, who may write
  // anywhere).
  if (geteuid() != 0) {
    // Without write permission on the folder no new file can be created there, although p.ofd
    // itself stays writable. The mode is put back at once so that later saves and the cleanup
    // work.
    chmod(dir_.c_str(), 0555);
    EXPECT_EQ(0, package.Save());
    chmod(dir_.c_str(), 0755);
    EXPECT_EQ(original, ReadFile(Path("p.ofd")));
  }

  // Once writing is possible again the same package saves.
  EXPECT_EQ(1, package.Save());
  COFD_Package reread;
  ASSERT_EQ(OFD_OK, reread.LoadFile(WPath("p.ofd").c_str(), nullptr, 0));
  EXPECT_EQ(noise, FileText(reread, "Doc_0/noise.txt"));
}

// A created package has no file of its own, so Save has no target and returns 0. SaveAs refuses an
// empty path and does not create missing folders; these failures must not spoil the later
// successful call.
TEST_F(Package, CreatedPackageSavesOnlyWithSaveAs) {
  COFD_Package package;
  package.Create();
  package.AddDocBody();
  EXPECT_EQ(0, package.Save());
  EXPECT_EQ(0, package.SaveAs(u""));
  EXPECT_EQ(0, package.SaveAs(WPath("missing/dir/x.ofd").c_str()));
  ASSERT_EQ(1, package.SaveAs(WPath("new.ofd").c_str()));
  EXPECT_FALSE(package.IsModified());
  EXPECT_EQ(0, std::system(("unzip -tq '" + Path("new.ofd") + "' >/dev/null 2>&1").c_str()));
  EXPECT_TRUE(Python(dir_,
      "import zipfile\n"
      "z = zipfile.ZipFile('new.ofd')\n"
      "assert sorted(z.namelist()) == ['Doc_0/Document.xml', 'OFD.xml'], z.namelist()\n"
      "assert b'ofdspec.org' in z.read('OFD.xml')\n"));
  // Unpacks the result and has xmllint parse both parts, so that a namespace or syntax error in
  // the generated XML is caught by an independent parser.
  EXPECT_EQ(0, std::system(("cd '" + dir_ + "' && unzip -qo new.ofd -d x && xmllint --noout x/OFD.xml x/Doc_0/Document.xml").c_str()));
}

}  // namespace
