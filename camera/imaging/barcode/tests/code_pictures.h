// Barcode pictures for tests, made by the qrencode and zint tools at test
// time in a scratch folder.
#pragma once

#include <opencv2/core/mat.hpp>

#include <string>
#include <vector>

namespace mvcam_test {

// A QR code holding `bytes` in 8-bit mode (no ECI), grey.
cv::Mat QrCode(const std::string& bytes);

// A QR code of Shift JIS `bytes` as qrencode encodes it with its kanji
// mode on: characters of the kanji set in kanji segments, the rest in
// other segments, no ECI.
cv::Mat KanjiQrCode(const std::string& shiftJisBytes);

// A symbol made by zint with `options` (for example "-b 58 --eci=26")
// holding `data`, grey.
cv::Mat ZintSymbol(const std::string& options, const std::string& data);

// The pictures side by side on white with a quiet margin around each.
cv::Mat SideBySide(const std::vector<cv::Mat>& pictures, int margin = 40);

}  // namespace mvcam_test
