// Image file names: "<picName>_<nn><ext>", the extension following the
// chosen file format.
#include "scanner_log.h"
#include "twain_app.h"

#include <cstdio>

namespace velmora {

// A listed format returns a string literal. An unlisted one returns text in a per-thread buffer
// that the fourth such call on the same thread overwrites, so a caller copies it soon, as
// FormFileName does through snprintf.
const char* fileFormatExtension(TW_UINT16 format) {
  switch (format) {
    case TWFF_TIFF:
    case TWFF_TIFFMULTI: return ".tif";
    case TWFF_PICT: return ".pict";
    case TWFF_BMP: return ".bmp";
    case TWFF_XBM: return ".xbm";
    case TWFF_JFIF: return ".jpg";
    case TWFF_FPX: return ".fpx";
    case TWFF_PNG: return ".png";
    case TWFF_SPIFF: return ".spiff";
    case TWFF_EXIF: return ".exif";
    case TWFF_PDF:
    case TWFF_PDFA:
    case TWFF_PDFA2: return ".pdf";
    case TWFF_JP2: return ".jp2";
    case 12: return ".jpn";
    case TWFF_JPX: return ".jpx";
    case TWFF_DEJAVU: return ".dejavu";
    default: {
      // Three buffers used in turn, so a few texts can be alive at once.
      static thread_local char buffers[3][1024];
      static thread_local int next = 0;
      char* out = buffers[next];
      next = (next + 1) % 3;
      snprintf(out, 1024, ".0x:%04X", format);
      return out;
    }
  }
}

// `*name` is assigned only on success. The two digits are a minimum width: count 7 gives "_07",
// count 100 gives "_100".
bool TwainApp::FormFileName(const char* picName, TW_UINT16 format, bool numbered, std::string* name) const {
  char buffer[256];
  int n = numbered ? snprintf(buffer, sizeof buffer, "%s_%02d%s", picName, m_transferCount,
                              fileFormatExtension(format))
                   : snprintf(buffer, sizeof buffer, "%s%s", picName, fileFormatExtension(format));
  // snprintf returns the length it wanted, without the terminator: 255 characters still fit, while
  // 256 or more mean the text was cut.
  if (n < 0 || n >= static_cast<int>(sizeof buffer)) {
    WriteLog(kUnitTwainApp, "file name for %s is too long", picName);
    return false;
  }
  *name = buffer;
  return true;
}

}  // namespace velmora
