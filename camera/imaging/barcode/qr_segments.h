// The segments of a QR code, read again from the picture where the barcode
// library found it. The library hands out a code's byte and kanji segments
// as one run of bytes; the text step needs to know which bytes came in
// kanji mode, which ISO/IEC 18004 defines as Shift JIS.
#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <string>
#include <vector>

namespace mvcam {

enum class QrMode { kNumeric = 1, kAlphanumeric = 2, kStructuredAppend = 3, kByte = 4, kFnc1First = 5,
                    kEci = 7, kKanji = 8, kFnc1Second = 9 };

struct QrSegment {
  QrMode mode;
  std::string bytes;  // numeric and alphanumeric: their characters; kanji: Shift JIS pairs
  unsigned value = 0;  // ECI designator, FNC1 application indicator
};

// Samples the code whose four corners (in order round the code, as the
// barcode library reports them) lie in `grey` (8-bit, one channel), finds
// its version, orientation and mask, and parses the data codewords. The
// codewords are not error-corrected, so a reading counts only when its
// payload (QrSegmentPayload) is `payload`, the bytes the library decoded
// from the code. False when no reading fits.
bool ReadQrSegments(const cv::Mat& grey, const std::vector<cv::Point2f>& corners,
                    const std::string& payload, std::vector<QrSegment>* segments);

// The bytes the barcode library's binary output holds for these segments:
// the data of every numeric, alphanumeric, byte and kanji segment in order.
std::string QrSegmentPayload(const std::vector<QrSegment>& segments);

// The text of a code holding kanji segments and no ECI designator: the
// kanji segments turned from Shift JIS into UTF-8, the byte segments kept
// when they are UTF-8 already and otherwise read in the ANSI code page
// (GB18030) into UTF-8, so that the whole text is UTF-8. Empty when a
// conversion fails.
std::string KanjiCodeText(const std::vector<QrSegment>& segments);

}  // namespace mvcam
