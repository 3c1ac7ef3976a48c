// The three transfer mechanisms of a source and the image information of
// the page at the front of its queue.
#include "image_files.h"
#include "native_dib.h"
#include "source.h"

#include <w32/memory.h>
#include <w32/path.h>

#include <algorithm>
#include <cstring>

namespace twaindsm {
namespace {

// The page's rows in a memory strip, padded to the script's alignment.
TW_UINT32 StripBytesPerRow(const Page& page, const DsmScript& script) {
  // The script's value is clamped to at least 1, because it is used as a divisor. With alignment
  // 4, a row of 13 bytes becomes (13 + 3) / 4 * 4 = 16.
  long align = script.script.Int("strip_row_align", 1);
  if (align < 1) align = 1;
  TW_UINT32 row = static_cast<TW_UINT32>(page.BytesPerRow());
  return (row + align - 1) / align * align;
}

}  // namespace

// The lock covers only the lookup; callers read the page after it is released. The pointer is
// therefore good only until the front page is removed from the queue.
const Page* Source::FrontPage() {
  std::lock_guard<std::mutex> guard(lock_);
  return pages_.empty() ? nullptr : &pages_.front();  // deque keeps references on push_back
}

// Answers in states 6 and 7, so the application may ask before a transfer starts or while it is
// under way.
Answer Source::ImageInfo(TW_IMAGEINFO* info) {
  if (!info) return {TWRC_FAILURE, TWCC_BADVALUE};
  if (state_ != 6 && state_ != 7) return {TWRC_FAILURE, TWCC_SEQERROR};
  const Page* page = FrontPage();
  if (!page) return {TWRC_FAILURE, TWCC_SEQERROR};
  // Clearing first leaves the BitsPerSample entries beyond the samples in use at zero.
  std::memset(info, 0, sizeof *info);
  info->XResolution = info->YResolution = TwFix32(page->dpi);
  info->ImageWidth = page->width;
  info->ImageLength = page->height;
  bool colour = page->bitsPerPixel == 24;
  info->SamplesPerPixel = colour ? 3 : 1;
  // A 24-bit page reports three samples of 8 bits; other pages report one sample with the page's
  // own depth.
  for (int i = 0; i < info->SamplesPerPixel; ++i)
    info->BitsPerSample[i] = static_cast<TW_INT16>(colour ? 8 : page->bitsPerPixel);
  info->BitsPerPixel = static_cast<TW_INT16>(page->bitsPerPixel);
  info->Planar = 0;
  // Any depth other than 24 or 1 counts as gray.
  info->PixelType = static_cast<TW_INT16>(colour ? TWPT_RGB : page->bitsPerPixel == 1 ? TWPT_BW : TWPT_GRAY);
  info->Compression = TWCP_NONE;
  return {TWRC_SUCCESS, TWCC_SUCCESS};
}

// Buffer sizes can be asked for from state 4, before a page exists. The exact figures come only
// from state 6 on, with a page in the queue.
Answer Source::SetupMemXfer(TW_SETUPMEMXFER* setup, const DsmScript& script) {
  if (!setup) return {TWRC_FAILURE, TWCC_BADVALUE};
  if (state_ < 4) return {TWRC_FAILURE, TWCC_SEQERROR};
  const Page* page = state_ >= 6 ? FrontPage() : nullptr;
  // Without a page the minimum is one byte and the maximum is the largest positive 32-bit value,
  // so no buffer size is ruled out yet.
  TW_UINT32 row = page ? StripBytesPerRow(*page, script) : 1;
  TW_UINT32 whole = page ? row * static_cast<TW_UINT32>(page->height) : 0x7FFFFFFF;
  long preferred = script.script.Int("preferred_buffer", 1024 * 1024);
  setup->MinBufSize = row;
  setup->MaxBufSize = std::max<TW_UINT32>(whole, row);
  // A scripted size of zero or less becomes 1 and is then raised to one row, as a strip has to
  // hold at least one whole row.
  setup->Preferred = std::max<TW_UINT32>(static_cast<TW_UINT32>(std::max(preferred, 1L)), row);
  return {TWRC_SUCCESS, TWCC_SUCCESS};
}

// Each call copies the next whole rows of the front page. rowsSent_ carries the position from call
// to call. For a 100-row page and a buffer for 40 rows, the calls send 40, 40 and 20 rows, and the
// third returns TWRC_XFERDONE.
Answer Source::MemXfer(TW_IMAGEMEMXFER* xfer, const DsmScript& script) {
  if (!xfer) return {TWRC_FAILURE, TWCC_BADVALUE};
  if (state_ != 6 && state_ != 7) return {TWRC_FAILURE, TWCC_SEQERROR};
  const Page* page = FrontPage();
  if (!page) return {TWRC_FAILURE, TWCC_SEQERROR};
  TW_UINT32 bytesPerRow = StripBytesPerRow(*page, script);
  // Division drops a partial row: 1000 bytes with rows of 300 take 3 rows and leave 100 bytes
  // unused.
  TW_UINT32 fit = xfer->Memory.Length / bytesPerRow;
  if (fit == 0 || !xfer->Memory.TheMem) return {TWRC_FAILURE, TWCC_BADVALUE};
  state_ = 7;
  // The strip is counted before the scripted failure is checked, while rowsSent_ stays put. A
  // repeated call after a failure thus offers the same rows under the next strip number.
  ++stripsSent_;
  for (long failing : script.Numbers("fail_strips"))
    if (failing == stripsSent_) return {TWRC_FAILURE, TWCC_OPERATIONERROR};
  // With TWMF_HANDLE set, TheMem is a global memory handle that must be locked; otherwise it is
  // used directly as the address.
  bool handle = (xfer->Memory.Flags & TWMF_HANDLE) != 0;
  uint8_t* dst = static_cast<uint8_t*>(handle ? GlobalLock(xfer->Memory.TheMem) : xfer->Memory.TheMem);
  if (!dst) return {TWRC_FAILURE, TWCC_BADVALUE};
  TW_UINT32 rows = std::min<TW_UINT32>(fit, static_cast<TW_UINT32>(page->height - rowsSent_));
  int rowBytes = page->BytesPerRow();
  for (TW_UINT32 r = 0; r < rows; ++r) {
    uint8_t* out = dst + static_cast<size_t>(r) * bytesPerRow;
    std::memcpy(out, page->Row(rowsSent_ + static_cast<int>(r)), rowBytes);
    // The alignment bytes are cleared so that the buffer's earlier contents do not show up as row
    // data.
    std::memset(out + rowBytes, 0, bytesPerRow - rowBytes);
  }
  if (handle) GlobalUnlock(xfer->Memory.TheMem);
  xfer->Compression = TWCP_NONE;
  xfer->BytesPerRow = bytesPerRow;
  xfer->Columns = static_cast<TW_UINT32>(page->width);
  // The script can make the reported row count differ from the rows copied. BytesWritten and
  // rowsSent_ keep to the real count.
  xfer->Rows = rows + static_cast<TW_UINT32>(script.script.Int("strip_rows_extra", 0));
  xfer->XOffset = 0;
  // The offset is the first row of this strip, so it must be taken before rowsSent_ moves on.
  xfer->YOffset = static_cast<TW_UINT32>(rowsSent_);
  xfer->BytesWritten = rows * bytesPerRow;
  rowsSent_ += static_cast<int>(rows);
  return {rowsSent_ >= page->height ? TWRC_XFERDONE : TWRC_SUCCESS, TWCC_SUCCESS};
}

// Hands over the whole page as one DIB, so one call completes the transfer. The application owns
// the returned handle and frees it.
Answer Source::NativeXfer(TW_HANDLE* handle, const DsmScript& script) {
  if (!handle) return {TWRC_FAILURE, TWCC_BADVALUE};
  if (state_ != 6) return {TWRC_FAILURE, TWCC_SEQERROR};
  const Page* page = FrontPage();
  if (!page) return {TWRC_FAILURE, TWCC_SEQERROR};
  HGLOBAL dib = MakeDib(*page, script.script.Int("native_size_image_zero", 0) != 0);
  // On failure the state stays 6 and the caller's handle is not written, so a transfer can still
  // be started.
  if (!dib) return {TWRC_FAILURE, TWCC_LOWMEMORY};
  *handle = dib;
  state_ = 7;
  return {TWRC_XFERDONE, TWCC_SUCCESS};
}

Answer Source::SetupFileXfer(TW_UINT16 msg, TW_SETUPFILEXFER* setup) {
  if (!setup) return {TWRC_FAILURE, TWCC_BADVALUE};
  switch (msg) {
    case MSG_SET: {
      // A file can be named between opening the source and starting the transfer, but no longer in
      // state 7.
      if (state_ < 4 || state_ > 6) return {TWRC_FAILURE, TWCC_SEQERROR};
      TW_UINT16 f = setup->Format;
      if (f != TWFF_TIFF && f != TWFF_BMP && f != TWFF_JFIF && f != TWFF_PNG && f != TWFF_PDF)
        return {TWRC_FAILURE, TWCC_BADVALUE};
      // The name must end inside its fixed array, because FileXfer later reads it as a C string.
      // An empty name is refused as well.
      if (!std::memchr(setup->FileName, '\0', sizeof setup->FileName) || !setup->FileName[0])
        return {TWRC_FAILURE, TWCC_BADVALUE};
      fileSetup_ = *setup;
      fileSetupDone_ = true;
      return {TWRC_SUCCESS, TWCC_SUCCESS};
    }
    case MSG_GET:
    case MSG_GETDEFAULT:
      // Until a setup has been accepted, the answer is a placeholder name with the current file
      // format.
      if (!fileSetupDone_) {
        std::memset(setup, 0, sizeof *setup);
        std::strcpy(setup->FileName, "TWAIN.TMP");
        setup->Format = fileFormat_;
      } else {
        *setup = fileSetup_;
      }
      return {TWRC_SUCCESS, TWCC_SUCCESS};
    default:
      return {TWRC_FAILURE, TWCC_BADPROTOCOL};
  }
}

// Writes the front page to the file named through SetupFileXfer. The setup is not cleared
// afterwards, so a later page uses it again unless the application sets another.
Answer Source::FileXfer() {
  if (state_ != 6) return {TWRC_FAILURE, TWCC_SEQERROR};
  if (!fileSetupDone_) return {TWRC_FAILURE, TWCC_SEQERROR};
  const Page* page = FrontPage();
  if (!page) return {TWRC_FAILURE, TWCC_SEQERROR};
  // The JPEG flag can be set only for PDF; every other format passes false to the writer.
  bool jpeg = fileSetup_.Format == TWFF_PDF && EffectiveCompressionFor(fileSetup_.Format) == TWCP_JPEG;
  if (!WriteImageFile(*page, fileSetup_.Format, jpeg, w32::ToHostPath(std::string(fileSetup_.FileName))))
    return {TWRC_FAILURE, TWCC_FILEWRITEERROR};
  // The state moves on only once the file is written; a write error leaves it at 6.
  state_ = 7;
  return {TWRC_XFERDONE, TWCC_SUCCESS};
}

}  // namespace twaindsm

