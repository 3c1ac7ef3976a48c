// Extended image information after each file or memory image: asked for,
// written out as text into m_extImageInfoText, never handed to a caller.
#include "cap_containers.h"
#include "dsm_interface.h"
#include "scanner_log.h"
#include "twain_app.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Pairs a number with its constant's name. The same type serves for information ids and for the
// values some of them take.
struct InfoName {
  TW_UINT16 id;
  const char* name;
};

const InfoName kInfoNames[] = {
    {TWEI_BARCODEX, "TWEI_BARCODEX"},
    {TWEI_BARCODEY, "TWEI_BARCODEY"},
    {TWEI_BARCODETEXT, "TWEI_BARCODETEXT"},
    {TWEI_BARCODETYPE, "TWEI_BARCODETYPE"},
    {TWEI_DESHADETOP, "TWEI_DESHADETOP"},
    {TWEI_DESHADELEFT, "TWEI_DESHADELEFT"},
    {TWEI_DESHADEBOTTOM, "TWEI_DESHADEBOTTOM"},
    {TWEI_DESHADERIGHT, "TWEI_DESHADERIGHT"},
    {TWEI_DESHADEHEIGHT, "TWEI_DESHADEHEIGHT"},
    {TWEI_DESHADEWIDTH, "TWEI_DESHADEWIDTH"},
    {TWEI_DESHADESIZE, "TWEI_DESHADESIZE"},
    {TWEI_SPECKLESREMOVED, "TWEI_SPECKLESREMOVED"},
    {TWEI_HORZLINEXCOORD, "TWEI_HORZLINEXCOORD"},
    {TWEI_HORZLINEYCOORD, "TWEI_HORZLINEYCOORD"},
    {TWEI_HORZLINELENGTH, "TWEI_HORZLINELENGTH"},
    {TWEI_HORZLINETHICKNESS, "TWEI_HORZLINETHICKNESS"},
    {TWEI_VERTLINEXCOORD, "TWEI_VERTLINEXCOORD"},
    {TWEI_VERTLINEYCOORD, "TWEI_VERTLINEYCOORD"},
    {TWEI_VERTLINELENGTH, "TWEI_VERTLINELENGTH"},
    {TWEI_VERTLINETHICKNESS, "TWEI_VERTLINETHICKNESS"},
    {TWEI_PATCHCODE, "TWEI_PATCHCODE"},
    {TWEI_ENDORSEDTEXT, "TWEI_ENDORSEDTEXT"},
    {TWEI_FORMCONFIDENCE, "TWEI_FORMCONFIDENCE"},
    {TWEI_BARCODECOUNT, "TWEI_BARCODECOUNT"},
    {TWEI_BARCODECONFIDENCE, "TWEI_BARCODECONFIDENCE"},
    {TWEI_BARCODEROTATION, "TWEI_BARCODEROTATION"},
    {TWEI_BARCODETEXTLENGTH, "TWEI_BARCODETEXTLENGTH"},
    {TWEI_DESKEWSTATUS, "TWEI_DESKEWSTATUS"},
    {TWEI_SKEWORIGINALANGLE, "TWEI_SKEWORIGINALANGLE"},
    {TWEI_SKEWFINALANGLE, "TWEI_SKEWFINALANGLE"},
    {TWEI_SKEWCONFIDENCE, "TWEI_SKEWCONFIDENCE"},
    {TWEI_BOOKNAME, "TWEI_BOOKNAME"},
    {TWEI_CHAPTERNUMBER, "TWEI_CHAPTERNUMBER"},
    {TWEI_DOCUMENTNUMBER, "TWEI_DOCUMENTNUMBER"},
    {TWEI_PAGENUMBER, "TWEI_PAGENUMBER"},
    {TWEI_CAMERA, "TWEI_CAMERA"},
    {TWEI_FRAMENUMBER, "TWEI_FRAMENUMBER"},
    {TWEI_FRAME, "TWEI_FRAME"},
    {TWEI_PIXELFLAVOR, "TWEI_PIXELFLAVOR"},
    {TWEI_MAGDATA, "TWEI_MAGDATA"},
    {TWEI_MAGTYPE, "TWEI_MAGTYPE"},
    {TWEI_PAGESIDE, "TWEI_PAGESIDE"},
};

