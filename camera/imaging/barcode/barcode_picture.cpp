/*
 * Holds a picture either as JPEG bytes or as pixels, and makes its grey versions on demand.
 * Loading from a file tries the JPEG route first and falls back to the image library's colour read
 * when the header or the first decode fails. Later calls return the kept result, so the decode
 * made while loading is not repeated.
 */
#include "imaging/barcode/barcode_picture.h"

#include "imaging/barcode/barcode_reader.h"
#include "imaging/barcode/grey_picture.h"
#include "imaging/files/jpeg_frame.h"
#include "imaging/files/picture_file.h"

#include <opencv2/imgproc.hpp>

#include <fstream>
#include <iterator>
#include <new>

namespace mvcam {

namespace {

bool ReadBytes(const std::string& path, std::vector<unsigned char>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  try {
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::bad_alloc&) {
    // Too little memory for the file counts as a failed read, which gives the caller an empty
    // picture.
    return false;
  }
  return !in.bad();
}

bool LooksLikeJpeg(const std::vector<unsigned char>& bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

}  // namespace

BarcodePicture::BarcodePicture(const cv::Mat& picture) : picture_(picture), size_(picture.size()) {
  if (picture.empty()) size_ = cv::Size();
}

BarcodePicture BarcodePicture::FromFile(const std::string& hostPath) {
  BarcodePicture result;
  std::vector<unsigned char> bytes;
  if (!ReadBytes(hostPath, &bytes) || bytes.empty()) return result;
  int width = 0, height = 0;
  // The header's size is checked against the pixel cap, in 64 bits so the product cannot overflow,
  // before any pixels are decoded.
  if (LooksLikeJpeg(bytes) &&
      ReadJpegSize(bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height) &&
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= kJpegPixelCap && width > 0 && height > 0) {
    result.jpeg_ = std::move(bytes);
    result.size_ = cv::Size(width, height);
    // Decoded now at the size the read starts with: a JPEG that does not
    // decode is read as any other picture (a CMYK one through the image
    // library, which converts it).
    const bool large = static_cast<long long>(width) * height >= kLargeBarcodePicture;
    // 1920 x 1080 is 2,073,600 pixels and starts at half size; 1600 x 1200 is 1,920,000 and starts
    // whole. On failure the result is dropped along with its JPEG bytes and size.
    if (!(large ? result.Half() : result.Whole()).empty()) return result;
  }
  return BarcodePicture(ReadColourPicture(hostPath));
}

const cv::Mat& BarcodePicture::Whole() {
  // Only a picture that was made is remembered; after a failed decode the next call tries again.
  if (!whole_.empty() || empty()) return whole_;
  if (!jpeg_.empty()) {
    whole_ = DecodeJpegGrey(jpeg_.data(), static_cast<unsigned long>(jpeg_.size()), 1);
  } else {
    whole_ = GreyPicture(picture_);
  }
  return whole_;
}

const cv::Mat& BarcodePicture::Half() {
  if (!half_.empty() || empty()) return half_;
  if (!jpeg_.empty()) {
    // Touches only half_, as the JPEG branch of Whole() touches only whole_, which lets the two
    // run at once.
    half_ = DecodeJpegGrey(jpeg_.data(), static_cast<unsigned long>(jpeg_.size()), 2);
  } else {
    const cv::Mat& grey = Whole();
    // A side of one pixel would halve to zero, which resize rejects, so half_ stays empty.
    if (grey.cols >= 2 && grey.rows >= 2)
      cv::resize(grey, half_, cv::Size(grey.cols / 2, grey.rows / 2), 0, 0, cv::INTER_AREA);
  }
  return half_;
}

}  // namespace mvcam
