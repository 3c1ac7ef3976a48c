// Stand-in for the ID card photo decoder wltrs.dll: GetBmp(path, 1) decodes
// the raw photo file at `path` and writes the bitmap "~tmp.bmp" beside it
// (in the current folder for a bare name). README.md has the details.
#include "card_photo.h"
#include "script.h"

#include <w32/path.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr char kScript[] = "WLTRS_SCRIPT";

std::string BitmapBeside(const std::string& input) {
  size_t slash = input.find_last_of('/');
  return slash == std::string::npos ? std::string("~tmp.bmp") : input.substr(0, slash + 1) + "~tmp.bmp";
}

int GetBmp(const char* path, int mode) {
  standin::Script script = standin::Script::Load(kScript);
  if (script.Has("result")) {
    int forced = static_cast<int>(script.Int("result", 0));
    standin::Journal(kScript, "GetBmp %d -> %d", mode, forced);
    return forced;
  }
  if (!path) return -1;
  std::string input = w32::ToHostPath(std::string(path));
  std::ifstream in(input, std::ios::binary);
  std::vector<uint8_t> photo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  photo.resize(card_photo::kBlockSize, 0);
  card_photo::Picture picture;
  if (!in.is_open() || !card_photo::DecodeBlock(photo.data(), &picture)) {
    standin::Journal(kScript, "GetBmp %d -> -1", mode);
    return -1;
  }
  std::vector<uint8_t> file = card_photo::ToBitmapFile(picture);
  std::ofstream out(BitmapBeside(input), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  int result = out ? 1 : -2;
  standin::Journal(kScript, "GetBmp %d -> %d", mode, result);
  return result;
}

}  // namespace

STANDIN_ENTRY("WLTRS_SCRIPT", GetBmp, GetBmp);
