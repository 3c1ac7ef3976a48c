// libPicConversion.so: saveImage(src, dst) loads the picture at src and
// saves it again at dst in the format that dst's extension names, with
// FreeImage. Paths are Windows or host paths (UTF-8). Every call, load
// and unload is journalled (PICCONVERSION_SCRIPT, key "journal");
// "missing = saveImage" hides the entry point.
#include <script.h>

#include <w32/path.h>

#include <FreeImage.h>

#include <memory>
#include <string>

namespace {

constexpr const char* kScriptVar = "PICCONVERSION_SCRIPT";

struct BitmapDeleter {
  void operator()(FIBITMAP* b) const { FreeImage_Unload(b); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

bool Resave(const std::string& src, const std::string& dst) {
  FREE_IMAGE_FORMAT in = FreeImage_GetFileType(src.c_str(), 0);
  if (in == FIF_UNKNOWN) in = FreeImage_GetFIFFromFilename(src.c_str());
  FREE_IMAGE_FORMAT out = FreeImage_GetFIFFromFilename(dst.c_str());
  if (in == FIF_UNKNOWN || out == FIF_UNKNOWN) return false;
  Bitmap bmp(FreeImage_Load(in, src.c_str(), 0));
  if (!bmp) return false;
  if (out == FIF_JPEG && FreeImage_GetBPP(bmp.get()) != 24 && FreeImage_GetBPP(bmp.get()) != 8)
    bmp.reset(FreeImage_ConvertTo24Bits(bmp.get()));
  if (!bmp) return false;
  // Written beside the target first, so a source that is also the
  // destination is never lost half-way.
  std::string temp = dst + ".saving";
  if (!FreeImage_Save(out, bmp.get(), temp.c_str(), out == FIF_JPEG ? JPEG_QUALITYGOOD : 0)) {
    std::remove(temp.c_str());
    return false;
  }
  return std::rename(temp.c_str(), dst.c_str()) == 0;
}

void SaveImage(const char* src, const char* dst) {
  if (!src || !dst) {
    standin::Journal(kScriptVar, "saveImage (null)");
    return;
  }
  bool ok = Resave(w32::ToHostPath(std::string(src)), w32::ToHostPath(std::string(dst)));
  standin::Journal(kScriptVar, "saveImage %s %s %s", src, dst, ok ? "ok" : "failed");
}

}  // namespace

STANDIN_ENTRY(kScriptVar, saveImage, SaveImage);

namespace {

__attribute__((constructor)) void OnLoad() { standin::Journal(kScriptVar, "load"); }
__attribute__((destructor)) void OnUnload() { standin::Journal(kScriptVar, "unload"); }

}  // namespace
