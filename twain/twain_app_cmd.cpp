/*
 * Adds capability handling to the TWAIN session: it keeps a record for each setting it uses, sends
 * new values to the source and picks the transfer for a scan. Opening a source fills the records
 * through readCaps, and closing it frees their containers first. Each setter sends a one-value
 * container with MSG_SET and then reads back that capability and those tied to it, so the records
 * follow what the source reports. The chosen file format, colour mode and transfer mode are kept
 * until startScan uses them.
 */
#include "twain_app_cmd.h"

#include "cap_containers.h"
#include "dsm_interface.h"
#include "scanner_log.h"

#include <algorithm>
#include <cstring>

namespace velmora {

// sourceCallback reaches the session through this pointer, and rejects every message while it is
// null.
TwainAppCMD* gpTwainApplicationCMD = nullptr;

namespace {

// Index of a resolution in the source's list, as the control asks for it.
TW_UINT32 ResolutionIndex(int32_t dpi) {
  // The result is a position, not a resolution: 300 gives index 4, and the value sent is whatever
  // the source lists there. 200 and any unlisted number fall to index 2.
  switch (dpi) {
    case 100: return 0;
    case 150: return 1;
    case 240: return 3;
    case 300: return 4;
    case 400: return 5;
    case 600: return 6;
    default: return 2;
  }
}

}  // namespace

TwainAppCMD::TwainAppCMD() = default;

TwainAppCMD::~TwainAppCMD() {
  // Containers go back to the manager only while it is there to take them.
  if (g_dsmLibrary) freeCaps();
}

void TwainAppCMD::openSource(int id) {
  TwainApp::openSource(id);
  // The base method reports failure only through the state. State 4 also holds when a source was
  // already open, in which case the records are just read again.
  if (m_DSMState == 4) readCaps();
}

void TwainAppCMD::closeSource() {
  // Must come before the base call, since freeCaps does nothing once the state has dropped below
  // 4.
  freeCaps();
  TwainApp::closeSource();
}

void TwainAppCMD::FreeRecord(TW_CAPABILITY& record) {
  if (record.hContainer) DSM_Free(record.hContainer);
  record.hContainer = nullptr;
}

// Sends MSG_SET with a one-value container of `itemType` holding `size`
// bytes of `value` (none for other item types of the integer variant).
TW_UINT16 TwainAppCMD::SendOneValue(TW_UINT16 cap, TW_UINT16 itemType, const void* value, size_t size,
                                    bool logRefusal) {
  // Two bytes hold the item type and at least four the value, the smallest one-value container. A
  // 2-byte item therefore takes 2 + 4 = 6 bytes, and a 16-byte frame takes 2 + 16 = 18.
  TW_HANDLE h = DSM_Alloc(static_cast<TW_UINT32>(2 + std::max<size_t>(size, 4)));
  if (!h) return TWRC_FAILURE;
  auto* bytes = static_cast<uint8_t*>(DSM_LockMemory(h));
  std::memcpy(bytes, &itemType, 2);
  if (size) std::memcpy(bytes + 2, value, size);
  TW_CAPABILITY request{cap, TWON_ONEVALUE, h};
  TW_UINT16 rc = callDSM(&m_appIdentity, m_openSource, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &request);
  if (rc == TWRC_FAILURE && logRefusal) WriteLog(kUnitTwainAppCmd, "Could not set capability");
  // The container stays ours after MSG_SET, so it is released here whether or not the source took
  // the value.
  DSM_UnlockMemory(h);
  DSM_Free(h);
  return rc;
}

// Types above TWTY_BOOL get width 0, so only the item type is written and the value is not copied.
// The overloads below serve TW_FIX32 and TW_FRAME.
TW_UINT16 TwainAppCMD::setCapOneValue(TW_UINT16 cap, TW_UINT32 value, TW_UINT16 itemType) {
  // Little-endian: the item's width of low bytes.
  size_t width = itemType <= TWTY_BOOL ? itemTypeSize(itemType) : 0;
  return SendOneValue(cap, itemType, &value, width, true);
}

TW_UINT16 TwainAppCMD::setCapOneValue(TW_UINT16 cap, const TW_FIX32& value) {
  return SendOneValue(cap, TWTY_FIX32, &value, sizeof value, false);
}

TW_UINT16 TwainAppCMD::setCapOneValue(const TW_FRAME& frame) {
  return SendOneValue(ICAP_FRAMES, TWTY_FRAME, &frame, sizeof frame, false);
}

// Writes to value only through ReadCurrentValue, so callers set a default beforehand and trust the
// result only on true. An empty record or an array container gives false.
bool TwainAppCMD::readCurrentValue(TW_CAPABILITY& record, TW_UINT32* value) {
  if (!record.hContainer) return false;
  if (record.ConType != TWON_ONEVALUE && record.ConType != TWON_RANGE && record.ConType != TWON_ENUMERATION)
    return false;
  size_t size = DSM_MemorySize(record.hContainer);
  auto* data = static_cast<const uint8_t*>(DSM_LockMemory(record.hContainer));
  ReadResult result = ReadCurrentValue(record.ConType, data, size, value);
  DSM_UnlockMemory(record.hContainer);
  if (result == ReadResult::kIndexOutsideList)
    WriteLog(kUnitTwainAppCmd, "CurrentIndex of capability %d is outside its list", record.Cap);
  return result == ReadResult::kValue;
}

void TwainAppCMD::readCaps() {
  if (m_DSMState < 4) return;
  // This array and caps are parallel: entry i of one belongs to entry i of the other. A new
  // capability needs a place in both, a higher loop bound and an entry in freeCaps.
  TW_CAPABILITY* records[] = {&m_CAP_XFERCOUNT,   &m_CAP_DUPLEXENABLED, &m_CAP_CAMERASIDE,
                              &m_ICAP_PIXELTYPE,  &m_ICAP_XFERMECH,     &m_ICAP_IMAGEFILEFORMAT,
                              &m_ICAP_COMPRESSION, &m_ICAP_UNITS,       &m_ICAP_BITDEPTH,
                              &m_ICAP_XRESOLUTION, &m_ICAP_YRESOLUTION, &m_ICAP_FRAMES};
  const TW_UINT16 caps[] = {CAP_XFERCOUNT,   CAP_DUPLEXENABLED, CAP_CAMERASIDE,       ICAP_PIXELTYPE,
                            ICAP_XFERMECH,   ICAP_IMAGEFILEFORMAT, ICAP_COMPRESSION, ICAP_UNITS,
                            ICAP_BITDEPTH,   ICAP_XRESOLUTION,  ICAP_YRESOLUTION,    ICAP_FRAMES};
  for (size_t i = 0; i < 12; ++i) {
    FreeRecord(*records[i]);  // a record read before hands its container back first
    // get_CAP sends the record as it stands, so Cap must name the capability before the call.
    records[i]->Cap = caps[i];
    records[i]->ConType = 0;
    get_CAP(*records[i]);
  }
}

void TwainAppCMD::freeCaps() {
  if (m_DSMState < 4) return;
  for (TW_CAPABILITY* r : {&m_CAP_XFERCOUNT, &m_ICAP_XFERMECH, &m_ICAP_IMAGEFILEFORMAT, &m_ICAP_COMPRESSION,
                           &m_ICAP_UNITS, &m_ICAP_PIXELTYPE, &m_ICAP_BITDEPTH, &m_ICAP_XRESOLUTION,
                           &m_ICAP_YRESOLUTION, &m_ICAP_FRAMES, &m_CAP_CAMERASIDE, &m_CAP_DUPLEXENABLED})
    FreeRecord(*r);
}

// Compression and file format are read again because the values a source offers for them can
// depend on the mechanism. The return value is that of the last read, where 0 does not prove that
// the mechanism was accepted; the log line comes from comparing the current value.
TW_UINT16 TwainAppCMD::setXferMech(TW_UINT16 mechanism) {
  setCapOneValue(ICAP_XFERMECH, mechanism, TWTY_UINT16);
  if (get_CAP(m_ICAP_XFERMECH) == 0) {
    WriteLog(kUnitTwainAppCmd, "get_CAP(m_ICAP_XFERMECH) success");
    TW_UINT32 current = 0;
    if (readCurrentValue(m_ICAP_XFERMECH, &current) && current == mechanism)
      WriteLog(kUnitTwainAppCmd, "XferMech successfully set!");
  }
  get_CAP(m_ICAP_COMPRESSION);
  return get_CAP(m_ICAP_IMAGEFILEFORMAT);
}

// The bit depth is read again as well, since it depends on the pixel type.
TW_UINT16 TwainAppCMD::setPixelType(TW_UINT16 type) {
  setCapOneValue(ICAP_PIXELTYPE, type, TWTY_UINT16);
  get_CAP(m_ICAP_PIXELTYPE);
  return get_CAP(m_ICAP_BITDEPTH);
}

TW_UINT16 TwainAppCMD::setFileFormat(TW_UINT16 format) {
  setCapOneValue(ICAP_IMAGEFILEFORMAT, format, TWTY_UINT16);
  TW_UINT32 current = 0;
  if (get_CAP(m_ICAP_IMAGEFILEFORMAT) == 0) readCurrentValue(m_ICAP_IMAGEFILEFORMAT, &current);
  return get_CAP(m_ICAP_COMPRESSION);
}

TW_UINT16 TwainAppCMD::setDuplexEnabled(TW_BOOL flag) {
  setCapOneValue(CAP_DUPLEXENABLED, flag, TWTY_BOOL);
  TW_UINT16 rc = get_CAP(m_CAP_DUPLEXENABLED);
  if (rc == 0 && m_CAP_DUPLEXENABLED.hContainer && m_CAP_DUPLEXENABLED.ConType == TWON_ENUMERATION)
    rc = get_CAP(m_CAP_DUPLEXENABLED);
  return rc;
}

void TwainAppCMD::SetResolution(int32_t dpi) {
  TW_UINT32 index = ResolutionIndex(dpi);
  WriteLog(kUnitScannerLib, "picSln:[%d]", static_cast<int>(index));
  // Refreshes the list first, so the index is applied to what the source offers now. Only an
  // enumeration has positions to pick from; for other containers the resolution stays as it is.
  readCaps();
  TW_CAPABILITY& record = m_ICAP_XRESOLUTION;
  if (!record.hContainer || record.ConType != TWON_ENUMERATION) return;
  size_t size = DSM_MemorySize(record.hContainer);
  auto* data = static_cast<const uint8_t*>(DSM_LockMemory(record.hContainer));
  if (!data) return;
  TW_UINT16 itemType;
  std::memcpy(&itemType, data, 2);
  // The result points into the locked container, so it may be used only until the unlock; that is
  // why the value is copied out into a local first.
  const uint8_t* element = EnumerationElement(data, size, index);
  if (!element) {
    // Neither read nor set: the list is shorter than the control expects.
    WriteLog(kUnitScannerLib, "resolution index %u is outside the source's list", index);
    DSM_UnlockMemory(record.hContainer);
    return;
  }
  if (itemType == TWTY_UINT16) {
    TW_UINT16 v;
    std::memcpy(&v, element, 2);
    WriteLog(kUnitScannerLib, "valUInt16:[%d]", v);
  } else if (itemType == TWTY_FIX32) {
    WriteLog(kUnitScannerLib, "pValFix32:[%d]", static_cast<int>(index));
  } else if (itemType == TWTY_FRAME) {
    WriteLog(kUnitScannerLib, "pValFrame:[%d]", static_cast<int>(index));
  }
  WriteLog(kUnitScannerLib, "_pCap->Cap:[%d]", record.Cap);
  TW_FIX32 value{};
  if (itemType == TWTY_FIX32) std::memcpy(&value, element, sizeof value);
  // Unlocked before the reads below free and replace this container.
  DSM_UnlockMemory(record.hContainer);
  // Only a TW_FIX32 list leads to a change; for other item types the lines above merely log. The
  // list's own bytes are sent back, so no rounding comes in.
  if (itemType == TWTY_FIX32) {
    setCapOneValue(ICAP_XRESOLUTION, value);
    get_CAP(m_ICAP_XRESOLUTION);
    get_CAP(m_ICAP_YRESOLUTION);
  }
}

void TwainAppCMD::SetFormat(int32_t format) {
  m_picFormat = format;
  setCapOneValue(ICAP_COMPRESSION, TWCP_JPEG, TWTY_UINT16);
  TW_UINT32 current = 0;
  if (get_CAP(m_ICAP_COMPRESSION) == 0) readCurrentValue(m_ICAP_COMPRESSION, &current);
  TW_UINT16 chosen;
  switch (format) {
    case 0: chosen = TWFF_JFIF; break;
    case 1: chosen = TWFF_TIFF; break;
    case 2: chosen = TWFF_BMP; break;
    case 3: chosen = TWFF_PDF; break;
    default: chosen = TWFF_TIFF; break;
  }
  setFileFormat(chosen);
  // startScan passes this to the transfer, so it holds the format asked for, whatever the source
  // answered.
  m_fileFormat = chosen;
}

int32_t TwainAppCMD::SetColorMode(int32_t mode) {
  m_picColorMode = mode;
  // 0 is black and white, 1 is grey, and every other number means colour. The stored mode is the
  // raw number, which startScan tests again.
  TW_UINT16 type = mode == 0 ? TWPT_BW : mode == 1 ? TWPT_GRAY : TWPT_RGB;
  return setPixelType(type);
}

// The sense is inverted: side 0 turns duplex on, and any other value turns it off.
int32_t TwainAppCMD::SetSide(int32_t side) { return setDuplexEnabled(side == 0 ? 1 : 0); }

void TwainAppCMD::startScan(const char* picName) {
  WriteLog(kUnitTwainAppCmd, "enter startScan");
  updateIMAGEINFO();
  if (m_DSMState != 6) {
    WriteLog(kUnitTwainAppCmd, "m_DSMState:%d", m_DSMState);
    return;
  }
  // Refreshes the m_ICAP_XFERMECH record that is read just below.
  setXferMech(TWSX_NATIVE);
  TW_UINT32 sourceMech = 0;
  if (!readCurrentValue(m_ICAP_XFERMECH, &sourceMech)) {
    WriteLog(kUnitTwainAppCmd, "Error: could not get the transfer mechanism");
    sourceMech = TWSX_FILE;
  }
  WriteLog(kUnitTwainAppCmd, "mech is %d", static_cast<int>(sourceMech));
  WriteLog(kUnitTwainAppCmd, "m_mechMode is %d", m_mechMode);
  WriteLog(kUnitTwainAppCmd, "m_picColorMode is %d", m_picColorMode);
  TW_UINT32 mech;
  // m_mechMode decides first, and colour matters only in mode 4. There, grey (1) goes native and
  // colour (2) goes to file, while a colour mode of 3 uses the mechanism the source reported. Mode
  // 0, like any unlisted one, gives a file transfer.
  switch (m_mechMode) {
    case 2: mech = TWSX_NATIVE; break;
    case 3: mech = TWSX_MEMORY; break;
    case 4:
      mech = m_picColorMode == 0 || m_picColorMode == 1 ? TWSX_NATIVE
             : m_picColorMode == 2                       ? TWSX_FILE
                                                         : sourceMech;
      break;
    default: mech = TWSX_FILE; break;
  }
  WriteLog(kUnitTwainAppCmd, "mech is %d", static_cast<int>(mech));
  if (mech == TWSX_NATIVE)
    transferNative(m_fileFormat, picName);
  else if (mech == TWSX_FILE)
    transferFile(m_fileFormat, picName);
  else if (mech == TWSX_MEMORY)
    transferMemory(m_fileFormat, picName);
  WriteLog(kUnitTwainAppCmd, "leave startScan");
}

}  // namespace velmora
