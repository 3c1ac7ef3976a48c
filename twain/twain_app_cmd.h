// TwainAppCMD: the session with the twelve capability records the scanner
// control negotiates, its setters and the choice of transfer mechanism.
#pragma once

#include "twain_app.h"

namespace velmora {

// The overrides replace the session steps of TwainApp; the members it adds deal with capability
// negotiation.
class TwainAppCMD : public TwainApp {
 public:
  TwainAppCMD();
  ~TwainAppCMD() override;

  void openSource(int id) override;
  void closeSource() override;
  void startScan(const char* picName) override;

  // The overloads differ in how the value travels: an integer goes with its TWTY code in
  // `itemType`, while a TW_FIX32 or a TW_FRAME is passed as its own structure. The frame form
  // takes no capability argument.
  TW_UINT16 setCapOneValue(TW_UINT16 cap, TW_UINT32 value, TW_UINT16 itemType);
  TW_UINT16 setCapOneValue(TW_UINT16 cap, const TW_FIX32& value);
  TW_UINT16 setCapOneValue(const TW_FRAME& frame);
  bool readCurrentValue(TW_CAPABILITY& record, TW_UINT32* value);
  void readCaps();
  void freeCaps();

  TW_UINT16 setXferMech(TW_UINT16 mechanism);
  TW_UINT16 setPixelType(TW_UINT16 type);
  TW_UINT16 setFileFormat(TW_UINT16 format);
  TW_UINT16 setDuplexEnabled(TW_BOOL flag);

  // The exports' setters.
  void SetResolution(int32_t dpi);
  void SetFormat(int32_t format);
  int32_t SetColorMode(int32_t mode);
  int32_t SetSide(int32_t side);

  // Value-initialised, as are the records below, so each starts with a null container handle.
  TW_CAPABILITY m_CAP_XFERCOUNT{};
  TW_CAPABILITY m_ICAP_XFERMECH{};
  TW_CAPABILITY m_ICAP_IMAGEFILEFORMAT{};
  TW_CAPABILITY m_ICAP_COMPRESSION{};
  TW_CAPABILITY m_ICAP_UNITS{};
  TW_CAPABILITY m_ICAP_PIXELTYPE{};
  TW_CAPABILITY m_ICAP_BITDEPTH{};
  TW_CAPABILITY m_ICAP_XRESOLUTION{};
  TW_CAPABILITY m_ICAP_YRESOLUTION{};
  TW_CAPABILITY m_ICAP_FRAMES{};
  TW_CAPABILITY m_CAP_CAMERASIDE{};
  TW_CAPABILITY m_CAP_DUPLEXENABLED{};
  TW_UINT16 m_fileFormat = TWFF_TIFF;

 private:
  void FreeRecord(TW_CAPABILITY& record);
  // `size` has to agree with `itemType`, since `value` is untyped: 2 bytes for TWTY_UINT16, 4 for
  // TWTY_FIX32, 16 for TWTY_FRAME.
  TW_UINT16 SendOneValue(TW_UINT16 cap, TW_UINT16 itemType, const void* value, size_t size, bool logRefusal);
};

extern TwainAppCMD* gpTwainApplicationCMD;

}  // namespace velmora
