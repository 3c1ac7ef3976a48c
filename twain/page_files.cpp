/*
 * Turns a page in memory into a finished image file. PageFormatOf picks the format from the TWAIN
 * value, then WritePageFile hands the page to the matching writer and publishes the result by
 * renaming it. BMP goes through a DIB from DibFromPage, TIFF through CTiffWriter, and the other
 * formats through the page encoders.
 */
#include "page_files.h"

#include "dib_file.h"
#include "page_encoders.h"
#include "page_from_dib.h"
#include "tiff_writer.h"

#include <w32/path.h>

#include <cstdio>

namespace velmora {
namespace {

// Takes the Windows path, where the other writers take a host path.
bool WriteTiff(const PageImage& page, const std::string& name) {
  size_t rowBytes = page.BytesPerRow();
  CTiffWriter writer(name, page.width, page.height, page.bitsPerPixel, static_cast<int32_t>(rowBytes));
  writer.m_xResolution[0] = page.xDpi;
  writer.m_yResolution[0] = page.yDpi;
  if (!writer.writeHeader()) return false;
  bool ok = true;
  for (int32_t y = 0; y < page.height && ok; ++y) ok = writer.writeData(page.Row(y), static_cast<uint32_t>(rowBytes));
  // Flushed before closing so that a late write error, such as a full disk, still counts as
  // failure.
  ok = ok && writer.m_file->flush().good();
  writer.close();
  return ok;
}

bool WriteBmpFile(const PageImage& page, const std::string& hostPath) {
  std::vector<uint8_t> dib = DibFromPage(page);
  DibLayout layout;
  // WriteBmp needs the layout that PrepareDib fills in, so this check comes before the file is
  // created.
  if (!PrepareDib(dib.data(), dib.size(), &layout)) return false;
  FILE* file = std::fopen(hostPath.c_str(), "wb");
  if (!file) return false;
  bool ok = WriteBmp(file, dib.data(), layout);
  // fclose stands first so that it runs even after a failed write. It can also be the call that
  // reports unwritten buffered data.
  return std::fclose(file) == 0 && ok;
}

}  // namespace

PageFormat PageFormatOf(TW_UINT16 fileFormat) {
  switch (fileFormat) {
    case TWFF_BMP: return PageFormat::kBmp;
    case TWFF_TIFF:
    case TWFF_TIFFMULTI: return PageFormat::kTiff;
    case TWFF_JFIF: return PageFormat::kJpeg;
    case TWFF_PNG: return PageFormat::kPng;
    case TWFF_PDF:
    case TWFF_PDFA:
    case TWFF_PDFA2: return PageFormat::kPdf;
    default: return PageFormat::kAsDelivered;
  }
}

const char* PageFormatName(PageFormat format) {
  switch (format) {
    case PageFormat::kBmp: return "BMP";
    case PageFormat::kTiff: return "TIFF";
    case PageFormat::kJpeg: return "JPEG";
    case PageFormat::kPng: return "PNG";
    case PageFormat::kPdf: return "PDF";
    default: return "as delivered";
  }
}

bool WritePageFile(const PageImage& page, PageFormat format, const std::string& name) {
  // Written beside the target and put in its place only when whole, so a
  // failure neither leaves a broken file nor removes an earlier one.
  const std::string part = name + ".part";
  const std::string host = w32::ToHostPath(part);
  bool ok = false;
  switch (format) {
    case PageFormat::kBmp: ok = WriteBmpFile(page, host); break;
    case PageFormat::kTiff: ok = WriteTiff(page, part); break;
    case PageFormat::kJpeg: ok = WritePageJpeg(page, host); break;
    case PageFormat::kPng: ok = WritePagePng(page, host); break;
    case PageFormat::kPdf: ok = WritePagePdf(page, host); break;
    // Returns before the rename and removal, as no part file has been started.
    case PageFormat::kAsDelivered: return false;
  }
  ok = ok && std::rename(host.c_str(), w32::ToHostPath(name).c_str()) == 0;
  // This also covers a failed rename, which would leave the part file behind.
  if (!ok) std::remove(host.c_str());
  return ok;
}

}  // namespace velmora
