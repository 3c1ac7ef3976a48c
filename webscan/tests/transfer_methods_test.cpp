// The upload and download methods over the picture list, against the
// loopback test server.
#include "transfer_methods.h"

#include "file_helpers.h"
#include "file_transfer.h"
#include "module_state.h"
#include "picture_dialog.h"
#include "picture_records.h"
#include "script_array_fake.h"
#include "workers.h"

#include <ck_sim/http_sim_server.h>
#include <w32/path.h>
#include <w32/unicode.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace velmora {
namespace {

using ck_sim::HttpResponseScript;
using ck_sim::HttpSimServer;

const std::string kId = "0123456789abcdef0123456789ABCDEF";

// Maps a Windows path to its place on the host, so that stat, mkdir and unlink reach the same file
// as the code under test.
std::string Host(const std::wstring& p) { return w32::ToHostPath(p); }
// The stream is a temporary that closes at the end of the statement, so the bytes are on disk when
// this returns.
void Write(const std::wstring& p, const std::string& bytes) {
  std::ofstream(Host(p), std::ios::binary) << bytes;
}
bool Exists(const std::wstring& p) {
  struct stat st;
  return stat(Host(p).c_str(), &st) == 0;
}

// Each test gets its own server, but the picture lists, theApp and the last upload answer are
// process-wide, which is why SetUp puts them back.
class TransferMethods : public ::testing::Test {
 protected:
  void SetUp() override {
    Pictures() = PictureLists{};
    theApp.downloadItems.clear();
    theApp.bSpecialEditFlag = 0;
    theApp.uploadHadFiles = 0;
    // An empty answer drops the file ids a previous test left for ReturnFileInfo to merge.
    TransJson("");
    mkdir(Host(L"C:\\VMTemp").c_str(), 0755);
    mkdir(Host(L"C:\\VMTempDown").c_str(), 0755);
    // The first element is the address the upload goes to, so it has to name this test's server,
    // whose URL is known only at run time.
    theApp.m_uploadParam = {w32::Utf8ToWide(server.Url("/upload")), L"1", L"2", L"3", L"4", L"5"};
  }
  // The test server answers `path` with a body of that content type.
  void Serve(const std::string& path, const std::string& type, const std::string& body) {
    HttpResponseScript answer;
    answer.headers = {{"Content-Type", type}};
    answer.body = body;
    server.SetPathResponse(path, answer);
  }
  // A download item for the server's `path`, bound as T[1] with the id K17.
  void AddDownload(const std::string& path) {
    DownloadItem item;
    item.address = w32::Utf8ToWide(server.Url(path));
    item.type = L"T[1]";
    item.fileId = L"K17";
    theApp.downloadItems.push_back(item);
  }
  void AddRecord(const std::wstring& path, const std::wstring& tag, int state,
                 const std::wstring& fileId = L"") {
    // The file must exist because the upload reads it; the record alone would leave nothing to
    // send.
    Write(path, "data");
    PictureRecord r;
    r.name = path;
    r.path = path;
    r.typeTag = tag;
    r.state = state;
    r.fileId = fileId;
    // The id is the record's index in the list, taken before the push: the first record gets 0.
    r.id = static_cast<int>(Pictures().pictures.size());
    Pictures().pictures.push_back(r);
  }
  // A fresh server per test means Requests() counts only what this test sent.
  HttpSimServer server;
};

// A skipped element leaves no blank behind, so later ones move down: "sys" sits at index 2 in the
// page's array and at index 1 in the parameters. The call still answers 0.
TEST_F(TransferMethods, SetUploadParamSkipsUnreadableElements) {
  auto array = w32::MakeComObject<ScriptArray>();
  array->Put(0, L"http://x/");
  array->Put(2, L"sys");
  EXPECT_EQ(SetUploadParam(array.Get(), 3), 0);
  EXPECT_EQ(theApp.m_uploadParam, (std::vector<std::wstring>{L"http://x/", L"sys"}));
}

// The list mixes two records in states 1 and 4 without a file id and two in states 0 and 6 that
// carry one. UploadPicMulti sends all four, while NewPicturePaths picks just the first kind for
// the threaded upload.
TEST_F(TransferMethods, UnthreadedUploadSendsEveryLocalFileThreadedOnlyNewOnes) {
  AddRecord(L"C:\\VMTemp\\n1.jpg", L"T[1]", 1);
  AddRecord(L"C:\\VMTemp\\k0.jpg", L"T[2]", 0, L"K0");
  AddRecord(L"C:\\VMTemp\\r6.jpg", L"T[3]", 6, L"K6");
  AddRecord(L"C:\\VMTemp\\n4.jpg", L"T[4]", 4);
  server.SetPathResponse("/upload", {.body = "{\"success\":true}"});
  EXPECT_EQ(UploadPicMulti(), 0);
  EXPECT_EQ(NewPicturePaths(), (std::vector<std::wstring>{L"C:\\VMTemp\\n1.jpg", L"C:\\VMTemp\\n4.jpg"}));
  WaitUpload(NewPicturePaths());
  EXPECT_EQ(theApp.uploadHadFiles, 1);
  EXPECT_EQ(CompletionOf(WorkKind::kUpload).result, 0);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Keeps the parts that carry a file name, so the plain form fields of the request do not disturb
  // the comparison.
  auto files = [](const ck_sim::RecordedRequest& r) {
    std::vector<std::string> names;
    for (const auto& p : ck_sim::SplitMultipart(r.Header("Content-Type"), r.body))
      if (p.hasFilename) names.push_back(p.filename);
    return names;
  };
  EXPECT_EQ(files(requests[0]), (std::vector<std::string>{"n1.jpg", "k0.jpg", "r6.jpg", "n4.jpg"}));
  EXPECT_EQ(files(requests[1]), (std::vector<std::string>{"n1.jpg", "n4.jpg"}));
  // Nothing new: no request, result 0.
  WaitUpload({});
  EXPECT_EQ(theApp.uploadHadFiles, 0);
  EXPECT_EQ(server.Requests().size(), 2u);
}

// The name XA1B2.jpg ends in A1B2.jpg, so matching by suffix or substring would give it the id as
// well. It stands first in the list, where a loose search would meet it before the right record.
TEST_F(TransferMethods, FileInfoMergesIdsByExactBaseName) {
  AddRecord(L"C:\\VMTemp\\XA1B2.jpg", L"T[2]", 4);
  AddRecord(L"C:\\VMTemp\\A1B2.jpg", L"T[1]", 1);
  AddRecord(L"C:\\VMTemp\\old.jpeg", L"U[1]", 0, L"S1");
  AddRecord(L"C:\\VMTemp\\gone.tiff", L"U[2]", 2, L"S2");
  // Moves the last record from the shown pictures to the deleted ones, as its state 2 and id S2
  // stay with it.
  Pictures().deleted.push_back(Pictures().pictures.back());
  Pictures().pictures.pop_back();
  TransJson("{\"filename\":\"A1B2.jpg\",\"fileid\":\"" + kId + "\"}");
  auto info = ReturnFileInfo();
  const std::wstring id = w32::Utf8ToWide(kId);
  // Each line is the path, "-", the type tag, then "|~|" and the file id if there is one, then "*"
  // and the state. The id comes from the record (S1) or, for A1B2.jpg, from the server's answer.
  EXPECT_EQ(info, (std::vector<std::wstring>{L"C:\\VMTemp\\XA1B2.jpg-T[2]*4",
                                             L"C:\\VMTemp\\A1B2.jpg-T[1]|~|" + id + L"*1",
                                             L"C:\\VMTemp\\old.jpeg-U[1]|~|S1*0"}));
  // The entries follow the order of the file info: states 4 and 1 give 1, state 0 gives 2.
  EXPECT_EQ(ReturnFileType(), (std::vector<std::wstring>{L"1", L"1", L"2"}));
  // With this flag set, deleted records are listed too, after the shown ones.
  theApp.bSpecialEditFlag = 1;
  info = ReturnFileInfo();
  ASSERT_EQ(info.size(), 4u);
  EXPECT_EQ(info[3], L"C:\\VMTemp\\gone.tiff-U[2]|~|S2*2");
  EXPECT_EQ(ReturnFileType().back(), L"1");
  // Files were sent but no id came back.
  TransJson("");
  theApp.uploadHadFiles = 1;
  // The single marker replaces the whole list, even the line of old.jpeg, whose id S1 was known
  // before the upload.
  EXPECT_EQ(ReturnFileInfo(), (std::vector<std::wstring>{L"SERVER NULL"}));
  EXPECT_EQ(ReturnFileType(), (std::vector<std::wstring>{L"2"}));
}

TEST_F(TransferMethods, ADownloadedPictureIsNamedAfterItsType) {
  Serve("/photo", "image/jpeg", "\xFF\xD8\xFF");
  AddDownload("/photo");
  // SetUp does not empty the folder, so files of an earlier run could decide the two Exists checks
  // below.
  for (const wchar_t* old : {L"C:\\VMTempDown\\1.tif", L"C:\\VMTempDown\\1.jpg"}) unlink(Host(old).c_str());
  WaitDownloadPic();
  EXPECT_EQ(CompletionOf(WorkKind::kDownload).result, 0);
  EXPECT_EQ(theApp.downloadItems[0].m_picName, L"C:\\VMTempDown\\1.jpg");
  EXPECT_TRUE(Exists(L"C:\\VMTempDown\\1.jpg"));
  EXPECT_FALSE(Exists(L"C:\\VMTempDown\\1.tif"));
}

TEST_F(TransferMethods, DownloadStopsAtTheFirstFailureAndShowRenames) {
  Serve("/one", "application/pdf", "%PDF");
  HttpResponseScript missing;
  missing.status = 404;
  missing.reason = "Not Found";
  server.SetPathResponse("/two", missing);
  for (const char* path : {"/one", "/two", "/three"}) AddDownload(path);
  WaitDownloadPic();
  // The 404 for the second item sets the result and ends the loop. The server therefore sees two
  // requests, not three, and the third item keeps an empty name.
  EXPECT_EQ(CompletionOf(WorkKind::kDownload).result, 22);
  EXPECT_EQ(theApp.downloadItems[0].m_picName, L"C:\\VMTempDown\\1.pdf");
  EXPECT_TRUE(theApp.downloadItems[1].m_picName.empty());
  EXPECT_TRUE(theApp.downloadItems[2].m_picName.empty());
  EXPECT_FALSE(Exists(L"C:\\VMTempDown\\2.tif"));
  EXPECT_EQ(server.Requests().size(), 2u);

  CMyVideo dialog;
  ASSERT_TRUE(dialog.Create(nullptr));
  // The first item is already renamed and listed when the second one stops the call, so a failure
  // answer does not mean an unchanged list.
  EXPECT_EQ(ShowDownloadPic(dialog), -25);  // the second item has no file
  ASSERT_EQ(Pictures().pictures.size(), 1u);
  const std::wstring uuid = theApp.downloadItems[0].m_UUIDPicName;
  // After the folder come 36 characters, the length of a hyphenated UUID without braces, and 4 for
  // the extension.
  EXPECT_EQ(uuid.size(), std::wstring(L"C:\\VMTempDown\\").size() + 36 + 4);
  EXPECT_TRUE(Exists(uuid));
  EXPECT_FALSE(Exists(L"C:\\VMTempDown\\1.pdf"));
  EXPECT_EQ(ShowDownloadPic(dialog), -25);  // already renamed

  // A new request keeps the file the list uses and drops the others.
  Write(L"C:\\VMTempDown\\stale.tif", "x");
  ClearUnusedDownloads();
  EXPECT_TRUE(Exists(uuid));
  EXPECT_FALSE(Exists(L"C:\\VMTempDown\\stale.tif"));

  theApp.downloadItems.clear();
  WaitDownloadPic();
  // The 22 of the run above is gone: a run with no items writes its own result.
  EXPECT_EQ(CompletionOf(WorkKind::kDownload).result, 0);
}

}  // namespace
}  // namespace velmora
