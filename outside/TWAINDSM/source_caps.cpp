// Capability negotiation of a source: one-value, enumeration and range
// containers in global memory, and one-value sets in state 4.
#include "source.h"

#include <w32/memory.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace twaindsm {
namespace {

// Carries the two 16-bit halves of a TW_FIX32 unchanged in one 32-bit item. This is a copy of
// bits, not a conversion: on a little-endian machine 200.5 becomes 0x800000C8, with the fraction
// in the upper half.
TW_UINT32 FixBits(TW_FIX32 f) {
  TW_UINT32 v;
  std::memcpy(&v, &f, 4);
  return v;
}

TW_FIX32 FixFromBits(TW_UINT32 v) {
  TW_FIX32 f;
  std::memcpy(&f, &v, 4);
  return f;
}

// GHND gives zeroed, movable memory, so it must be locked before it is written and unlocked before
// the handle is handed over. The caller owns the handle; null means the allocation failed.
TW_HANDLE OneValue(TW_UINT16 itemType, TW_UINT32 item) {
  TW_HANDLE h = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
  if (!h) return nullptr;
  auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(h));
  one->ItemType = itemType;
  one->Item = item;
  GlobalUnlock(h);
  return h;
}

// A frame of four fixed-point numbers takes 16 bytes and does not fit the 4-byte item of
// TW_ONEVALUE. It is laid out by hand as the 2-byte type followed by the frame, the same layout
// that SetCapability reads.
TW_HANDLE FrameValue(const TW_FRAME& frame) {
  TW_HANDLE h = GlobalAlloc(GHND, 2 + sizeof(TW_FRAME));
  if (!h) return nullptr;
  auto* bytes = static_cast<uint8_t*>(GlobalLock(h));
  TW_UINT16 type = TWTY_FRAME;
  std::memcpy(bytes, &type, 2);
  std::memcpy(bytes + 2, &frame, sizeof frame);
  GlobalUnlock(h);
  return h;
}

// An enumeration of 2-byte or 4-byte items.
TW_HANDLE Enumeration(TW_UINT16 itemType, const std::vector<TW_UINT32>& items, size_t current) {
  // Items arrive as 32-bit values and are packed to the width of their type: three 16-bit items
  // take 6 bytes after the header, three TWTY_FIX32 items take 12.
  size_t width = itemType == TWTY_FIX32 ? 4 : 2;
  TW_HANDLE h = GlobalAlloc(GHND, offsetof(TW_ENUMERATION, ItemList) + width * items.size());
  if (!h) return nullptr;
  auto* e = static_cast<TW_ENUMERATION*>(GlobalLock(h));
  e->ItemType = itemType;
  e->NumItems = static_cast<TW_UINT32>(items.size());
  e->CurrentIndex = static_cast<TW_UINT32>(current);
  e->DefaultIndex = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (width == 4) {
      std::memcpy(e->ItemList + i * 4, &items[i], 4);
    } else {
      TW_UINT16 v = static_cast<TW_UINT16>(items[i]);
      std::memcpy(e->ItemList + i * 2, &v, 2);
    }
  }
  GlobalUnlock(h);
  return h;
}

TW_HANDLE Array16(const std::vector<TW_UINT16>& items) {
  TW_HANDLE h = GlobalAlloc(GHND, offsetof(TW_ARRAY, ItemList) + 2 * items.size());
  if (!h) return nullptr;
  auto* a = static_cast<TW_ARRAY*>(GlobalLock(h));
  a->ItemType = TWTY_UINT16;
  a->NumItems = static_cast<TW_UINT32>(items.size());
  std::memcpy(a->ItemList, items.data(), 2 * items.size());
  GlobalUnlock(h);
  return h;
}

