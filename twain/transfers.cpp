// The three transfers that StartScan runs once the source has images.
#include "dib_file.h"
#include "dsm_interface.h"
#include "scanner_log.h"
#include "strip_check.h"
#include "tiff_writer.h"
#include "twain_app.h"

#include <w32/module.h>
#include <w32/path.h>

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

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

void RemoveFile(const std::string& name) { remove(w32::ToHostPath(name).c_str()); }

}  // namespace

bool TwainApp::updateIMAGEINFO() {
  std::memset(&m_lastImageInfo, 0, sizeof m_lastImageInfo);
  return callDSM(&m_appIdentity, m_openSource, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &m_lastImageInfo) ==
         TWRC_SUCCESS;
}

void TwainApp::abortPendingTransfers() {
  TW_PENDINGXFERS pending{};
  callDSM(&m_appIdentity, m_openSource, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
  if (pending.Count != 0) {
    std::memset(&pending, 0, sizeof pending);
    callDSM(&m_appIdentity, m_openSource, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
  }
}

void TwainApp::ConvertFile(const std::string& source, const std::string& destination) {
  if (m_libraryFolder.empty()) return;  // only ever from this library's folder
  std::string path = m_libraryFolder + "PicConversion.dll";
  HMODULE library = LoadLibraryA(path.c_str());
  if (!library) return;
  auto saveImage = reinterpret_cast<SaveImageFn>(GetProcAddress(library, "saveImage"));
  if (saveImage) saveImage(source.c_str(), destination.c_str());
  FreeLibrary(library);
}

void TwainApp::transferNative(TW_UINT16 format, const char* picName) {
  WriteLog(kUnitTwainApp, "app: Starting a TWSX_NATIVE transfer...");
  WriteLog(kUnitTwainApp, "pExt is %s", fileFormatExtension(format));
  bool pending = true;
  int repeats = 0;
  while (pending) {
    ++m_transferCount;
    if (!updateIMAGEINFO()) break;
    TW_HANDLE handle = nullptr;
    TW_UINT16 rc = callDSM(&m_appIdentity, m_openSource, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
    if (rc == TWRC_CANCEL || rc == TWRC_FAILURE) break;
    if (rc != TWRC_XFERDONE) {
      if (++repeats >= kMaxRepeats) break;
      continue;
    }
    repeats = 0;
    size_t blockSize = DSM_MemorySize(handle);
    auto* dib = static_cast<const uint8_t*>(DSM_LockMemory(handle));
    if (!dib) {
      DSM_Free(handle);
      break;
    }
    std::string name;
    DibLayout layout;
    if (!FormFileName(picName, format, true, &name)) {
      // refused and logged; the image is lost
    } else if (!PrepareDib(dib, blockSize, &layout)) {
      WriteLog(kUnitTwainApp, "the source's bitmap for %s is not valid", name.c_str());
    } else {
      WriteLog(kUnitTwainApp, "szOutFileName is %s", name.c_str());
      std::unique_ptr<FILE, FileCloser> file(fopen(w32::ToHostPath(name).c_str(), "wb"));
      if (!file) {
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
        written = fclose(file.release()) == 0 && written;
        if (written) {
          WriteLog(kUnitTwainApp, "app: File \"%s\" saved...", name.c_str());
        } else {
          WriteLog(kUnitTwainApp, "could not write %s", name.c_str());
          RemoveFile(name);
        }
      }
    }
    DSM_UnlockMemory(handle);
    DSM_Free(handle);
    WriteLog(kUnitTwainApp, "updateEXTIMAGEINFO");
    WriteLog(kUnitTwainApp, "updateEXTIMAGEINFO ok");
    TW_PENDINGXFERS pendxfers{};
    rc = callDSM(&m_appIdentity, m_openSource, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pendxfers);
    WriteLog(kUnitTwainApp, "DSM_Entry twrc is %d", rc);
    if (rc != TWRC_SUCCESS || pendxfers.Count == 0) pending = false;
  }
  WriteLog(kUnitTwainApp, "bPendingXfers is %d", pending ? 1 : 0);
  if (pending) abortPendingTransfers();
  m_DSMState = 5;
  WriteLog(kUnitTwainApp, "app: DONE!");
}

void TwainApp::transferFile(TW_UINT16 format, const char* picName) {
  WriteLog(kUnitTwainApp, "app: Starting a TWSX_FILE transfer...");
  WriteLog(kUnitTwainApp, "fileformat is %d", format);
  WriteLog(kUnitTwainApp, "picName is %s", picName);
  WriteLog(kUnitTwainApp, "pExt is %s", fileFormatExtension(format));
  TW_SETUPFILEXFER filexfer{};
  std::string name;
  bool multi = format == TWFF_TIFFMULTI;
  auto setName = [&](const std::string& text) {
    std::memset(filexfer.FileName, 0, sizeof filexfer.FileName);
    std::memcpy(filexfer.FileName, text.data(), text.size());  // FormFileName keeps it below 256
  };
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
    if (m_picFormat == 0) {
      WriteLog(kUnitTwainApp, "test jpg");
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

void TwainApp::transferMemory(TW_UINT16 format, const char* picName) {
  WriteLog(kUnitTwainApp, "picName is %s", picName);
  WriteLog(kUnitTwainApp, "pExt is %s", fileFormatExtension(format));
  bool pending = true;
  while (pending) {
    ++m_transferCount;
    if (!updateIMAGEINFO()) {
      WriteLog(kUnitTwainApp, "updateIMAGEINFO break");
      break;
    }
    std::string name;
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
    memXferBufTemplate.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    memXferBufTemplate.Memory.Length = length;
    memXferBufTemplate.Memory.TheMem = memory;
    int32_t nBytePerRow = static_cast<int32_t>(
        (static_cast<int64_t>(m_lastImageInfo.BitsPerPixel) * m_lastImageInfo.ImageWidth + 7) / 8);
    WriteLog(kUnitTwainApp, "nBytePerRow is : %d", nBytePerRow);
    WriteLog(kUnitTwainApp, "app: starting the memory transfer...");
    std::unique_ptr<CTiffWriter> writer;
    bool abandoned = false;
    int repeats = 0;
    rc = TWRC_FAILURE;
    for (;;) {
      TW_IMAGEMEMXFER memXferBuf = memXferBufTemplate;
      WriteLog(kUnitTwainApp, "sizeof(memXferBufTemplate) is : %d", static_cast<int>(sizeof memXferBufTemplate));
      std::memset(memory, 0, length);
      WriteLog(kUnitTwainApp, "memXferBuf.Memory.Length is : %d", static_cast<int>(memXferBuf.Memory.Length));
      rc = callDSM(&m_appIdentity, m_openSource, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &memXferBuf);
      WriteLog(kUnitTwainApp, "DSM_Entry twrc is : %d", rc);
      if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) {
        repeats = 0;
        if (!StripIsSound(memXferBuf, length, nBytePerRow, m_lastImageInfo.ImageLength)) {
          WriteLog(kUnitTwainApp, "strip of %u rows of %u bytes does not fit the image; image abandoned",
                   memXferBuf.Rows, memXferBuf.BytesPerRow);
          abandoned = true;
          break;
        }
        if (!writer) {
          WriteLog(kUnitTwainApp, "test 0");
          m_DSMState = 7;
          writer = std::make_unique<CTiffWriter>(name, m_lastImageInfo.ImageWidth, m_lastImageInfo.ImageLength,
                                                 m_lastImageInfo.BitsPerPixel, nBytePerRow);
          writer->m_xResolution[0] = static_cast<uint32_t>(m_lastImageInfo.XResolution.Whole);
          writer->m_xResolution[1] = 1;
          writer->m_yResolution[0] = static_cast<uint32_t>(m_lastImageInfo.YResolution.Whole);
          writer->m_yResolution[1] = 1;
          if (!writer->writeHeader()) {
            WriteLog(kUnitTwainApp, "could not create %s", name.c_str());
            abandoned = true;
            break;
          }
        }
        WriteLog(kUnitTwainApp, "memXferBuf.Rows is : %d", static_cast<int>(memXferBuf.Rows));
        for (TW_UINT32 r = 0; r < memXferBuf.Rows; ++r)
          writer->writeData(memory + static_cast<size_t>(r) * memXferBuf.BytesPerRow,
                            static_cast<uint32_t>(nBytePerRow));
        WriteLog(kUnitTwainApp, "twrc is : %d", rc);
        if (rc == TWRC_XFERDONE) {
          WriteLog(kUnitTwainApp, "test 1");
          if (writer) {
            writer->close();
            WriteLog(kUnitTwainApp, "test 2");
          }
          WriteLog(kUnitTwainApp, "test 3");
          WriteLog(kUnitTwainApp, "app: File \"%s\" saved...", name.c_str());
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
    if (writer) writer->close();
    // An image that did not arrive whole leaves no file whose header
    // claims the whole image.
    if (writer && (abandoned || rc != TWRC_XFERDONE)) RemoveFile(name);
    writer.reset();
    DSM_UnlockMemory(buffer);
    DSM_Free(buffer);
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
      pending = false;
    }
  }
  if (pending) abortPendingTransfers();
  m_DSMState = 5;
  WriteLog(kUnitTwainApp, "app: DONE!");
}

}  // namespace velmora