// The tables from here to kMagTypes translate values, not ids; the switch in ValueText picks one
// by InfoID.
const InfoName kBarcodeTypes[] = {{0, "TWBT_3OF9"}, {1, "TWBT_2OF5INTERLEAVED"}, {2, "TWBT_2OF5NONINTERLEAVED"},
                                  {3, "TWBT_CODE93"}, {4, "TWBT_CODE128"}, {5, "TWBT_UCC128"},
                                  {6, "TWBT_CODABAR"}, {7, "TWBT_UPCA"}, {8, "TWBT_UPCE"},
                                  {9, "TWBT_EAN8"}, {10, "TWBT_EAN13"}, {11, "TWBT_POSTNET"},
                                  {12, "TWBT_PDF417"}, {13, "TWBT_2OF5INDUSTRIAL"}, {14, "TWBT_2OF5MATRIX"},
                                  {15, "TWBT_2OF5DATALOGIC"}, {16, "TWBT_2OF5IATA"}, {17, "TWBT_3OF9FULLASCII"},
                                  {18, "TWBT_CODABARWITHSTARTSTOP"}, {19, "TWBT_MAXICODE"}, {20, "TWBT_QRCODE"}};
const InfoName kRotations[] = {{0, "TWBR_ROT0"}, {1, "TWBR_ROT90"}, {2, "TWBR_ROT180"},
                               {3, "TWBR_ROT270"}, {4, "TWBR_ROTX"}};
const InfoName kPixelFlavors[] = {{0, "TWPF_CHOCOLATE"}, {1, "TWPF_VANILLA"}};
const InfoName kPageSides[] = {{1, "TWCS_TOP"}, {2, "TWCS_BOTTOM"}};
const InfoName kDeskew[] = {{0, "TWDSK_SUCCESS"}, {1, "TWDSK_REPORTONLY"}, {2, "TWDSK_FAIL"}, {3, "TWDSK_DISABLED"}};
const InfoName kMagTypes[] = {{0, "TWMD_MICR"}, {1, "TWMD_RAW"}, {2, "TWMD_INVALID"}};

// The array length is deduced from the table, so adding a row needs no other change. `value` stays
// wider than the 16-bit id, so a large number cannot match by losing its upper bits.
template <size_t N>
const char* Find(const InfoName (&table)[N], unsigned value) {
  for (const InfoName& n : table)
    if (n.id == value) return n.name;
  return nullptr;
}

// An id missing from the table is still shown, as hexadecimal with at least four digits: 0x12
// becomes "0x0012".
std::string NameOf(TW_UINT16 id) {
  const char* n = Find(kInfoNames, id);
  if (n) return n;
  char buf[32];
  snprintf(buf, sizeof buf, "0x%04X", id);
  return buf;
}

// One group of these is requested per barcode, in this order. The 7 in the table size in
// updateEXTIMAGEINFO must equal the number of entries here.
const TW_UINT16 kBarcodeDetails[] = {TWEI_BARCODETYPE, TWEI_BARCODETEXTLENGTH, TWEI_BARCODETEXT, TWEI_BARCODEX,
                                     TWEI_BARCODEY,    TWEI_BARCODEROTATION,   TWEI_BARCODECONFIDENCE};
// Requested when the source gives no usable list of supported ids.
const TW_UINT16 kDefaultIds[] = {TWEI_BOOKNAME, TWEI_CHAPTERNUMBER, TWEI_DOCUMENTNUMBER, TWEI_PAGENUMBER,
                                 TWEI_PAGESIDE, TWEI_CAMERA,        TWEI_FRAMENUMBER,    TWEI_FRAME,
                                 TWEI_PIXELFLAVOR, TWEI_ENDORSEDTEXT, TWEI_MAGTYPE,      TWEI_MAGDATA};

