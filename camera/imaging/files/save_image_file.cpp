#include "imaging/files/save_image_file.h"
#include "imaging/messages/library_messages.h"

#include <opencv2/imgcodecs.hpp>

#include <cwchar>
#include <string>

#include "imaging/files/ansi_path.h"

namespace mvcam {

bool SaveImageFile(const wchar_t* path, const cv::Mat& picture) {
  if (!path || !std::wcschr(path, L'.')) return false;
  std::string ansi;
  if (!ToAnsiPath(path, kImagePathBuffer, &ansi)) return false;
  try {
    const StandardErrorToTrace quiet;  // the codecs report failures on std::cerr
    return cv::imwrite(HostPathOf(ansi), picture);
  } catch (const cv::Exception&) {
    // No writer for the extension, or a picture the writer cannot take.
    return false;
  }
}

}  // namespace mvcam