namespace twaindsm {

// Keep this list in step with the cases in ExtImageInfo, which reports anything else as
// unsupported.
std::vector<TW_UINT16> Source::SupportedExtImageInfo() {
  return {TWEI_BARCODECOUNT, TWEI_DOCUMENTNUMBER, TWEI_PAGENUMBER, TWEI_PAGESIDE, TWEI_PIXELFLAVOR, TWEI_FRAME};
}

// What the source knows of the image just transferred: no barcodes, its
// place in the batch, the front side, chocolate pixels and its frame.
Answer Source::ExtImageInfo(TW_EXTIMAGEINFO* ext) {
  if (!ext) return {TWRC_FAILURE, TWCC_BADVALUE};
  if (state_ != 7) return {TWRC_FAILURE, TWCC_SEQERROR};
  const Page* page = FrontPage();
  if (!page) return {TWRC_FAILURE, TWCC_SEQERROR};
  // Each item gets its own return code. An unknown or failed item does not stop the loop, and the
  // call as a whole still succeeds.
  for (TW_UINT32 i = 0; i < ext->NumInfos; ++i) {
    TW_INFO& info = ext->Info[i];
    info.ReturnCode = TWRC_SUCCESS;
    info.NumItems = 1;
    switch (info.InfoID) {
      case TWEI_BARCODECOUNT: info.ItemType = TWTY_UINT32; info.Item = 0; break;
      // Numbers start at 1: with two pages done, the current one is 3. Document and page number
      // are the same here.
      case TWEI_DOCUMENTNUMBER: info.ItemType = TWTY_UINT32; info.Item = pagesDone_ + 1; break;
      case TWEI_PAGENUMBER: info.ItemType = TWTY_UINT32; info.Item = pagesDone_ + 1; break;
      case TWEI_PAGESIDE: info.ItemType = TWTY_UINT16; info.Item = 1; break;  // TWCS_TOP
      case TWEI_PIXELFLAVOR: info.ItemType = TWTY_UINT16; info.Item = 0; break;  // TWPF_CHOCOLATE
      case TWEI_FRAME: {
        // Left and Top stay zero; pixels divided by dpi give inches, so 1600 pixels at 200 dpi
        // make 8.
        TW_FRAME frame{};
        frame.Right = TwFix32(page->width / page->dpi);
        frame.Bottom = TwFix32(page->height / page->dpi);
        HGLOBAL h = GlobalAlloc(GHND, sizeof frame);  // larger than 4 bytes: by handle
        if (!h) {
          info.ReturnCode = TWRC_FAILURE;
          break;
        }
        std::memcpy(GlobalLock(h), &frame, sizeof frame);
        GlobalUnlock(h);
        info.ItemType = TWTY_FRAME;
        // The handle travels in Item and passes to the application, which has to free it.
        info.Item = reinterpret_cast<TW_UINTPTR>(h);
        break;
      }
      default:
        info.ReturnCode = TWRC_INFONOTSUPPORTED;
        info.NumItems = 0;
        info.Item = 0;
        break;
    }
  }
  return {TWRC_SUCCESS, TWCC_SUCCESS};
}

}  // namespace twaindsm
