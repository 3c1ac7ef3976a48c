// The converter's one window onto Qt: image reading, resampling and saving,
// UUID and date text, the temporary folder, Qt's plug-in search list and
// its debug output. Nothing else in the library includes a Qt header, so
// the rest of it speaks plain std::string host paths (UTF-8).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace convert_qt {

// An image file read through Qt's readers (plug-ins included). An image
// that stores no resolution counts as 96 dpi on both axes, whatever Qt's
// own default (which depends on whether a screen exists).
class Image {
 public:
  explicit Image(const std::string& hostPath);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  bool IsNull() const;
  int Width() const;
  int Height() const;
  int LogicalDpiX() const;
  int LogicalDpiY() const;
  // Physical size in whole millimetres, as Qt rounds it.
  int WidthMM() const;
  int HeightMM() const;

  // Whether the image has one bit per pixel (a bilevel scan).
  bool IsOneBit() const;

  // Resamples to at most width x height keeping the aspect ratio with
  // smooth filtering, stamps `dpi` on both axes and saves the copy at
  // hostPath in the format its suffix names, at the default quality (a
  // TIFF compressed with LZW when `compressTiff`). On success gives the
  // copy's physical size in millimetres.
  bool SaveScaled(int width, int height, int dpi, const std::string& hostPath, int* widthMM, int* heightMM,
                  bool compressTiff = false) const;

  // Resamples as SaveScaled does and gives the copy as 1-bit rows, most
  // significant bit first, 1 for ink (darker than a light grey), `*stride`
  // bytes a row, with the copy's size.
  bool ScaledOneBitRows(int width, int height, std::vector<unsigned char>* rows, int* stride, int* outWidth,
                        int* outHeight) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// Saves 32-bit pixels (rows of pitch bytes, B, G, R and an ignored fourth
// byte), wrapped without copying, at hostPath in the format its suffix
// names at the default quality, stamped with dotsPerMetre on both axes.
bool SavePixels(const unsigned char* pixels, int width, int height, int pitch, int dotsPerMetre,
                const std::string& hostPath);
// Makes the folder with every missing parent; true when it exists after.
bool MakePath(const std::string& hostPath);
// The file name up to its first dot, as QFileInfo::baseName gives it.
std::string BaseName(const std::string& hostPath);

// The largest image, in bytes of 32-bit pixels, that Qt's readers decode.
long long ImageAllocationLimit();

// True when Qt reads an image from the file.
bool CanReadImage(const std::string& hostPath);
// The format Qt's reader finds in the file's content ("png", "jpeg" ...),
// in lower case; empty when none.
std::string ImageFormat(const std::string& hostPath);

// A new random UUID as 32 lower-case hexadecimal digits.
std::string NewUuidText();
// Today's local date as "yyyy-MM-dd".
std::string TodayText();
// Qt's temporary folder (TMPDIR, else /tmp), without a trailing '/'.
std::string TempPath();
// Qt's home folder (HOME).
std::string HomePath();

// Replaces Qt's plug-in search list by `libraryFolder` and Qt's own
// installed plug-in folder, and gives back the resulting list in order.
std::vector<std::string> SetPluginPaths(const std::string& libraryFolder);

// One line on Qt's debug output.
void DebugOutput(const char* text);

}  // namespace convert_qt