TW_HANDLE Range(TW_UINT16 itemType, TW_UINT32 lo, TW_UINT32 hi, TW_UINT32 step, TW_UINT32 current) {
  TW_HANDLE h = GlobalAlloc(GHND, sizeof(TW_RANGE));
  if (!h) return nullptr;
  auto* r = static_cast<TW_RANGE*>(GlobalLock(h));
  r->ItemType = itemType;
  r->MinValue = lo;
  r->MaxValue = hi;
  r->StepSize = step;
  // Default and current are the same value, so a query for the default reports what is set now.
  r->DefaultValue = current;
  r->CurrentValue = current;
  GlobalUnlock(h);
  return h;
}

// A value that is not in the list gives 0, which keeps the index valid for a list that has
// entries.
template <class T>
size_t IndexOf(const std::vector<T>& items, T value) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == value) return i;
  return 0;
}

}  // namespace

TW_UINT16 Source::EffectiveCompressionFor(TW_UINT16 format) const {
  // JPEG only inside JFIF and PDF files; a JFIF file is always JPEG.
  if (format == TWFF_JFIF) return TWCP_JPEG;
  // The request is stored apart from the format: JPEG asked for while TIFF is chosen has no effect
  // yet, but applies once the format becomes PDF.
  if (format == TWFF_PDF) return compression_;
  return TWCP_NONE;
}

// Builds the container for a capability from the negotiated values. A null result has two
// meanings, told apart by `known`: false for a capability that is not handled, true when memory
// ran out. The kind of container built here must agree with ContainerTypeOf.
TW_HANDLE Source::CurrentContainer(TW_UINT16 cap, const DsmScript& script, bool* known) const {
  *known = true;
  switch (cap) {
    case CAP_XFERCOUNT:
      // Going through 16 bits turns -1 into 0xFFFF instead of filling all 32 bits of the item.
      return OneValue(TWTY_INT16, static_cast<TW_UINT16>(xferCount_));
    case CAP_DUPLEXENABLED:
      return OneValue(TWTY_BOOL, duplex_ ? 1 : 0);
    case CAP_CAMERASIDE:
      return OneValue(TWTY_UINT16, TWCS_BOTH);
    case ICAP_UNITS:
      return OneValue(TWTY_UINT16, TWUN_INCHES);
    case ICAP_BITDEPTH:
      // Bits per sample, so colour reports 8 and not 24.
      return OneValue(TWTY_UINT16, pixelType_ == TWPT_BW ? 1 : 8);
    case ICAP_FRAMES:
      return FrameValue(frame_);
    case ICAP_SUPPORTEDEXTIMAGEINFO:
      return Array16(SupportedExtImageInfo());
    case ICAP_PIXELTYPE:
      // The value itself serves as the index because the list is in the order of the constants, 0
      // to 2. The transfer mechanisms below rely on the same thing; a reordered list would need
      // IndexOf.
      return Enumeration(TWTY_UINT16, {TWPT_BW, TWPT_GRAY, TWPT_RGB}, pixelType_);
    case ICAP_XFERMECH:
      return Enumeration(TWTY_UINT16, {TWSX_NATIVE, TWSX_FILE, TWSX_MEMORY}, xferMech_);
    case ICAP_IMAGEFILEFORMAT: {
      std::vector<TW_UINT32> formats = {TWFF_TIFF, TWFF_BMP, TWFF_JFIF, TWFF_PNG, TWFF_PDF};
      return Enumeration(TWTY_UINT16, formats, IndexOf<TW_UINT32>(formats, fileFormat_));
    }
    case ICAP_COMPRESSION: {
      bool jpegOffered = fileFormat_ == TWFF_JFIF || fileFormat_ == TWFF_PDF;
      std::vector<TW_UINT32> kinds = {TWCP_NONE};
      if (jpegOffered) kinds.push_back(TWCP_JPEG);
      // Uses the compression in effect, not the one requested: for JFIF the list is none and JPEG,
      // and JPEG is current even if none was asked for.
      return Enumeration(TWTY_UINT16, kinds, IndexOf<TW_UINT32>(kinds, EffectiveCompression()));
    }
    case ICAP_XRESOLUTION:
    case ICAP_YRESOLUTION: {
      double current = cap == ICAP_XRESOLUTION ? xResolution_ : yResolution_;
      std::vector<double> list = script.Resolutions();
      std::string kind = script.script.Text("resolution_container", "enumeration");
      if (kind == "onevalue") return OneValue(TWTY_FIX32, FixBits(TwFix32(current)));
      // The ends of the list become the limits of the range, in steps of 1, so the list must have
      // entries and run from low to high.
      if (kind == "range")
        return Range(TWTY_FIX32, FixBits(TwFix32(list.front())), FixBits(TwFix32(list.back())),
                     FixBits(TwFix32(1)), FixBits(TwFix32(current)));
      std::vector<TW_UINT32> items;
      size_t index = 0;
      for (size_t i = 0; i < list.size(); ++i) {
        items.push_back(FixBits(TwFix32(list[i])));
        // The tolerance absorbs the rounding of a resolution that was set as a fixed-point number.
        // When nothing matches, the index stays at the first entry.
        if (std::fabs(list[i] - current) < 0.01) index = i;
      }
      return Enumeration(TWTY_FIX32, items, index);
    }
    default:
      *known = false;
      return nullptr;
  }
}