// An item's value: inline when it fits 4 bytes, else behind a handle.
std::string ValueText(const TW_INFO& info) {
  size_t bytes = info.NumItems * itemTypeSize(info.ItemType);
  char buf[64];
  // Strings are read through the handle in Item; a string type with a null Item falls through to
  // "(data)" below.
  if (info.ItemType >= TWTY_STR32 && info.ItemType <= TWTY_STR1024 && info.Item) {
    auto* p = static_cast<const char*>(DSM_LockMemory(reinterpret_cast<TW_HANDLE>(info.Item)));
    size_t known = DSM_MemorySize(reinterpret_cast<TW_HANDLE>(info.Item));
    // The scan for the terminator stops at the block's size or, when that is unknown, at the size
    // the type implies: one TWTY_STR32 gives 34 bytes.
    std::string text = p ? std::string(p, strnlen(p, known ? known : bytes)) : std::string();
    DSM_UnlockMemory(reinterpret_cast<TW_HANDLE>(info.Item));
    return text;
  }
  // A fixed-point number sits in Item itself, so its 32 bits are copied into the structure rather
  // than followed as a handle.
  if (info.ItemType == TWTY_FIX32) {
    TW_FIX32 f;
    TW_UINT32 raw = static_cast<TW_UINT32>(info.Item);
    std::memcpy(&f, &raw, 4);
    snprintf(buf, sizeof buf, "%0.2f", TwFix32ToDouble(f));
    return buf;
  }
  if (info.ItemType == TWTY_FRAME && info.NumItems == 1 && info.Item) {
    TW_HANDLE h = reinterpret_cast<TW_HANDLE>(info.Item);
    size_t known = DSM_MemorySize(h);
    auto* frame = static_cast<const TW_FRAME*>(DSM_LockMemory(h));
    std::string text = "(data)";
    // A block known to be smaller than a frame is not read; the text stays "(data)".
    if (frame && (known == 0 || known >= sizeof(TW_FRAME))) {
      snprintf(buf, sizeof buf, "%0.2f %0.2f %0.2f %0.2f", TwFix32ToDouble(frame->Left),
               TwFix32ToDouble(frame->Top), TwFix32ToDouble(frame->Right), TwFix32ToDouble(frame->Bottom));
      text = buf;
    }
    DSM_UnlockMemory(h);
    return text;
  }
  // A handle is 4 bytes wide by itemTypeSize, so the size test alone would print it as a number.
  // An unknown type has width 0 and is printed as one.
  if (bytes > 4 || info.ItemType == TWTY_HANDLE) return "(data)";
  unsigned value = static_cast<unsigned>(info.Item);
  const char* constant = nullptr;
  switch (info.InfoID) {
    case TWEI_BARCODETYPE: constant = Find(kBarcodeTypes, value); break;
    case TWEI_BARCODEROTATION: constant = Find(kRotations, value); break;
    case TWEI_PIXELFLAVOR: constant = Find(kPixelFlavors, value); break;
    case TWEI_PAGESIDE: constant = Find(kPageSides, value); break;
    case TWEI_DESKEWSTATUS: constant = Find(kDeskew, value); break;
    case TWEI_MAGTYPE: constant = Find(kMagTypes, value); break;
    default: break;
  }
  // A value its table does not list, or an id without a table, falls back to the plain decimal
  // number.
  if (constant) return constant;
  snprintf(buf, sizeof buf, "%u", value);
  return buf;
}

}  // namespace

