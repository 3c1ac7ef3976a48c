// The one-call ID card read against the IDCardReader stand-in: photo path
// rules, the photo's format, the thirteen fields.
#include "api/cards/id_card_reader_lib.h"
#include "api/frame/error_codes.h"
#include "api/outside/tests/standin_script.h"

#include <ck_test/path_exists.h>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <sys/stat.h>

#include <fstream>

namespace {

using mvcam::IdCardReaderLib;
using mvcam_test::CountLines;
using mvcam_test::StandInFolder;
using mvcam_test::StandInScript;
namespace err = mvcam::err;

// A file that is missing gives -1, which no expected size can match.
long SizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// Returns at most n bytes. The string is cut to what was really read, so a missing file gives an
// empty string and a short one is not padded with zeros.
std::string Head(const std::string& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(n, '\0');
  in.read(&bytes[0], static_cast<std::streamsize>(n));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// Thirteen buffers, each filled with a marker past its field's width.
struct Fields {
  // The marker check reads buffers[k][field.width], so every field width has to stay below 40.
  wchar_t buffers[mvcam::kIdCardFieldCount][40];
  wchar_t* pointers[mvcam::kIdCardFieldCount];
  // The pointers lead into this object's own buffers. A copied Fields would still point at the
  // buffers of the first one.
  Fields() {
    for (int k = 0; k < mvcam::kIdCardFieldCount; ++k) {
      // No terminator is placed here, so reading a buffer as a string relies on the call having
      // written one.
      for (wchar_t& c : buffers[k]) c = L'#';
      pointers[k] = buffers[k];
    }
  }
};

std::wstring Wide(const std::string& s) { return w32::Utf8ToWide(s); }

TEST(IdCardBridge, BitmapPathRule) {
  // Only a path ending in exactly ".bmp", dot included, is kept. Any other gets ".bmp" added, so
  // "bmp" becomes "bmp.bmp".
  EXPECT_EQ(mvcam::IdCardBitmapPath(L"C:\\p\\a.bmp"), L"C:\\p\\a.bmp");
  EXPECT_EQ(mvcam::IdCardBitmapPath(L"C:\\p\\a.jpg"), L"C:\\p\\a.jpg.bmp");
  EXPECT_EQ(mvcam::IdCardBitmapPath(L"C:\\p\\a.BMP"), L"C:\\p\\a.BMP.bmp") << "compared case-sensitively";
  EXPECT_EQ(mvcam::IdCardBitmapPath(L"bmp"), L"bmp.bmp");
}

TEST(IdCardBridge, PhotoInTheAskedFormat) {
  StandInScript script("IDCARDREADER_SCRIPT", "name = 王五");
  std::string dir = script.dir();
  // The four blocks share this pointer. The first read binds the library and the later ones must
  // reuse it, which the journal check at the end counts.
  std::unique_ptr<IdCardReaderLib> lib;

  {
    SCOPED_TRACE(".jpg: a JPEG at the path, no bitmap left");
    Fields f;
    std::string path = dir + "/out/photo.jpg";
    ASSERT_EQ(mvcam::ReadIdCard(lib, StandInFolder(), f.pointers, Wide(path).c_str()), err::kOk);
    EXPECT_EQ(Head(path, 3), std::string("\xFF\xD8\xFF"));
    EXPECT_FALSE(ck_test::PathExists(path + ".bmp"));
    cv::Mat photo = cv::imread(path);
    EXPECT_EQ(photo.cols, 102);
    EXPECT_EQ(photo.rows, 126);
    EXPECT_STREQ(f.buffers[0], L"王五");
  }
  {
    SCOPED_TRACE(".bmp: the bitmap as the reader wrote it");
    Fields f;
    std::string path = dir + "/photo.bmp";
    ASSERT_EQ(mvcam::ReadIdCard(lib, StandInFolder(), f.pointers, Wide(path).c_str()), err::kOk);
    // 102 pixels of 3 bytes make 306, padded to 308 per row. 308 * 126 rows = 38808, plus 54 bytes
    // of headers = 38862.
    EXPECT_EQ(SizeOf(path), 38862);
    EXPECT_FALSE(ck_test::PathExists(path + ".bmp"));
  }
  {
    SCOPED_TRACE(".BMP: written beside with .bmp, converted to the path, then removed");
    Fields f;
    std::string path = dir + "/photo.BMP";
    ASSERT_EQ(mvcam::ReadIdCard(lib, StandInFolder(), f.pointers, Wide(path).c_str()), err::kOk);
    // The name differs from ".bmp" only in case, yet the content must still be a bitmap, known by
    // its "BM" signature.
    EXPECT_EQ(Head(path, 2), "BM");
    EXPECT_FALSE(ck_test::PathExists(path + ".bmp"));
  }
  {
    SCOPED_TRACE(".png");
    Fields f;
    std::string path = dir + "/photo.png";
    ASSERT_EQ(mvcam::ReadIdCard(lib, StandInFolder(), f.pointers, Wide(path).c_str()), err::kOk);
    EXPECT_EQ(Head(path, 4), "\x89PNG");
  }
  std::vector<std::string> journal = script.Journal();
  EXPECT_EQ(CountLines(journal, "load"), 1) << "bound once";
}

TEST(IdCardBridge, FieldsAreCutAtTheirPlaces) {
  // 189 units without a terminator: every field is full and cut by width.
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string raw;
  // The pattern repeats only after 62 characters, so a field cut one place too early or too late
  // shows different text. One ASCII byte is one unit, which lets raw be indexed by the units of
  // field.start.
  for (int i = 0; i < mvcam::kIdCardRecordUnits; ++i) raw += alphabet[i % alphabet.size()];
  StandInScript script("IDCARDREADER_SCRIPT", "record = " + raw);
  std::unique_ptr<IdCardReaderLib> lib;
  Fields f;
  std::string path = script.dir() + "/p.bmp";
  ASSERT_EQ(mvcam::ReadIdCard(lib, StandInFolder(), f.pointers, Wide(path).c_str()), err::kOk);
  for (int k = 0; k < mvcam::kIdCardFieldCount; ++k) {
    auto field = mvcam::kIdCardFields[k];
    SCOPED_TRACE(k + 1);
    // The width includes the terminator: a field of width 16 holds 15 characters and a closing
    // zero at index 15, and index 16 must still be the marker.
    EXPECT_EQ(std::wstring(f.buffers[k]), Wide(raw.substr(field.start, field.width - 1)));
    EXPECT_EQ(f.buffers[k][field.width], L'#') << "nothing past the field's width";
  }
}

TEST(IdCardBridge, WideFieldsComeOverAsWideCharacters) {
  StandInScript script("IDCARDREADER_SCRIPT",
                       "name = 𠀀王\nsex = 男\naddress = 北京市东城区景山前街4号\nid = 11010119900101123X\n"
                       "authority = 一二三四五六七八九十一二三四五六七八\n");  // longer than its 15 units
  std::unique_ptr<IdCardReaderLib> lib;
  Fields f;
  ASSERT_EQ(mvcam::ReadIdCard(lib, StandInFolder(), f.pointers, Wide(script.dir() + "/p.bmp").c_str()), err::kOk);
  EXPECT_STREQ(f.buffers[0], L"𠀀王") << "a surrogate pair is one character";
  EXPECT_STREQ(f.buffers[1], L"男");
  EXPECT_STREQ(f.buffers[4], L"北京市东城区景山前街4号");
  EXPECT_STREQ(f.buffers[5], L"11010119900101123X");
  // 18 characters were scripted and the first 15 are kept.
  EXPECT_STREQ(f.buffers[6], L"一二三四五六七八九十一二三四五");
  // Index 2 was not scripted. The marker is gone, so a successful read writes a terminator even
  // for a field without content.
  EXPECT_STREQ(f.buffers[2], L"") << "absent fields are empty";
}

TEST(IdCardBridge, Failures) {
  std::string dir = ck_test::MakeTempDir("idfail");
  // An ordinary file under this name makes it impossible to create the folder "file/sub" below it.
  std::ofstream(dir + "/file") << "x";
  struct Case {
    const char* name;
    const char* script;
    std::wstring folder;
    std::string photo;
    int code;
  } cases[] = {
      {"library missing", "", L"/nonexistent/", dir + "/a.jpg", err::kIdCardLibrary},
      {"entry point missing", "missing = GetPersonMsgW", StandInFolder(), dir + "/b.jpg", err::kIdCardRead},
      {"reader fails", "result = 3", StandInFolder(), dir + "/c.jpg", err::kIdCardRead},
      {"folder cannot be made", "", StandInFolder(), dir + "/file/sub/d.jpg", err::kFolderNotMade},
      {"no photo to convert", "photo = none", StandInFolder(), dir + "/e.jpg", err::kWriteFailed},
      {"no writer for the extension", "", StandInFolder(), dir + "/f.xyz", err::kWriteFailed},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    StandInScript script("IDCARDREADER_SCRIPT", c.script);
    // A fresh pointer for each case, so a library bound by one case cannot hide the load failure
    // of another.
    std::unique_ptr<IdCardReaderLib> lib;
    Fields f;
    EXPECT_EQ(mvcam::ReadIdCard(lib, c.folder, f.pointers, Wide(c.photo).c_str()), c.code);
    EXPECT_EQ(f.buffers[0][0], L'#') << "no field written on failure";
    // Only a failed load leaves lib null. With a missing entry point the library stays bound and
    // the read reports the error.
    EXPECT_EQ(lib != nullptr, c.code != err::kIdCardLibrary);
  }
  // The reader's bitmap is written beside the asked path before conversion, so with no writer for
  // ".xyz" it is the only copy of the photo.
  EXPECT_TRUE(ck_test::PathExists(dir + "/f.xyz.bmp")) << "the photo stays when it cannot be converted";
}

}  // namespace