// The three queries share one answer, the full container with its current value. The request
// structure is filled in after the container exists, so a failed query leaves it as it was.
Answer Source::Capability(TW_UINT16 msg, TW_CAPABILITY* cap, const DsmScript& script) {
  if (!cap) return {TWRC_FAILURE, TWCC_BADVALUE};
  switch (msg) {
    case MSG_GET:
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT: {
      bool known = false;
      TW_HANDLE h = CurrentContainer(cap->Cap, script, &known);
      if (!known) return {TWRC_FAILURE, TWCC_CAPUNSUPPORTED};
      if (!h) return {TWRC_FAILURE, TWCC_LOWMEMORY};
      cap->hContainer = h;
      cap->ConType = ContainerTypeOf(cap->Cap, script);
      return {TWRC_SUCCESS, TWCC_SUCCESS};
    }
    case MSG_SET:
      // State 4 is open but not enabled. Enable copies the settings for the worker, so a change
      // during a batch would not reach the pages being scanned.
      if (state_ != 4) return {TWRC_FAILURE, TWCC_SEQERROR};
      return SetCapability(cap->Cap, *cap);
    default:
      return {TWRC_FAILURE, TWCC_CAPBADOPERATION};
  }
}

// The application uses this type to interpret the memory behind the handle, so each case has to
// match what CurrentContainer builds, including the script's choice for resolutions.
TW_UINT16 Source::ContainerTypeOf(TW_UINT16 cap, const DsmScript& script) {
  switch (cap) {
    case ICAP_PIXELTYPE:
    case ICAP_XFERMECH:
    case ICAP_IMAGEFILEFORMAT:
    case ICAP_COMPRESSION:
      return TWON_ENUMERATION;
    case ICAP_SUPPORTEDEXTIMAGEINFO:
      return TWON_ARRAY;
    case ICAP_XRESOLUTION:
    case ICAP_YRESOLUTION: {
      std::string kind = script.script.Text("resolution_container", "enumeration");
      return kind == "onevalue" ? TWON_ONEVALUE : kind == "range" ? TWON_RANGE : TWON_ENUMERATION;
    }
    default:
      return TWON_ONEVALUE;
  }
}

