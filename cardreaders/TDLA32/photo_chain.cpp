#include "photo_chain.h"

#include "support.h"

#include <w32/fs.h>
#include <w32/module.h>
#include <w32/path.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The JPEG converter, linked at load time.
extern "C" int BToJ(const char* bmpPath, const char* jpgPath);

namespace tdla32 {

namespace {

constexpr size_t kBitmapSize = 38862;
using UnpackFn = int (*)(const unsigned char*, unsigned char*);

// A folder of the chain's three files, removed with them however the chain
// ends.
class ChainFolder {
 public:
  ChainFolder() {
    char temp[MAX_PATH + 1] = {0};
    DWORD n = GetTempPathA(sizeof(temp), temp);
    std::string base = n ? w32::ToHostPath(std::string(temp, n)) : std::string("/tmp");
    std::string pattern = base + "/tdla32-photo-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (mkdtemp(buf.data())) {  // mode 0700
      dir_ = buf.data();
      bmp = dir_ + "/zp.bmp";
      jpg = dir_ + "/zp.jpg";
      txt = bmp.substr(0, bmp.size() - 3) + "txt";
    }
  }
  ~ChainFolder() {
    if (dir_.empty()) return;
    for (const std::string* f : {&bmp, &jpg, &txt}) unlink(f->c_str());
    rmdir(dir_.c_str());
  }
  ChainFolder(const ChainFolder&) = delete;
  ChainFolder& operator=(const ChainFolder&) = delete;

  bool ok() const { return !dir_.empty(); }
  std::string bmp, jpg, txt;

 private:
  std::string dir_;
};

// Whether the loader finds the converter's entry point (a scripted stand-in
// may leave it out). Asked by name rather than by taking its address, which
// would bind it while the process is still starting.
bool ConverterPresent() {
  void* converter = dlopen("libBMPTOJPG.so", RTLD_NOW | RTLD_NOLOAD);
  if (!converter) return false;
  bool present = dlsym(converter, "BToJ") != nullptr;
  dlclose(converter);
  return present;
}

}  // namespace

std::vector<uint8_t> DecodePhoto(const uint8_t* photoBlock) {
  static const char anchor = 0;
  std::wstring path = w32::ModuleFolderOf(&anchor) + L"UnPack.dll";
  HMODULE decoder = LoadLibraryW(path.c_str());
  if (!decoder) return {};
  std::vector<uint8_t> bitmap;
  if (auto unpack = reinterpret_cast<UnpackFn>(GetProcAddress(decoder, "Unpack"))) {
    bitmap.assign(kBitmapSize, 0);
    unpack(photoBlock, bitmap.data());
  }
  FreeLibrary(decoder);
  return bitmap;
}

void WriteBitmapFile(const std::string& path, const std::vector<uint8_t>& bitmap) {
  std::string windowsPath = path;
  std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
  FILE* f = fopen(w32::ToHostPath(windowsPath).c_str(), "wb");
  if (!f) return;
  fwrite(bitmap.data(), 1, bitmap.size(), f);
  fclose(f);
}

ChainResult RunJpegChain(const std::vector<uint8_t>& bitmap, char* photoText) {
  ChainFolder files;
  if (!files.ok()) return ChainResult::kConversionFailed;
  if (!bitmap.empty()) WriteBitmapFile(files.bmp, bitmap);
  if (!ConverterPresent() || (BToJ(files.bmp.c_str(), files.jpg.c_str()) & 0xFF) == 0)
    return ChainResult::kConversionFailed;
  Base64EncodeFile(files.jpg, files.txt);
  std::vector<char> text(kPhotoTextSize, 0);
  // A text that would not fit with its terminator is not read at all.
  if (ReadWholeFile(files.txt, text.data(), text.size()) < 0) return ChainResult::kNotJpeg;
  if (strncmp(text.data(), "/9j/", 4) != 0) return ChainResult::kNotJpeg;
  if (photoText) memcpy(photoText, text.data(), text.size());
  return ChainResult::kDone;
}

}  // namespace tdla32
