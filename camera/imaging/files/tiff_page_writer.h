// Single- and multi-page TIFF files whose pages are JPEG colour, JPEG grey
// or Group 4 black-and-white.
//
// Open creates the file with only its header; each AppendTiffPage opens the
// file by its path, adds one page at the end of the page chain and closes
// it again, so a file built by Open, n appends and Close holds n pages in
// the order of the appends.
#pragma once

#include <opencv2/core.hpp>

#include <tiffio.h>

namespace mvcam {

class TiffPageWriter {
 public:
  // Dots per inch and JPEG quality of the pages; the capture pipeline and
  // the multi-page writer use 200, 200 and 50.
  TiffPageWriter(int xResolution = 200, int yResolution = 200, int jpegQuality = 50)
      : xResolution_(xResolution), yResolution_(yResolution), jpegQuality_(jpegQuality) {}
  ~TiffPageWriter() { Close(); }
  TiffPageWriter(const TiffPageWriter&) = delete;
  TiffPageWriter& operator=(const TiffPageWriter&) = delete;

  // Creates the file (truncating one that exists) holding the 8-byte header
  // in this machine's byte order. False when the writer already holds a
  // file or the file cannot be created; a file that could not be written
  // is not left behind.
  bool Open(const wchar_t* path);
  // Closes the writer's file, adding nothing; a closed writer is left as is.
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }

  int XResolution() const { return xResolution_; }
  int YResolution() const { return yResolution_; }
  int JpegQuality() const { return jpegQuality_; }

 private:
  int xResolution_;
  int yResolution_;
  int jpegQuality_;
  TIFF* handle_ = nullptr;
};

// Appends one page of `kind` (0 colour, 1 grey, 2 black-and-white) to the
// TIFF file at `tiffPath`. False, with the file exactly as it was, when the
// kind is unknown, the picture does not fit it, the file cannot be opened,
// or libtiff fails to write the page or its directory.
bool AppendTiffPage(const cv::Mat& picture, const TiffPageWriter& writer, const wchar_t* tiffPath, int kind);

// Reads an image file as a three-channel picture and appends it as a colour
// page; an unreadable image gives false and leaves the file as it was.
bool AppendImageFileToTiff(const TiffPageWriter& writer, const wchar_t* tiffPath, const wchar_t* imagePath);

}  // namespace mvcam