// Takes one-value containers and reads them by byte offset: type at 0, value at 2. The value is
// copied out before the unlock, then checked for each capability, and a refused value leaves the
// stored setting unchanged.
Answer Source::SetCapability(TW_UINT16 cap, const TW_CAPABILITY& request) {
  if (request.ConType != TWON_ONEVALUE || !request.hContainer) return {TWRC_FAILURE, TWCC_BADVALUE};
  SIZE_T size = GlobalSize(request.hContainer);
  auto* bytes = static_cast<const uint8_t*>(GlobalLock(request.hContainer));
  if (!bytes || size < 2) return {TWRC_FAILURE, TWCC_BADVALUE};
  TW_UINT16 itemType;
  std::memcpy(&itemType, bytes, 2);
  TW_UINT32 item = 0;
  TW_FRAME frame{};
  // A frame needs 18 bytes in all; other types need 6.
  bool isFrame = itemType == TWTY_FRAME && size >= 2 + sizeof(TW_FRAME);
  if (isFrame)
    std::memcpy(&frame, bytes + 2, sizeof frame);
  else if (size >= 6)
    std::memcpy(&item, bytes + 2, 4);
  GlobalUnlock(request.hContainer);
  // An application may fill just the low part of the item, so the rest is cleared by type:
  // 0xCCCC0002 as TWTY_UINT16 becomes 2.
  if (itemType == TWTY_INT16 || itemType == TWTY_UINT16 || itemType == TWTY_BOOL) item &= 0xFFFF;
  if (itemType == TWTY_INT8 || itemType == TWTY_UINT8) item &= 0xFF;

  const Answer ok{TWRC_SUCCESS, TWCC_SUCCESS}, bad{TWRC_FAILURE, TWCC_BADVALUE};
  switch (cap) {
    case ICAP_XFERMECH:
      // The item is unsigned and the accepted constants run from 0 without a gap, so one upper
      // bound is enough.
      if (item > TWSX_MEMORY) return bad;
      xferMech_ = static_cast<TW_UINT16>(item);
      return ok;
    case ICAP_PIXELTYPE:
      if (item > TWPT_RGB) return bad;
      pixelType_ = static_cast<TW_UINT16>(item);
      return ok;
    case ICAP_IMAGEFILEFORMAT:
      if (item != TWFF_TIFF && item != TWFF_BMP && item != TWFF_JFIF && item != TWFF_PNG && item != TWFF_PDF)
        return bad;
      fileFormat_ = static_cast<TW_UINT16>(item);
      return ok;
    case ICAP_COMPRESSION:
      // Accepted whatever the file format is; EffectiveCompressionFor decides later whether it
      // applies.
      if (item != TWCP_NONE && item != TWCP_JPEG) return bad;
      compression_ = static_cast<TW_UINT16>(item);
      return ok;
    case ICAP_XRESOLUTION:
    case ICAP_YRESOLUTION: {
      // The bits mean a resolution just when the item is fixed-point: a plain integer 200 sent
      // under another type is refused, not converted.
      if (itemType != TWTY_FIX32) return bad;
      double dpi = TwFix32ToDouble(FixFromBits(item));
      if (dpi <= 0) return bad;
      (cap == ICAP_XRESOLUTION ? xResolution_ : yResolution_) = dpi;
      return ok;
    }
    case CAP_DUPLEXENABLED:
      // Turning duplex off succeeds on every device; turning it on needs a duplex source found
      // when the device was opened.
      if (item && !scanner_.HasDuplex()) return bad;
      duplex_ = item != 0;
      return ok;
    case CAP_XFERCOUNT: {
      // The cast brings the sign back after the masking: 0xFFFF becomes -1, which sets no limit of
      // its own. A count of 3 makes StartWorker stop at 3 pages, or earlier if the script's limit
      // is lower.
      TW_INT16 count = static_cast<TW_INT16>(item);
      if (count == 0 || count < -1) return bad;
      xferCount_ = count;
      return ok;
    }
    case ICAP_UNITS:
      // A single value is supported, so setting it changes nothing, but an application that sets
      // it explicitly gets a success.
      return item == TWUN_INCHES ? ok : bad;
    case CAP_CAMERASIDE:
      return item == TWCS_BOTH ? ok : bad;
    case ICAP_FRAMES:
      // Refuses a container of another type or one too short to hold the whole frame, in which
      // case `frame` is still all zeros.
      if (!isFrame) return bad;
      frame_ = frame;
      return ok;
    default:
      return {TWRC_FAILURE, TWCC_CAPUNSUPPORTED};
  }
}

}  // namespace twaindsm
