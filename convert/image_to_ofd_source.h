// The image file a new page stores, and the page's size: the source as it
// is, or a copy resampled to a lower resolution in a private temporary
// folder that goes away with this object.
#pragma once

#include <string>

namespace convert_qt {
class Image;
}

class ImagePageSource {
 public:
  // Reads hostPath and, for a ratio other than 100, writes the resampled
  // copy. Ready() is false when the file is missing or neither Qt nor the
  // library's sniffer sees an image in it.
  ImagePageSource(const std::string& hostPath, float ratio);
  ~ImagePageSource();
  ImagePageSource(const ImagePageSource&) = delete;
  ImagePageSource& operator=(const ImagePageSource&) = delete;

  bool Ready() const { return ready_; }
  // The file whose bytes are stored: the copy when one was written and
  // reads back as an image, else the source.
  const std::string& StoredFile() const { return stored_; }
  // The source's suffix in lower case ("image.<suffix>" in the package);
  // for a source without one, the format Qt reads in it.
  const std::string& Suffix() const { return suffix_; }
  // Page size in whole millimetres; A4 for an image only the library's
  // own codecs read.
  int WidthMM() const { return widthMM_; }
  int HeightMM() const { return heightMM_; }

  // The target resolution for an image of `dpi` at `ratio` percent: dpi
  // itself at 100, else the truncated share, at least 75.
  static int TargetDpi(int dpi, float ratio);

 private:
  bool SizeFromJpegHeader(const std::string& hostPath);
  void NoteLeftOutPages(const std::string& hostPath);
  void Resample(const convert_qt::Image& image, float ratio);
  bool ResampleOneBitTiff(const convert_qt::Image& image, int width, int height, int target, int compression,
                          const std::string& copy);

  bool ready_ = false;
  std::string stored_;
  std::string suffix_;
  std::string folder_;  // private temporary folder, when made
  int widthMM_ = 210;
  int heightMM_ = 297;
};
