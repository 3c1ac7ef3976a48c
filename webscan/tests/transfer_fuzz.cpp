// Arbitrary server answers through the upload answer reader, and arbitrary
// headers and content types through the download naming: nothing is read
// outside its buffer.
#include "file_transfer.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);
  const long status = data[0] % 2 ? 200 : 200 + data[0];
  velmora::ClassifyUploadAnswer(status, input);
  velmora::TransJson(input);
  velmora::TransJsonToGetError(input);
  velmora::CutGbk(input, data[1]);
  velmora::MaskSecrets(input);
  velmora::UrlForLog(input);
  // Split the rest into a content type and the headers; the folder does not
  // exist, so nothing is written whatever the name.
  size_t cut = data[1] < input.size() ? data[1] : input.size();
  std::string final;
  velmora::WriteFile("C:\\no-such-folder\\x.jpg", input.substr(0, cut), input.substr(cut), "body", &final);
  return 0;
}
