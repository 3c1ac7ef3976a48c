// The three transfers that StartScan runs once the source has images.
#include "dib_file.h"
#include "dsm_interface.h"
#include "page_files.h"
#include "page_from_dib.h"
#include "scanner_log.h"
#include "strip_check.h"
#include "tiff_writer.h"
#include "twain_app.h"

#include <w32/module.h>
#include <w32/path.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace velmora {
namespace {

// Answers other than the ones a transfer knows are asked again, this often.
constexpr int kMaxRepeats = 100;

using SaveImageFn = void (*)(const char*, const char*);

// Lets a unique_ptr close the file on an early exit; the normal path releases the pointer first,
// because it needs the result of fclose.
struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

// Uses the same path translation as the code that opens the file, so both mean the same file. The
// result is ignored: there may be nothing to remove.
void RemoveFile(const std::string& name) { remove(w32::ToHostPath(name).c_str()); }

// A native image under a name that asks for another format than BMP: the
// bitmap's pixels in the format of the name.
void WriteNativeAs(const uint8_t* dib, const DibLayout& layout, PageFormat target, const std::string& name,
                   uint32_t fallbackDpi) {
  BITMAPINFOHEADER given;
  // Copied out instead of read through a cast pointer, so the header's alignment inside the block
  // does not matter.
  std::memcpy(&given, dib, sizeof given);
  WriteLog(kUnitTwainApp, "pDIB->biBitCount is %d", given.biBitCount);
  WriteLog(kUnitTwainApp, "pDIB->biSizeImage is %d", static_cast<int>(given.biSizeImage));
  WriteLog(kUnitTwainApp, "pDIB->biCompression is %d", static_cast<int>(given.biCompression));
  PageImage page;
  if (!PageFromDib(dib, layout, fallbackDpi, &page)) {
    WriteLog(kUnitTwainApp, "the source's bitmap cannot be written as %s: %s", PageFormatName(target), name.c_str());
  } else if (WritePageFile(page, target, name)) {
    WriteLog(kUnitTwainApp, "the page is written as %s", PageFormatName(target));
    WriteLog(kUnitTwainApp, "app: File \"%s\" saved...", name.c_str());
  } else {
    WriteLog(kUnitTwainApp, "could not write %s", name.c_str());
  }
}

// Where the rows of a memory image go: straight into the TIFF file as they
// arrive when the name asks for TIFF (or for a format no writer here knows),
// otherwise into a page kept whole and written in the name's format once the
// image is complete.
class MemoryImageSink {
 public:
  MemoryImageSink(std::string name, PageFormat target) : name_(std::move(name)), target_(target) {}
  // Covers an early way out of the transfer: unless Finish has run, a file that was begun is
  // removed.
  ~MemoryImageSink() { Abandon(); }
  MemoryImageSink(const MemoryImageSink&) = delete;
  MemoryImageSink& operator=(const MemoryImageSink&) = delete;

  bool started() const { return started_; }
  bool streams() const { return target_ == PageFormat::kTiff || target_ == PageFormat::kAsDelivered; }

  // False when the image cannot be written (its file cannot be created, or
  // its depth or size has no place in a page of the name's format).
  bool Begin(const TW_IMAGEINFO& info, int32_t nBytePerRow) {
    // Set before anything can fail. Abandon does nothing for an image that was not started, so a
    // file left by a failed header write would otherwise stay behind.
    started_ = true;
    bytesPerRow_ = nBytePerRow;
    if (streams()) {
      writer_ = std::make_unique<CTiffWriter>(name_, info.ImageWidth, info.ImageLength, info.BitsPerPixel,
                                              nBytePerRow);
      // TWAIN gives the resolution as a whole part and a fraction; the whole part alone is kept,
      // over a denominator of 1.
      writer_->m_xResolution[0] = static_cast<uint32_t>(info.XResolution.Whole);
      writer_->m_xResolution[1] = 1;
      writer_->m_yResolution[0] = static_cast<uint32_t>(info.YResolution.Whole);
      writer_->m_yResolution[1] = 1;
      return writer_->writeHeader();
    }
    // AddRow copies bytesPerRow_ bytes into a page row, so the two lengths must be equal. A
    // difference would overrun the row or leave part of it unset, and the image is refused
    // instead.
    if (!AllocatePage(info.ImageWidth, info.ImageLength, info.BitsPerPixel, &page_) ||
        page_.BytesPerRow() != static_cast<size_t>(nBytePerRow))
      return false;
    // The whole part is a signed 16-bit number; a negative one would turn into a huge unsigned
    // resolution, so it becomes 0.
    page_.xDpi = static_cast<uint32_t>(std::max<TW_INT16>(info.XResolution.Whole, 0));
    page_.yDpi = static_cast<uint32_t>(std::max<TW_INT16>(info.YResolution.Whole, 0));
    return true;
  }

