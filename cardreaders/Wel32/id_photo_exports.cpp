// The photo exports: the raw photo goes through the outside decoder
// (wltrs, GetBmp(path, 1)) in a private folder of its own for each call, so
// that two callers never share files; every temporary file goes on every
// outcome.
#include "exports.h"
#include "id_record.h"

#include <w32/fs.h>
#include <w32/module.h>
#include <w32/path.h>

#include <openssl/evp.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace wel32;

namespace {

using GetBmpFn = int (*)(const char*, int);
// Largest bitmap the base64 export accepts; a bigger one makes it return -1.
constexpr size_t kBase64BitmapCapacity = 1024 * 1024;

// Owns one temporary folder for the length of a call. An empty dir_ means that it could not be
// created, and then nothing is removed either.
class PhotoFolder {
 public:
  PhotoFolder() {
    char temp[MAX_PATH + 1] = {0};
    DWORD n = GetTempPathA(sizeof temp, temp);
    std::string base = n ? w32::ToHostPath(std::string(temp, n)) : std::string("/tmp");
    std::string pattern = base + "/wel32-photo-XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable, zero-terminated
    // copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (mkdtemp(buf.data())) {
      dir_ = buf.data();
      wlt = dir_ + "/~tmp.wlt";
      bmp = dir_ + "/~tmp.bmp";
    }
  }
  ~PhotoFolder() {
    if (dir_.empty()) return;
    // rmdir removes only empty folders, so both files go first. Unlinking one that was never
    // written merely fails.
    unlink(wlt.c_str());
    unlink(bmp.c_str());
    rmdir(dir_.c_str());
  }
  // A copy would delete the folder while the first object still uses it.
  PhotoFolder(const PhotoFolder&) = delete;
  PhotoFolder& operator=(const PhotoFolder&) = delete;
  bool ok() const { return !dir_.empty(); }
  std::string wlt, bmp;

 private:
  std::string dir_;
};

// The two failures are kept apart because PhotoIntoBuffer returns -1 for kNoInput but 0 for
// kNoBitmap.
enum class Decoded { kBitmap, kNoBitmap, kNoInput };

// Writes the photo, runs the decoder, and reads the bitmap it wrote.
Decoded DecodePhoto(const DecodedIDCard& card, const PhotoFolder& folder, std::vector<uint8_t>* bitmap) {
  if (!folder.ok()) return Decoded::kNoInput;
  {
    // The inner block closes the stream, so the photo is fully on disk before the decoder opens
    // it.
    std::ofstream out(folder.wlt, std::ios::binary | std::ios::trunc);
    if (!out) return Decoded::kNoInput;
    out.write(reinterpret_cast<const char*>(card.photo), card.photoLength);
    if (!out) return Decoded::kNoInput;
  }
  // Its address lies inside this module, which lets the decoder be looked up in the module's own
  // folder.
  static const char anchor = 0;
  std::wstring path = w32::ModuleFolderOf(&anchor) + L"wltrs.dll";
  HMODULE decoder = LoadLibraryW(path.c_str());
  if (!decoder) return Decoded::kNoBitmap;
  // Stays 0 when GetBmp is not exported, which then counts as no bitmap.
  int result = 0;
  if (auto getBmp = reinterpret_cast<GetBmpFn>(GetProcAddress(decoder, "GetBmp"))) result = getBmp(folder.wlt.c_str(), 1);
  FreeLibrary(decoder);
  if (result != 1) return Decoded::kNoBitmap;
  // The decoder is given just the input path; its output is expected beside it under the name in
  // folder.bmp.
  std::ifstream in(folder.bmp, std::ios::binary);
  if (!in) return Decoded::kNoBitmap;
  bitmap->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return Decoded::kBitmap;
}

}  // namespace

// Returns -1 for an unknown handle and 0 otherwise, even when no bitmap was made; in that case the
// target file is not opened.
WEL32_API int DC_i_d_query_photo_file(int idHandle, const char* bitmapPath) {
  DecodedIDCard* card = FindIdCard(idHandle);
  if (!card) return -1;
  PhotoFolder folder;
  std::vector<uint8_t> bitmap;
  if (DecodePhoto(*card, folder, &bitmap) != Decoded::kBitmap || !bitmapPath) return 0;
  std::ofstream out(w32::ToHostPath(std::string(bitmapPath)), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bitmap.data()), static_cast<std::streamsize>(bitmap.size()));
  return 0;
}

namespace {

// The buffer export's work; *delivered tells whether a bitmap came.
int PhotoIntoBuffer(int idHandle, unsigned char* buffer, int* size, bool* delivered) {
  *delivered = false;
  DecodedIDCard* card = FindIdCard(idHandle);
  if (!card || !size) return -1;
  PhotoFolder folder;
  std::vector<uint8_t> bitmap;
  switch (DecodePhoto(*card, folder, &bitmap)) {
    case Decoded::kNoInput: return -1;
    case Decoded::kNoBitmap: return 0;
    case Decoded::kBitmap: break;
  }
  // On entry *size is the capacity, on success the bytes delivered. A bitmap of 500 bytes against
  // a size of 100 gives -1 and leaves *size at 100. The limit also holds for a null buffer, which
  // otherwise just receives the size.
  if (*size < 0 || bitmap.size() > static_cast<size_t>(*size)) return -1;
  if (buffer && !bitmap.empty()) std::memcpy(buffer, bitmap.data(), bitmap.size());
  *size = static_cast<int>(bitmap.size());
  *delivered = true;
  return 0;
}

}  // namespace

// Without a bitmap the result is still 0, with buffer and *size unchanged.
WEL32_API int DC_i_d_query_photo_bmp_buffer(int idHandle, unsigned char* buffer, int* size) {
  bool delivered;
  return PhotoIntoBuffer(idHandle, buffer, size, &delivered);
}

WEL32_API int DC_i_d_query_photo_bmp_base64(int idHandle, char* text) {
  std::vector<unsigned char> bitmap(kBase64BitmapCapacity);
  int size = static_cast<int>(bitmap.size());
  bool delivered;
  int result = PhotoIntoBuffer(idHandle, bitmap.data(), &size, &delivered);
  // A result of 0 is not enough: without a bitmap, size still holds the full capacity, and the
  // zero-filled buffer would be encoded.
  if (result != 0 || !delivered || !text) return result;
  // Every 3 bytes, the last group padded, become 4 characters, plus the terminator: 1000 bytes
  // make 334 groups and need 1337.
  std::vector<unsigned char> encoded(4 * ((static_cast<size_t>(size) + 2) / 3) + 1);
  int n = EVP_EncodeBlock(encoded.data(), bitmap.data(), size);
  // EVP_EncodeBlock does not count the terminator it writes, so one more byte is copied. The
  // caller's text must have room for it.
  std::memcpy(text, encoded.data(), static_cast<size_t>(n) + 1);
  return 0;
}
