/*
 * Turns OpenCV pictures into images that belong to a PDF document, either as compressed colour or
 * grey, or as packed 1-bit rows. EncodeJpeg needs no document; its bytes go on to LoadJpegBytes,
 * while LoadBlackWhitePicture packs and embeds in one call. Both loaders refuse a document that
 * has already failed and ask again after the library call, so a handle comes back only from a
 * document without an error.
 */
#include "api/pipeline/pdf_images.h"

#include <opencv2/imgproc.hpp>

#include <turbojpeg.h>

#include <algorithm>
#include <memory>

#include "imaging/files/tiff_page.h"

namespace mvcam {

namespace {

struct CompressorCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
struct JpegBufferFree {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

}  // namespace

bool EncodeJpeg(const cv::Mat& picture, int quality, std::vector<uint8_t>& jpeg) {
  if (picture.empty() || picture.depth() != CV_8U || (picture.channels() != 1 && picture.channels() != 3))
    return false;
  std::unique_ptr<void, CompressorCloser> compressor(tjInitCompress());
  if (!compressor) return false;
  bool grey = picture.channels() == 1;
  unsigned char* raw = nullptr;
  unsigned long size = 0;
  // The row step goes along as the pitch, so a picture that is a region of a wider one is read
  // correctly.
  int failed = tjCompress2(compressor.get(), picture.data, picture.cols, static_cast<int>(picture.step[0]),
                           picture.rows, grey ? TJPF_GRAY : TJPF_BGR, &raw, &size,
                           grey ? TJSAMP_GRAY : TJSAMP_420, std::clamp(quality, 1, 100), 0);
  // Owned before the result is checked, so that a buffer is freed even when compression failed.
  std::unique_ptr<unsigned char, JpegBufferFree> owned(raw);
  if (failed != 0 || !raw) return false;
  jpeg.assign(raw, raw + size);
  return true;
}

HPDF_Image LoadJpegBytes(PdfDocument& doc, const std::vector<uint8_t>& jpeg) {
  if (!doc.IsCreated() || doc.Failed() || jpeg.empty()) return nullptr;
  HPDF_Image image =
      HPDF_LoadJpegImageFromMem(doc.Handle(), jpeg.data(), static_cast<HPDF_UINT>(jpeg.size()));
  return doc.Failed() ? nullptr : image;
}

HPDF_Image LoadBlackWhitePicture(PdfDocument& doc, const cv::Mat& picture) {
  if (!doc.IsCreated() || doc.Failed() || picture.empty() || picture.depth() != CV_8U) return nullptr;
  // Shares the caller's pixels; cvtColor gives `grey` a buffer of its own, since the channel count
  // differs.
  cv::Mat grey = picture;
  if (picture.channels() == 3)
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
  else if (picture.channels() != 1)
    return nullptr;
  // Rows are padded to whole bytes: 10 pixels take (10 + 7) / 8 = 2.
  size_t rowBytes = (static_cast<size_t>(grey.cols) + 7) / 8;
  std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(grey.rows), 0);
  for (int y = 0; y < grey.rows; ++y) {
    const uint8_t* src = grey.ptr<uint8_t>(y);
    uint8_t* dst = rows.data() + rowBytes * static_cast<size_t>(y);
    // The leftmost pixel takes the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1. Black
    // pixels keep the initial 0.
    for (int x = 0; x < grey.cols; ++x)
      if (src[x] >= kBlackBelow) dst[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  }
  HPDF_Image image = HPDF_LoadRawImageFromMem(doc.Handle(), rows.data(), static_cast<HPDF_UINT>(grey.cols),
                                               static_cast<HPDF_UINT>(grey.rows), HPDF_CS_DEVICE_GRAY, 1);
  return doc.Failed() ? nullptr : image;
}

}  // namespace mvcam