  void AddRow(const uint8_t* row) {
    if (writer_) {
      writer_->writeData(row, static_cast<uint32_t>(bytesPerRow_));
    } else if (rows_ < page_.height) {  // rows beyond the announced height have no place
      std::memcpy(page_.Row(rows_), row, static_cast<size_t>(bytesPerRow_));
    }
    ++rows_;
  }

  // The image is complete: true when its file is written.
  bool Finish() {
    // Set first, so that the destructor's Abandon leaves the finished file alone.
    finished_ = true;
    if (writer_) {
      writer_->close();
      return true;
    }
    // A page kept whole touches the disk here for the first time, which is why Abandon has no file
    // to remove for it.
    bool written = WritePageFile(page_, target_, name_);
    if (written) WriteLog(kUnitTwainApp, "the page is written as %s", PageFormatName(target_));
    return written;
  }

  // The image did not arrive whole: no file claims to hold it.
  void Abandon() {
    // May run twice, once from transferMemory and again from the destructor; the flag turns the
    // second call into nothing.
    if (finished_ || !started_) return;
    finished_ = true;
    if (writer_) {
      // Closed before it is removed, because Windows does not delete a file that is still open in
      // the ordinary way.
      writer_->close();
      RemoveFile(name_);
    }
  }

 private:
  std::string name_;
  PageFormat target_;
  bool started_ = false;
  bool finished_ = false;
  int32_t bytesPerRow_ = 0;
  int32_t rows_ = 0;
  std::unique_ptr<CTiffWriter> writer_;
  PageImage page_;
};

}  // namespace

bool TwainApp::updateIMAGEINFO() {
  // Cleared first, so a failed query cannot leave the previous page's size and depth behind.
  std::memset(&m_lastImageInfo, 0, sizeof m_lastImageInfo);
  return callDSM(&m_appIdentity, m_openSource, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &m_lastImageInfo) ==
         TWRC_SUCCESS;
}

