/*
 * Loads the whole file into memory and picks a decoder by the first bytes, not by the extension.
 * JPEG data has its declared size checked and then goes to DecodeJpegFrame; other data, and JPEG
 * data that gives no picture there, goes to OpenCV. Grey JPEGs are widened to three channels, so
 * callers see one layout.
 */
#include "imaging/files/picture_file.h"
#include "imaging/messages/library_messages.h"

#include "imaging/files/jpeg_frame.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <fstream>
#include <iterator>
#include <new>
#include <vector>

namespace mvcam {

namespace {

bool ReadBytes(const std::string& path, std::vector<unsigned char>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  try {
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::bad_alloc&) {
    return false;
  }
  return !in.bad();
}

bool LooksLikeJpeg(const std::vector<unsigned char>& bytes) {
  // FF D8 starts a JPEG and the next FF opens the marker that follows.
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

cv::Mat DecodeOther(const std::vector<unsigned char>& bytes) {
  try {
    const StandardErrorToTrace quiet;  // the codecs report failures on std::cerr
    return cv::imdecode(bytes, cv::IMREAD_COLOR);
  } catch (const cv::Exception&) {
    return cv::Mat();
  } catch (const std::bad_alloc&) {
    return cv::Mat();
  }
}

}  // namespace

cv::Mat ReadColourPicture(const std::string& hostPath) {
  std::vector<unsigned char> bytes;
  if (!ReadBytes(hostPath, &bytes) || bytes.empty()) return cv::Mat();
  if (!LooksLikeJpeg(bytes)) return DecodeOther(bytes);

  int width = 0, height = 0;
  // The size is tested here because an empty result from DecodeJpegFrame falls through to
  // DecodeOther, which does not apply this cap. A declared 20000 x 20000 is 400 million pixels and
  // stops here.
  if (!ReadJpegSize(bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height) ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kJpegPixelCap)
    return cv::Mat();
  cv::Mat picture = DecodeJpegFrame(bytes.data(), static_cast<unsigned long>(bytes.size()));
  // CMYK pictures are left to OpenCV, which converts them.
  if (picture.empty()) return DecodeOther(bytes);
  if (picture.channels() == 1) {
    cv::Mat colour;
    cv::cvtColor(picture, colour, cv::COLOR_GRAY2BGR);
    return colour;
  }
  return picture;
}

}  // namespace mvcam