// Asks the source twice: first for the barcode count alone, then for a table whose size depends on
// that count and on the ids the source supports. The answers become text, after which the handles
// inside the table and the table itself are freed.
void TwainApp::updateEXTIMAGEINFO() {
  WriteLog(kUnitTwainApp, "enter updateEXTIMAGEINFO");
  // Cleared first, so no text from an earlier image remains when a later step gives up.
  m_extImageInfoText.clear();
  TW_EXTIMAGEINFO count{};
  count.NumInfos = 1;
  count.Info[0].InfoID = TWEI_BARCODECOUNT;
  count.Info[0].ItemType = TWTY_UINT32;
  TW_UINT16 rc = callDSM(&m_appIdentity, m_openSource, DG_IMAGE, DAT_EXTIMAGEINFO, MSG_GET, &count);
  WriteLog(kUnitTwainApp, "updateEXTIMAGEINFO twrc is %d", rc);
  if (rc != TWRC_SUCCESS) {
    m_extImageInfoText = "Not Supported";
    return;
  }
  // The call can succeed while this one item failed, so its own return code decides; otherwise the
  // image counts as having no barcodes.
  TW_UINT32 barcodes = count.Info[0].ReturnCode == 0 ? static_cast<TW_UINT32>(count.Info[0].Item) : 0;
  // Bounds the table below: 1000 barcodes already add 7001 entries.
  if (barcodes > 1000) barcodes = 1000;  // a count no page carries
  std::vector<TW_UINT16> ids;
  TW_CAPABILITY supported{ICAP_SUPPORTEDEXTIMAGEINFO, 0, nullptr};
  get_CAP(supported);
  bool listed = false;
  if (supported.hContainer && supported.ConType == TWON_ARRAY) {
    size_t size = DSM_MemorySize(supported.hContainer);
    auto* data = static_cast<const uint8_t*>(DSM_LockMemory(supported.hContainer));
    TW_UINT16 type;
    TW_UINT32 n;
    // The array's header takes 6 bytes, 2 for the item type and 4 for the count, and must be there
    // before either is read.
    if (data && (size == 0 || size >= 6)) {
      std::memcpy(&type, data, 2);
      std::memcpy(&n, data + 2, 4);
      if (type == TWTY_UINT16) {
        listed = true;
        // With a known size of 10 bytes, two ids fit behind the header (8 and 10 pass, 12 does
        // not), whatever count the array claims. With an unknown size, the count and the limit of
        // 1024 remain.
        for (TW_UINT32 i = 0; i < n && (size == 0 || 6 + 2 * (i + 1) <= size) && i < 1024; ++i) {
          TW_UINT16 id;
          std::memcpy(&id, data + 6 + 2 * i, 2);
          // Barcode ids are left out here because they are added below, once for the count and
          // once per barcode for the details; keeping them would request them twice.
          bool barcodeId = id == TWEI_BARCODECOUNT;
          for (TW_UINT16 d : kBarcodeDetails) barcodeId = barcodeId || id == d;
          if (!barcodeId) ids.push_back(id);
        }
      }
    }
    DSM_UnlockMemory(supported.hContainer);
  }
  // The container from get_CAP is released here whether or not it was a usable array.
  if (supported.hContainer) DSM_Free(supported.hContainer);
  // A valid but empty list counts as listed, so the defaults do not replace it.
  if (!listed) ids.assign(std::begin(kDefaultIds), std::end(kDefaultIds));
  // With the 12 default ids and 2 barcodes this is 12 + 1 + 14 = 27 entries; without barcodes the
  // count entry is dropped too.
  size_t total = ids.size() + (barcodes ? 1 + 7 * barcodes : 0);
  // Measured from the start of Info, because the structure's own size already includes an entry.
  size_t bytes = offsetof(TW_EXTIMAGEINFO, Info) + total * sizeof(TW_INFO);
  TW_HANDLE table = DSM_Alloc(static_cast<TW_UINT32>(bytes));
  if (!table) return;
  auto* ext = static_cast<TW_EXTIMAGEINFO*>(DSM_LockMemory(table));
  // Entries the source leaves alone then read as zero items with a null Item, so the loops below
  // find no stray handle in them.
  std::memset(ext, 0, bytes);
  ext->NumInfos = static_cast<TW_UINT32>(total);
  size_t k = 0;
  for (TW_UINT16 id : ids) ext->Info[k++].InfoID = id;
  if (barcodes) {
    // The count is copied with its answer from the first call. After the loop below, k equals
    // total, so the table is exactly filled.
    ext->Info[k++] = count.Info[0];
    for (TW_UINT32 b = 0; b < barcodes; ++b)
      for (TW_UINT16 d : kBarcodeDetails) ext->Info[k++].InfoID = d;
  }
  WriteLog(kUnitTwainApp, "DSM_Entry OK");
  rc = callDSM(&m_appIdentity, m_openSource, DG_IMAGE, DAT_EXTIMAGEINFO, MSG_GET, ext);
  WriteLog(kUnitTwainApp, "DSM_Entry twrc is %d", rc);
  if (rc != TWRC_SUCCESS) {
    m_extImageInfoText = "Not Supported";
  } else {
    WriteLog(kUnitTwainApp, "DSM_Entry test1");
    for (size_t i = 0; i < total; ++i) {
      const TW_INFO& info = ext->Info[i];
      // Unsupported items are left out of the text; items with another return code still get a
      // line.
      if (info.ReturnCode == TWRC_INFONOTSUPPORTED) continue;
      m_extImageInfoText += NameOf(info.InfoID) + ":\t" + ValueText(info) + "\r\n";
    }
    WriteLog(kUnitTwainApp, "DSM_Entry test2");
    // A separate pass, because ValueText above still reads through these handles.
    for (size_t i = 0; i < total; ++i) {
      const TW_INFO& info = ext->Info[i];
      // Item is a handle only when the value does not fit 4 bytes: two UINT16 items are stored
      // inline, three take 6 bytes and need a block. Freeing an inline value would treat a plain
      // number as a handle.
      bool large = info.NumItems * itemTypeSize(info.ItemType) > 4 || info.ItemType == TWTY_HANDLE;
      if (info.ReturnCode == TWRC_SUCCESS && large && info.Item)
        DSM_Free(reinterpret_cast<TW_HANDLE>(info.Item));
    }
    WriteLog(kUnitTwainApp, "DSM_Entry test3");
  }
  // `ext` and the entries reached through it are invalid from here on, so the handles had to be
  // freed earlier.
  DSM_UnlockMemory(table);
  DSM_Free(table);
}

}  // namespace velmora