// Ends the current transfer, then drops what is still waiting. With two pages and the first one
// failed, MSG_ENDXFER reports 1 and MSG_RESET follows; with a single page it reports 0 and no
// reset is sent. The count starts at zero, so a call that fails without filling it in sends no
// reset either.
void TwainApp::abortPendingTransfers() {
  TW_PENDINGXFERS pending{};
  callDSM(&m_appIdentity, m_openSource, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
  if (pending.Count != 0) {
    std::memset(&pending, 0, sizeof pending);
    callDSM(&m_appIdentity, m_openSource, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
  }
}

// Loads the converter for this one call and frees it afterwards. A missing folder, library or
// export ends the call silently, and the file stays as the source wrote it.
void TwainApp::ConvertFile(const std::string& source, const std::string& destination) {
  if (m_libraryFolder.empty()) return;  // only ever from this library's folder
  // The name is appended directly, so the folder must already end in a separator.
  std::string path = m_libraryFolder + "PicConversion.dll";
  HMODULE library = LoadLibraryA(path.c_str());
  if (!library) return;
  auto saveImage = reinterpret_cast<SaveImageFn>(GetProcAddress(library, "saveImage"));
  if (saveImage) saveImage(source.c_str(), destination.c_str());
  FreeLibrary(library);
}

// Fetches each image as a bitmap in a memory handle and saves it in the format of its name. The
// loop runs until the source reports no more images. Leaving it by break keeps pending true, which
// is the sign for the code after the loop to end the open transfer and drop the rest.
void TwainApp::transferNative(TW_UINT16 format, const char* picName) {
  WriteLog(kUnitTwainApp, "app: Starting a TWSX_NATIVE transfer...");
  WriteLog(kUnitTwainApp, "pExt is %s", fileFormatExtension(format));
  const PageFormat target = PageFormatOf(format);
  bool pending = true;
  int repeats = 0;
  while (pending) {
    // Counted before anything can fail, so a failed or repeated attempt uses up its number and no
    // later page takes it over.
    ++m_transferCount;
    if (!updateIMAGEINFO()) break;
    TW_HANDLE handle = nullptr;
    TW_UINT16 rc = callDSM(&m_appIdentity, m_openSource, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
    if (rc == TWRC_CANCEL || rc == TWRC_FAILURE) break;
    // An unknown answer starts the round again from the image info. The number of such answers in
    // a row is limited, so a stalled source cannot hold the loop.
    if (rc != TWRC_XFERDONE) {
      if (++repeats >= kMaxRepeats) break;
      continue;
    }
    repeats = 0;
    // The block's real size goes to PrepareDib together with the bitmap, because the header in it
    // comes from the source and may describe more data than the block holds.
    size_t blockSize = DSM_MemorySize(handle);
    auto* dib = static_cast<const uint8_t*>(DSM_LockMemory(handle));
    // The lock failed, so there is nothing to unlock, but the handle still has to be freed.
    if (!dib) {
      DSM_Free(handle);
      break;
    }
    std::string name;
    DibLayout layout;
    // A refused name, an invalid bitmap or a failed write costs this image only: all branches go
    // on to free the handle and end the transfer, and the next page gets its turn.
    if (!FormFileName(picName, format, true, &name)) {
      // refused and logged; the image is lost
    } else if (!PrepareDib(dib, blockSize, &layout)) {
      WriteLog(kUnitTwainApp, "the source's bitmap for %s is not valid", name.c_str());
    } else if (target != PageFormat::kBmp && target != PageFormat::kAsDelivered) {
      WriteLog(kUnitTwainApp, "szOutFileName is %s", name.c_str());
      uint32_t infoDpi = static_cast<uint32_t>(std::max<TW_INT16>(m_lastImageInfo.XResolution.Whole, 0));
      WriteNativeAs(dib, layout, target, name, infoDpi);
    } else {
      WriteLog(kUnitTwainApp, "szOutFileName is %s", name.c_str());
      std::unique_ptr<FILE, FileCloser> file(fopen(w32::ToHostPath(name).c_str(), "wb"));
      if (!file) {
        // Saved at once, since the log call that follows may change errno.
        int err = errno;
        WriteLog(kUnitTwainApp, "fopen error");
        fprintf(stderr, "fopen: %s\n", strerror(err));
      } else {
        BITMAPINFOHEADER given;
        std::memcpy(&given, dib, sizeof given);
        WriteLog(kUnitTwainApp, "fopen OK");
        WriteLog(kUnitTwainApp, "pDIB->biBitCount is %d", given.biBitCount);
        WriteLog(kUnitTwainApp, "pDIB->biSizeImage is %d", static_cast<int>(given.biSizeImage));
        WriteLog(kUnitTwainApp, "pDIB->biCompression is %d", static_cast<int>(given.biCompression));
        bool written = WriteBmp(file.get(), dib, layout);
        // Buffered bytes may reach the disk only on closing, so a full disk can show up here
        // first. fclose stands on the left of the && so that it runs even when WriteBmp has
        // failed, and release() keeps the unique_ptr from closing the file again.
        written = fclose(file.release()) == 0 && written;
        if (written) {
          WriteLog(kUnitTwainApp, "app: File \"%s\" saved...", name.c_str());
        } else {
          WriteLog(kUnitTwainApp, "could not write %s", name.c_str());
          // A partly written bitmap would look like a page that was saved.
          RemoveFile(name);
        }
      }
    }
    DSM_UnlockMemory(handle);
    // In a native transfer the application owns the handle it receives, so each round frees its
    // own.
    DSM_Free(handle);
    WriteLog(kUnitTwainApp, "updateEXTIMAGEINFO");
    WriteLog(kUnitTwainApp, "updateEXTIMAGEINFO ok");
    TW_PENDINGXFERS pendxfers{};
    rc = callDSM(&m_appIdentity, m_openSource, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pendxfers);
    WriteLog(kUnitTwainApp, "DSM_Entry twrc is %d", rc);
    // With three pages the count runs 2, 1, 0. A failed MSG_ENDXFER also clears the flag, so
    // abortPendingTransfers does not send the same message again.
    if (rc != TWRC_SUCCESS || pendxfers.Count == 0) pending = false;
  }
  WriteLog(kUnitTwainApp, "bPendingXfers is %d", pending ? 1 : 0);
  if (pending) abortPendingTransfers();
  m_DSMState = 5;
  WriteLog(kUnitTwainApp, "app: DONE!");
}

// Here the source writes the files itself and gets only the name and the format. Unlike the other
// two transfers, this one keeps no pending flag: each exit before the image is complete calls
// abortPendingTransfers itself, and a failed MSG_ENDXFER leaves without it.
void TwainApp::transferFile(TW_UINT16 format, const char* picName) {
  WriteLog(kUnitTwainApp, "app: Starting a TWSX_FILE transfer...");
  WriteLog(kUnitTwainApp, "fileformat is %d", format);
  WriteLog(kUnitTwainApp, "picName is %s", picName);
  WriteLog(kUnitTwainApp, "pExt is %s", fileFormatExtension(format));
  TW_SETUPFILEXFER filexfer{};
  std::string name;
  // A multi-page TIFF keeps a single name for the whole scan, formed once before the loop; the
  // other formats get a new one for each page.
  bool multi = format == TWFF_TIFFMULTI;
  auto setName = [&](const std::string& text) {
    // Cleared first, so that a shorter name keeps no tail of a longer one and stays terminated by
    // a zero.
    std::memset(filexfer.FileName, 0, sizeof filexfer.FileName);
    std::memcpy(filexfer.FileName, text.data(), text.size());  // FormFileName keeps it below 256
  };
  // For single-page formats this name appears in the log only; the loop forms the real one after
  // raising the count.
  if (FormFileName(picName, format, !multi, &name)) setName(name);
  filexfer.Format = format;
  WriteLog(kUnitTwainApp, "filexfer.FileName is %s", filexfer.FileName);
  WriteLog(kUnitTwainApp, "test SSNPRINTF");
  int repeats = 0;
  for (;;) {
    ++m_transferCount;
    if (!updateIMAGEINFO()) {
      abortPendingTransfers();
      break;
    }
    if (!multi) {
      if (!FormFileName(picName, format, true, &name)) {
        abortPendingTransfers();
        break;
      }
      setName(name);
    }
    WriteLog(kUnitTwainApp, "app: Sending file transfer details...");
    // Must come before the transfer call, which carries no data of its own: the source writes to
    // the name set here.
    if (callDSM(&m_appIdentity, m_openSource, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &filexfer) !=
        TWRC_SUCCESS) {
      WriteLog(kUnitTwainApp, "Error while trying to setup the file transfer");
      abortPendingTransfers();
      break;
    }
    TW_UINT16 rc = callDSM(&m_appIdentity, m_openSource, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr);
    if (rc == TWRC_CANCEL) {
      WriteLog(kUnitTwainApp, "Canceled transfer image");
      abortPendingTransfers();
      break;
    }
    if (rc == TWRC_FAILURE) {
      WriteLog(kUnitTwainApp, "Failed to transfer image");
      abortPendingTransfers();
      break;
    }
    if (rc != TWRC_XFERDONE) {
      if (++repeats >= kMaxRepeats) {
        abortPendingTransfers();
        break;
      }
      continue;
    }
    repeats = 0;
    WriteLog(kUnitTwainApp, "test TWRC_XFERDONE");
    std::string written = filexfer.FileName;
    // Decided by the format the caller asked for, not by the one agreed with the source. The
    // converter is called for JPEG and TIFF and leaves its result under the name the caller
    // expects.
    if (m_picFormat == 0) {
      WriteLog(kUnitTwainApp, "test jpg");
      // Swaps the last four characters, so page_01.bmp becomes page_01.jpg; a shorter name is
      // passed on unchanged.
      std::string destination = written.size() >= 4 ? written.substr(0, written.size() - 4) + ".jpg" : written;
      WriteLog(kUnitTwainApp, "FileName:[%s]", written.c_str());
      WriteLog(kUnitTwainApp, "pngPath:[%s]", destination.c_str());
      ConvertFile(written, destination);
    } else if (m_picFormat == 1) {
      WriteLog(kUnitTwainApp, "test tif");
      ConvertFile(written, written);
    } else if (m_picFormat == 2) {
      WriteLog(kUnitTwainApp, "test bmp");
    }
    updateEXTIMAGEINFO();
    TW_PENDINGXFERS pendxfers{};
    rc = callDSM(&m_appIdentity, m_openSource, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pendxfers);
    if (rc != TWRC_SUCCESS) {
      WriteLog(kUnitTwainApp, "failed to properly end the transfer");
      break;
    }
    WriteLog(kUnitTwainApp, "app: Remaining images to transfer: %u\n", pendxfers.Count);
    if (pendxfers.Count == 0) break;
  }
  m_DSMState = 5;
  WriteLog(kUnitTwainApp, "app: DONE!");
}

// Collects an image strip by strip in a buffer the application owns and hands its rows to a
// MemoryImageSink. The outer loop runs once for each image, the inner one once for each strip. An
// image that does not arrive whole ends the scan: its file is removed and the remaining images are
// dropped.
void TwainApp::transferMemory(TW_UINT16 format, const char* picName) {
  WriteLog(kUnitTwainApp, "picName is %s", picName);
  WriteLog(kUnitTwainApp, "pExt is %s", fileFormatExtension(format));
  const PageFormat target = PageFormatOf(format);
  bool pending = true;
  while (pending) {
    ++m_transferCount;
    if (!updateIMAGEINFO()) {
      WriteLog(kUnitTwainApp, "updateIMAGEINFO break");
      break;
    }
    std::string name;
    // Checked before the buffer is requested, so a refused name costs neither memory nor a strip.
    if (!FormFileName(picName, format, true, &name)) break;
    WriteLog(kUnitTwainApp, "szOutFileName is %s", name.c_str());
    WriteLog(kUnitTwainApp, "app: getting the buffer sizes...");
    TW_SETUPMEMXFER sourcesBufferSizes{};
    TW_UINT16 rc = callDSM(&m_appIdentity, m_openSource, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET,
                           &sourcesBufferSizes);
    WriteLog(kUnitTwainApp, "DSM_Entry twrc is : %d", rc);
    if (rc != TWRC_SUCCESS) {
      WriteLog(kUnitTwainApp, "Error while trying to get the buffer sizes from the source!");
      break;
    }
    WriteLog(kUnitTwainApp, "_DSM_Alloc");
    // The source's preferred size is used for all strips of this image; StripIsSound later gets it
    // as the limit.
    TW_UINT32 length = sourcesBufferSizes.Preferred;
    TW_HANDLE buffer = DSM_Alloc(length);
    if (!buffer) {
      WriteLog(kUnitTwainApp, "Error allocating memory");
      break;
    }
    auto* memory = static_cast<uint8_t*>(DSM_LockMemory(buffer));
    TW_IMAGEMEMXFER memXferBufTemplate{};
    memXferBufTemplate.Compression = TWON_DONTCARE16;
    memXferBufTemplate.BytesPerRow = TWON_DONTCARE32;
    memXferBufTemplate.Columns = TWON_DONTCARE32;
    memXferBufTemplate.Rows = TWON_DONTCARE32;
    memXferBufTemplate.XOffset = TWON_DONTCARE32;
    memXferBufTemplate.YOffset = TWON_DONTCARE32;
    memXferBufTemplate.BytesWritten = TWON_DONTCARE32;
    // The application supplies the memory and passes it as a plain pointer, which is why the block
    // stays locked until the image is done.
    memXferBufTemplate.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    memXferBufTemplate.Memory.Length = length;
    memXferBufTemplate.Memory.TheMem = memory;
    // Rounded up to whole bytes: 10 pixels of 1 bit give 17 / 8 = 2, and 3 pixels of 24 bits give
    // 79 / 8 = 9. The product is formed in 64 bits, because a wide image could overflow 32.
    int32_t nBytePerRow = static_cast<int32_t>(
        (static_cast<int64_t>(m_lastImageInfo.BitsPerPixel) * m_lastImageInfo.ImageWidth + 7) / 8);
    WriteLog(kUnitTwainApp, "nBytePerRow is : %d", nBytePerRow);
    WriteLog(kUnitTwainApp, "app: starting the memory transfer...");
    MemoryImageSink sink(name, target);
    bool abandoned = false;
    int repeats = 0;
    rc = TWRC_FAILURE;
    for (;;) {
      // A fresh copy for each strip, because the source overwrites the fields with what it
      // delivered.
      TW_IMAGEMEMXFER memXferBuf = memXferBufTemplate;
      WriteLog(kUnitTwainApp, "sizeof(memXferBufTemplate) is : %d", static_cast<int>(sizeof memXferBufTemplate));
      // Cleared so that bytes the source leaves unset come out as zero and not as remains of the
      // previous strip.
      std::memset(memory, 0, length);
      WriteLog(kUnitTwainApp, "memXferBuf.Memory.Length is : %d", static_cast<int>(memXferBuf.Memory.Length));
      rc = callDSM(&m_appIdentity, m_openSource, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &memXferBuf);
      WriteLog(kUnitTwainApp, "DSM_Entry twrc is : %d", rc);
      if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) {
        repeats = 0;
        // Must come before any row is read: the copying below relies on the row count and row
        // length that the source reported.
        if (!StripIsSound(memXferBuf, length, nBytePerRow, m_lastImageInfo.ImageLength)) {
          WriteLog(kUnitTwainApp, "strip of %u rows of %u bytes does not fit the image; image abandoned",
                   memXferBuf.Rows, memXferBuf.BytesPerRow);
          abandoned = true;
          break;
        }
        // The file is created with the first sound strip, so a transfer that fails earlier has
        // nothing to remove.
        if (!sink.started()) {
          WriteLog(kUnitTwainApp, "test 0");
          m_DSMState = 7;
          if (!sink.Begin(m_lastImageInfo, nBytePerRow)) {
            WriteLog(kUnitTwainApp, "could not create %s as %s", name.c_str(), PageFormatName(target));
            abandoned = true;
            break;
          }
        }
        WriteLog(kUnitTwainApp, "memXferBuf.Rows is : %d", static_cast<int>(memXferBuf.Rows));
        // Steps by the source's row length while the sink takes just the image's bytes. With
        // 9-byte rows padded to 16, rows start at 0, 16 and 32, and the 7 bytes after each are
        // skipped.
        for (TW_UINT32 r = 0; r < memXferBuf.Rows; ++r)
          sink.AddRow(memory + static_cast<size_t>(r) * memXferBuf.BytesPerRow);
        WriteLog(kUnitTwainApp, "twrc is : %d", rc);
        if (rc == TWRC_XFERDONE) {
          WriteLog(kUnitTwainApp, "test 1");
          // A page that cannot be written does not count as abandoned: the source has delivered it
          // completely, so the transfer is ended normally and the next image follows.
          bool written = sink.Finish();
          WriteLog(kUnitTwainApp, "test 2");
          WriteLog(kUnitTwainApp, "test 3");
          if (written)
            WriteLog(kUnitTwainApp, "app: File \"%s\" saved...", name.c_str());
          else
            WriteLog(kUnitTwainApp, "could not write %s", name.c_str());  // the image is lost; the scan goes on
          updateEXTIMAGEINFO();
          break;
        }
      } else if (rc == TWRC_CANCEL) {
        WriteLog(kUnitTwainApp, "Canceled transfer while trying to get a strip of data from the source!");
        break;
      } else if (rc == TWRC_FAILURE) {
        WriteLog(kUnitTwainApp, "Error while trying to get a strip of data from the source!");
        break;
      } else if (++repeats >= kMaxRepeats) {
        break;
      }
    }
    // An image that did not arrive whole leaves no file whose header
    // claims the whole image.
    if (abandoned || rc != TWRC_XFERDONE) sink.Abandon();
    // Released before the check below, so the failure path frees the buffer too. The next image
    // asks for the sizes again and allocates its own.
    DSM_UnlockMemory(buffer);
    DSM_Free(buffer);
    // Leaves with pending still true, so the code after the loop ends the open transfer and drops
    // the rest.
    if (abandoned || rc != TWRC_XFERDONE) {
      WriteLog(kUnitTwainApp, "TWRC_XFERDONE != twrc");
      break;
    }
    WriteLog(kUnitTwainApp, "app: Checking to see if there are more images to transfer...");
    TW_PENDINGXFERS pendxfers{};
    rc = callDSM(&m_appIdentity, m_openSource, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pendxfers);
    if (rc == TWRC_SUCCESS) {
      WriteLog(kUnitTwainApp, "app: Remaining images to transfer: %u", pendxfers.Count);
      if (pendxfers.Count == 0) {
        pending = false;
        WriteLog(kUnitTwainApp, "0 == pendxfers.Count");
      }
    } else {
      WriteLog(kUnitTwainApp, "failed to properly end the transfer");
      // Cleared although images may be left: MSG_ENDXFER has just failed, and
      // abortPendingTransfers would begin by sending it again.
      pending = false;
    }
  }
  if (pending) abortPendingTransfers();
  // Back from the 7 set at the first strip to 5, the TWAIN state of an enabled source without a
  // pending transfer.
  m_DSMState = 5;
  WriteLog(kUnitTwainApp, "app: DONE!");
}

}  // namespace velmora
