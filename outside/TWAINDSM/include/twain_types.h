// TWAIN records and constants shared by the data source manager and its
// applications, with the standard's layouts: 2-byte packing, fixed-width
// integers, pointer-sized handles and memory references.
#pragma once

#include <cstddef>
#include <cstdint>

using TW_INT8 = int8_t;
using TW_INT16 = int16_t;
using TW_INT32 = int32_t;
using TW_UINT8 = uint8_t;
using TW_UINT16 = uint16_t;
using TW_UINT32 = uint32_t;
using TW_BOOL = uint16_t;
using TW_HANDLE = void*;
using TW_MEMREF = void*;
using TW_UINTPTR = uintptr_t;

#pragma pack(push, 2)

using TW_STR32 = char[34];
using TW_STR64 = char[66];
using TW_STR128 = char[130];
using TW_STR255 = char[256];

// Value is Whole + Frac / 65536, where Frac adds upward even below zero: -1.5 is Whole -2 and Frac
// 32768, not Whole -1.
struct TW_FIX32 {
  TW_INT16 Whole;
  TW_UINT16 Frac;
};

struct TW_FRAME {
  TW_FIX32 Left;
  TW_FIX32 Top;
  TW_FIX32 Right;
  TW_FIX32 Bottom;
};

struct TW_VERSION {
  TW_UINT16 MajorNum;
  TW_UINT16 MinorNum;
  TW_UINT16 Language;
  TW_UINT16 Country;
  TW_STR32 Info;
};

// The packing matters here: Id, Version and the two protocol numbers end at byte 50, where
// SupportedGroups starts; natural alignment would move it to 52 and shift the names after it. The
// names are fixed arrays that need a terminating zero within their 34 bytes.
struct TW_IDENTITY {
  TW_UINT32 Id;
  TW_VERSION Version;
  TW_UINT16 ProtocolMajor;
  TW_UINT16 ProtocolMinor;
  TW_UINT32 SupportedGroups;
  TW_STR32 Manufacturer;
  TW_STR32 ProductFamily;
  TW_STR32 ProductName;
};

// ConType says which TWON_ record lies in the memory behind hContainer, so read it before casting
// the locked pointer.
struct TW_CAPABILITY {
  TW_UINT16 Cap;
  TW_UINT16 ConType;
  TW_HANDLE hContainer;
};

// Item offers 4 bytes, enough for a TW_FIX32 or smaller but not for a 16-byte TW_FRAME. A TW_FIX32
// goes in as its raw bytes, not by converting the number.
struct TW_ONEVALUE {
  TW_UINT16 ItemType;
  TW_UINT32 Item;
};

// ItemList[1] marks the start of a run of NumItems items whose width follows from ItemType. Size
// the block from the offset of ItemList, as sizeof rounds up to 16: seven TW_FIX32 items need 14 +
// 7 * 4 = 42 bytes. CurrentIndex and DefaultIndex count from 0 into that run and are not values.
struct TW_ENUMERATION {
  TW_UINT16 ItemType;
  TW_UINT32 NumItems;
  TW_UINT32 CurrentIndex;
  TW_UINT32 DefaultIndex;
  TW_UINT8 ItemList[1];
};

// The five value fields hold bit patterns of ItemType. For TWTY_FIX32 on a little-endian machine
// 300.5 is stored as 0x8000012C, since Whole comes first in memory, so arithmetic needs a
// conversion to TW_FIX32 first.
struct TW_RANGE {
  TW_UINT16 ItemType;
  TW_UINT32 MinValue;
  TW_UINT32 MaxValue;
  TW_UINT32 StepSize;
  TW_UINT32 DefaultValue;
  TW_UINT32 CurrentValue;
};

// Like TW_ENUMERATION without indexes: three TW_UINT16 items take 6 + 3 * 2 = 12 bytes.
struct TW_ARRAY {
  TW_UINT16 ItemType;
  TW_UINT32 NumItems;
  TW_UINT8 ItemList[1];
};

struct TW_USERINTERFACE {
  TW_BOOL ShowUI;
  TW_BOOL ModalUI;
  TW_HANDLE hParent;
};

struct TW_EVENT {
  TW_MEMREF pEvent;
  TW_UINT16 TWMessage;
};

// Count is unsigned, so an unknown count of -1 arrives as 65535; comparing it with the literal -1
// is false after promotion to int.
struct TW_PENDINGXFERS {
  TW_UINT16 Count;
  TW_UINT32 EOJ;
};

struct TW_STATUS {
  TW_UINT16 ConditionCode;
  TW_UINT16 Data;
};

using DSMENTRYPROC = TW_UINT16 (*)(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32, TW_UINT16, TW_UINT16,
                                   TW_MEMREF);
using DSM_MEMALLOCATE = TW_HANDLE (*)(TW_UINT32);
using DSM_MEMFREE = void (*)(TW_HANDLE);
using DSM_MEMLOCK = TW_MEMREF (*)(TW_HANDLE);
using DSM_MEMUNLOCK = void (*)(TW_HANDLE);

// With 2-byte packing the five pointers start at byte 4, which on 64-bit is not a multiple of 8.
// Read them as members; an ordinary pointer to one of these fields would assume alignment it
// lacks.
struct TW_ENTRYPOINT {
  TW_UINT32 Size;
  DSMENTRYPROC DSM_Entry;
  DSM_MEMALLOCATE DSM_MemAllocate;
  DSM_MEMFREE DSM_MemFree;
  DSM_MEMLOCK DSM_MemLock;
  DSM_MEMUNLOCK DSM_MemUnlock;
};

// RefCon has 32 bits and cannot carry a 64-bit pointer; use an index or a lookup key.
struct TW_CALLBACK {
  TW_MEMREF CallBackProc;
  TW_UINT32 RefCon;
  TW_UINT16 Message;
};

// SamplesPerPixel says how many entries of BitsPerSample count; 24-bit colour has 3 samples of 8
// bits.
struct TW_IMAGEINFO {
  TW_FIX32 XResolution;
  TW_FIX32 YResolution;
  TW_INT32 ImageWidth;
  TW_INT32 ImageLength;
  TW_INT16 SamplesPerPixel;
  TW_INT16 BitsPerSample[8];
  TW_INT16 BitsPerPixel;
  TW_BOOL Planar;
  TW_INT16 PixelType;
  TW_UINT16 Compression;
};

struct TW_SETUPMEMXFER {
  TW_UINT32 MinBufSize;
  TW_UINT32 MaxBufSize;
  TW_UINT32 Preferred;
};

// Flags joins an owner bit with a kind bit: TWMF_APPOWNS | TWMF_POINTER is 0x0009. With
// TWMF_HANDLE, TheMem must be locked to get an address.
struct TW_MEMORY {
  TW_UINT32 Flags;
  TW_UINT32 Length;
  TW_MEMREF TheMem;
};

// Describes one strip: walk its rows by BytesPerRow, which may exceed the packed width, e.g. 10
// pixels of 24-bit colour pack into 30 bytes but take 32 with 4-byte alignment. XOffset and
// YOffset place the strip in the image.
struct TW_IMAGEMEMXFER {
  TW_UINT16 Compression;
  TW_UINT32 BytesPerRow;
  TW_UINT32 Columns;
  TW_UINT32 Rows;
  TW_UINT32 XOffset;
  TW_UINT32 YOffset;
  TW_UINT32 BytesWritten;
  TW_MEMORY Memory;
};

struct TW_SETUPFILEXFER {
  TW_STR255 FileName;
  TW_UINT16 Format;
  TW_INT16 VRefNum;
};

// Item is as wide as a pointer so it can hold either the value itself or a reference to larger
// data, making a record 16 bytes on 64-bit and 12 on 32-bit.
struct TW_INFO {
  TW_UINT16 InfoID;
  TW_UINT16 ItemType;
  TW_UINT16 NumItems;
  TW_UINT16 ReturnCode;
  TW_UINTPTR Item;
};

// Info[1] already counts in sizeof, so n entries take 4 + n * sizeof(TW_INFO) bytes: three entries
// need 52 on 64-bit.
struct TW_EXTIMAGEINFO {
  TW_UINT32 NumInfos;
  TW_INFO Info[1];
};

#pragma pack(pop)

// Applications built separately pass these records by address, so a size that drifts must stop the
// build instead of shifting fields at run time. Sizes given through sizeof(void*) hold for 32-bit
// and 64-bit builds alike.
static_assert(sizeof(TW_FIX32) == 4, "TW_FIX32 layout");
static_assert(sizeof(TW_FRAME) == 16, "TW_FRAME layout");
static_assert(sizeof(TW_VERSION) == 42, "TW_VERSION layout");
static_assert(sizeof(TW_IDENTITY) == 156, "TW_IDENTITY layout");
static_assert(sizeof(TW_CAPABILITY) == 4 + sizeof(void*), "TW_CAPABILITY layout");
static_assert(sizeof(TW_ONEVALUE) == 6, "TW_ONEVALUE layout");
// Checks the offset because sizeof would include the placeholder item and its padding.
static_assert(offsetof(TW_ENUMERATION, ItemList) == 14, "TW_ENUMERATION layout");
static_assert(sizeof(TW_RANGE) == 22, "TW_RANGE layout");
static_assert(offsetof(TW_ARRAY, ItemList) == 6, "TW_ARRAY layout");
static_assert(sizeof(TW_USERINTERFACE) == 4 + sizeof(void*), "TW_USERINTERFACE layout");
static_assert(sizeof(TW_EVENT) == sizeof(void*) + 2, "TW_EVENT layout");
static_assert(sizeof(TW_PENDINGXFERS) == 6, "TW_PENDINGXFERS layout");
static_assert(sizeof(TW_STATUS) == 4, "TW_STATUS layout");
static_assert(sizeof(TW_ENTRYPOINT) == 4 + 5 * sizeof(void*), "TW_ENTRYPOINT layout");
static_assert(sizeof(TW_CALLBACK) == sizeof(void*) + 6, "TW_CALLBACK layout");
static_assert(sizeof(TW_IMAGEINFO) == 42, "TW_IMAGEINFO layout");
static_assert(sizeof(TW_SETUPMEMXFER) == 12, "TW_SETUPMEMXFER layout");
static_assert(sizeof(TW_MEMORY) == 8 + sizeof(void*), "TW_MEMORY layout");
static_assert(sizeof(TW_IMAGEMEMXFER) == 26 + sizeof(TW_MEMORY), "TW_IMAGEMEMXFER layout");
static_assert(sizeof(TW_SETUPFILEXFER) == 260, "TW_SETUPFILEXFER layout");
static_assert(sizeof(TW_INFO) == 8 + sizeof(void*), "TW_INFO layout");
static_assert(offsetof(TW_EXTIMAGEINFO, Info) == 4, "TW_EXTIMAGEINFO layout");

// Data groups and flags of SupportedGroups.
constexpr TW_UINT32 DG_CONTROL = 0x0001;
constexpr TW_UINT32 DG_IMAGE = 0x0002;
// These flags share SupportedGroups with the group bits: an application may hold DG_CONTROL |
// DG_IMAGE | DF_APP2 = 0x20000003, so test bits with & and not the whole field with ==.
constexpr TW_UINT32 DF_DSM2 = 0x10000000;
constexpr TW_UINT32 DF_APP2 = 0x20000000;
constexpr TW_UINT32 DF_DS2 = 0x40000000;

// Data argument types.
constexpr TW_UINT16 DAT_NULL = 0x0000;
constexpr TW_UINT16 DAT_CAPABILITY = 0x0001;
constexpr TW_UINT16 DAT_EVENT = 0x0002;
constexpr TW_UINT16 DAT_IDENTITY = 0x0003;
constexpr TW_UINT16 DAT_PARENT = 0x0004;
constexpr TW_UINT16 DAT_PENDINGXFERS = 0x0005;
constexpr TW_UINT16 DAT_SETUPMEMXFER = 0x0006;
constexpr TW_UINT16 DAT_SETUPFILEXFER = 0x0007;
constexpr TW_UINT16 DAT_STATUS = 0x0008;
constexpr TW_UINT16 DAT_USERINTERFACE = 0x0009;
constexpr TW_UINT16 DAT_CALLBACK = 0x0010;
constexpr TW_UINT16 DAT_IMAGEINFO = 0x0101;
constexpr TW_UINT16 DAT_IMAGEMEMXFER = 0x0103;
constexpr TW_UINT16 DAT_IMAGENATIVEXFER = 0x0104;
constexpr TW_UINT16 DAT_IMAGEFILEXFER = 0x0105;
constexpr TW_UINT16 DAT_EXTIMAGEINFO = 0x010B;
// Equals MSG_USERSELECT in number; DAT_ and MSG_ values are separate sets and only mean something
// in their own argument.
constexpr TW_UINT16 DAT_ENTRYPOINT = 0x0403;

// Messages.
constexpr TW_UINT16 MSG_NULL = 0x0000;
constexpr TW_UINT16 MSG_GET = 0x0001;
constexpr TW_UINT16 MSG_GETCURRENT = 0x0002;
constexpr TW_UINT16 MSG_GETDEFAULT = 0x0003;
constexpr TW_UINT16 MSG_GETFIRST = 0x0004;
constexpr TW_UINT16 MSG_GETNEXT = 0x0005;
constexpr TW_UINT16 MSG_SET = 0x0006;
constexpr TW_UINT16 MSG_RESET = 0x0007;
constexpr TW_UINT16 MSG_QUERYSUPPORT = 0x0008;
constexpr TW_UINT16 MSG_XFERREADY = 0x0101;
constexpr TW_UINT16 MSG_CLOSEDSREQ = 0x0102;
constexpr TW_UINT16 MSG_CLOSEDSOK = 0x0103;
constexpr TW_UINT16 MSG_DEVICEEVENT = 0x0104;
constexpr TW_UINT16 MSG_OPENDSM = 0x0301;
constexpr TW_UINT16 MSG_CLOSEDSM = 0x0302;
constexpr TW_UINT16 MSG_OPENDS = 0x0401;
constexpr TW_UINT16 MSG_CLOSEDS = 0x0402;
constexpr TW_UINT16 MSG_USERSELECT = 0x0403;
constexpr TW_UINT16 MSG_DISABLEDS = 0x0501;
constexpr TW_UINT16 MSG_ENABLEDS = 0x0502;
constexpr TW_UINT16 MSG_ENABLEDSUIONLY = 0x0503;
constexpr TW_UINT16 MSG_PROCESSEVENT = 0x0601;
constexpr TW_UINT16 MSG_ENDXFER = 0x0701;
constexpr TW_UINT16 MSG_STOPFEEDER = 0x0702;
constexpr TW_UINT16 MSG_REGISTER_CALLBACK = 0x0902;

// Return codes.
constexpr TW_UINT16 TWRC_SUCCESS = 0;
// TWRC_ values are return codes and TWCC_ values reasons, with overlapping numbers: 2 is
// TWRC_CHECKSTATUS here but TWCC_LOWMEMORY below.
constexpr TW_UINT16 TWRC_FAILURE = 1;
constexpr TW_UINT16 TWRC_CHECKSTATUS = 2;
constexpr TW_UINT16 TWRC_CANCEL = 3;
constexpr TW_UINT16 TWRC_DSEVENT = 4;
constexpr TW_UINT16 TWRC_NOTDSEVENT = 5;
// A finished image transfer answers with this rather than TWRC_SUCCESS, so a test for 0 alone
// would miss it.
constexpr TW_UINT16 TWRC_XFERDONE = 6;
constexpr TW_UINT16 TWRC_ENDOFLIST = 7;
constexpr TW_UINT16 TWRC_INFONOTSUPPORTED = 8;
constexpr TW_UINT16 TWRC_DATANOTAVAILABLE = 9;

// Condition codes.
constexpr TW_UINT16 TWCC_SUCCESS = 0;
constexpr TW_UINT16 TWCC_BUMMER = 1;
constexpr TW_UINT16 TWCC_LOWMEMORY = 2;
constexpr TW_UINT16 TWCC_NODS = 3;
constexpr TW_UINT16 TWCC_OPERATIONERROR = 5;
constexpr TW_UINT16 TWCC_BADCAP = 6;
constexpr TW_UINT16 TWCC_BADPROTOCOL = 9;
constexpr TW_UINT16 TWCC_BADVALUE = 10;
constexpr TW_UINT16 TWCC_SEQERROR = 11;
constexpr TW_UINT16 TWCC_BADDEST = 12;
constexpr TW_UINT16 TWCC_CAPUNSUPPORTED = 13;
constexpr TW_UINT16 TWCC_CAPBADOPERATION = 14;
constexpr TW_UINT16 TWCC_DENIED = 16;
constexpr TW_UINT16 TWCC_PAPERJAM = 20;
constexpr TW_UINT16 TWCC_FILEWRITEERROR = 22;

// Container types.
constexpr TW_UINT16 TWON_ARRAY = 3;
constexpr TW_UINT16 TWON_ENUMERATION = 4;
constexpr TW_UINT16 TWON_ONEVALUE = 5;
constexpr TW_UINT16 TWON_RANGE = 6;
constexpr TW_UINT16 TWON_DONTCARE16 = 0xFFFF;
constexpr TW_UINT32 TWON_DONTCARE32 = 0xFFFFFFFF;

// Item types.
constexpr TW_UINT16 TWTY_INT8 = 0x0000;
constexpr TW_UINT16 TWTY_INT16 = 0x0001;
constexpr TW_UINT16 TWTY_INT32 = 0x0002;
constexpr TW_UINT16 TWTY_UINT8 = 0x0003;
constexpr TW_UINT16 TWTY_UINT16 = 0x0004;
constexpr TW_UINT16 TWTY_UINT32 = 0x0005;
constexpr TW_UINT16 TWTY_BOOL = 0x0006;
constexpr TW_UINT16 TWTY_FIX32 = 0x0007;
constexpr TW_UINT16 TWTY_FRAME = 0x0008;
constexpr TW_UINT16 TWTY_STR32 = 0x0009;
constexpr TW_UINT16 TWTY_STR64 = 0x000A;
constexpr TW_UINT16 TWTY_STR128 = 0x000B;
constexpr TW_UINT16 TWTY_STR255 = 0x000C;
constexpr TW_UINT16 TWTY_STR1024 = 0x000D;
constexpr TW_UINT16 TWTY_UNI512 = 0x000E;
constexpr TW_UINT16 TWTY_HANDLE = 0x000F;

// Capabilities.
constexpr TW_UINT16 CAP_XFERCOUNT = 0x0001;
constexpr TW_UINT16 ICAP_COMPRESSION = 0x0100;
constexpr TW_UINT16 ICAP_PIXELTYPE = 0x0101;
constexpr TW_UINT16 ICAP_UNITS = 0x0102;
constexpr TW_UINT16 ICAP_XFERMECH = 0x0103;
constexpr TW_UINT16 CAP_DUPLEXENABLED = 0x1013;
constexpr TW_UINT16 CAP_CAMERASIDE = 0x1034;
constexpr TW_UINT16 ICAP_IMAGEFILEFORMAT = 0x110C;
constexpr TW_UINT16 ICAP_FRAMES = 0x1114;
constexpr TW_UINT16 ICAP_XRESOLUTION = 0x1118;
constexpr TW_UINT16 ICAP_YRESOLUTION = 0x1119;
constexpr TW_UINT16 ICAP_BITDEPTH = 0x112B;
constexpr TW_UINT16 ICAP_SUPPORTEDEXTIMAGEINFO = 0x1145;

// Values of the capabilities above.
constexpr TW_UINT16 TWSX_NATIVE = 0;
constexpr TW_UINT16 TWSX_FILE = 1;
constexpr TW_UINT16 TWSX_MEMORY = 2;
// Zero is a real choice in these sets, so it cannot mean unset: a zeroed TW_IMAGEINFO reads as
// TWPT_BW with TWCP_NONE.
constexpr TW_UINT16 TWPT_BW = 0;
constexpr TW_UINT16 TWPT_GRAY = 1;
constexpr TW_UINT16 TWPT_RGB = 2;
constexpr TW_UINT16 TWCP_NONE = 0;
constexpr TW_UINT16 TWCP_JPEG = 6;
constexpr TW_UINT16 TWUN_INCHES = 0;
constexpr TW_UINT16 TWCS_BOTH = 0;
// WriteImageFile handles TWFF_TIFF, TWFF_BMP, TWFF_JFIF, TWFF_PNG and TWFF_PDF and returns false
// for the others, so offering another format needs a case there as well.
constexpr TW_UINT16 TWFF_TIFF = 0;
constexpr TW_UINT16 TWFF_PICT = 1;
constexpr TW_UINT16 TWFF_BMP = 2;
constexpr TW_UINT16 TWFF_XBM = 3;
constexpr TW_UINT16 TWFF_JFIF = 4;
constexpr TW_UINT16 TWFF_FPX = 5;
constexpr TW_UINT16 TWFF_TIFFMULTI = 6;
constexpr TW_UINT16 TWFF_PNG = 7;
constexpr TW_UINT16 TWFF_SPIFF = 8;
constexpr TW_UINT16 TWFF_EXIF = 9;
constexpr TW_UINT16 TWFF_PDF = 10;
constexpr TW_UINT16 TWFF_JP2 = 11;
constexpr TW_UINT16 TWFF_JPX = 13;
constexpr TW_UINT16 TWFF_DEJAVU = 14;
constexpr TW_UINT16 TWFF_PDFA = 15;
constexpr TW_UINT16 TWFF_PDFA2 = 16;

// Memory flags.
constexpr TW_UINT32 TWMF_APPOWNS = 0x0001;
constexpr TW_UINT32 TWMF_DSMOWNS = 0x0002;
constexpr TW_UINT32 TWMF_DSOWNS = 0x0004;
constexpr TW_UINT32 TWMF_POINTER = 0x0008;
constexpr TW_UINT32 TWMF_HANDLE = 0x0010;

// Languages and countries used in identities.
constexpr TW_UINT16 TWLG_ENGLISH_CANADIAN = 48;
constexpr TW_UINT16 TWCY_CANADA = 2;

// Extended image information ids.
constexpr TW_UINT16 TWEI_BARCODEX = 0x1200;
constexpr TW_UINT16 TWEI_BARCODEY = 0x1201;
constexpr TW_UINT16 TWEI_BARCODETEXT = 0x1202;
constexpr TW_UINT16 TWEI_BARCODETYPE = 0x1203;
constexpr TW_UINT16 TWEI_DESHADETOP = 0x1204;
constexpr TW_UINT16 TWEI_DESHADELEFT = 0x1205;
constexpr TW_UINT16 TWEI_DESHADEBOTTOM = 0x1206;
constexpr TW_UINT16 TWEI_DESHADERIGHT = 0x1207;
constexpr TW_UINT16 TWEI_DESHADEHEIGHT = 0x1208;
constexpr TW_UINT16 TWEI_DESHADEWIDTH = 0x1209;
constexpr TW_UINT16 TWEI_DESHADESIZE = 0x120A;
constexpr TW_UINT16 TWEI_SPECKLESREMOVED = 0x120B;
constexpr TW_UINT16 TWEI_HORZLINEXCOORD = 0x120C;
constexpr TW_UINT16 TWEI_HORZLINEYCOORD = 0x120D;
constexpr TW_UINT16 TWEI_HORZLINELENGTH = 0x120E;
constexpr TW_UINT16 TWEI_HORZLINETHICKNESS = 0x120F;
constexpr TW_UINT16 TWEI_VERTLINEXCOORD = 0x1210;
constexpr TW_UINT16 TWEI_VERTLINEYCOORD = 0x1211;
constexpr TW_UINT16 TWEI_VERTLINELENGTH = 0x1212;
constexpr TW_UINT16 TWEI_VERTLINETHICKNESS = 0x1213;
constexpr TW_UINT16 TWEI_PATCHCODE = 0x1214;
constexpr TW_UINT16 TWEI_ENDORSEDTEXT = 0x1215;
constexpr TW_UINT16 TWEI_FORMCONFIDENCE = 0x1216;
constexpr TW_UINT16 TWEI_FORMTEMPLATEMATCH = 0x1217;
constexpr TW_UINT16 TWEI_FORMTEMPLATEPAGEMATCH = 0x1218;
constexpr TW_UINT16 TWEI_FORMHORZDOCOFFSET = 0x1219;
constexpr TW_UINT16 TWEI_FORMVERTDOCOFFSET = 0x121A;
constexpr TW_UINT16 TWEI_BARCODECOUNT = 0x121B;
constexpr TW_UINT16 TWEI_BARCODECONFIDENCE = 0x121C;
constexpr TW_UINT16 TWEI_BARCODEROTATION = 0x121D;
constexpr TW_UINT16 TWEI_BARCODETEXTLENGTH = 0x121E;
constexpr TW_UINT16 TWEI_DESKEWSTATUS = 0x121F;
constexpr TW_UINT16 TWEI_SKEWORIGINALANGLE = 0x1220;
constexpr TW_UINT16 TWEI_SKEWFINALANGLE = 0x1221;
constexpr TW_UINT16 TWEI_SKEWCONFIDENCE = 0x1222;
constexpr TW_UINT16 TWEI_SKEWWINDOWX1 = 0x1223;
constexpr TW_UINT16 TWEI_SKEWWINDOWY1 = 0x1224;
constexpr TW_UINT16 TWEI_SKEWWINDOWX2 = 0x1225;
constexpr TW_UINT16 TWEI_SKEWWINDOWY2 = 0x1226;
constexpr TW_UINT16 TWEI_SKEWWINDOWX3 = 0x1227;
constexpr TW_UINT16 TWEI_SKEWWINDOWY3 = 0x1228;
constexpr TW_UINT16 TWEI_SKEWWINDOWX4 = 0x1229;
constexpr TW_UINT16 TWEI_SKEWWINDOWY4 = 0x122A;
constexpr TW_UINT16 TWEI_BOOKNAME = 0x1238;
constexpr TW_UINT16 TWEI_CHAPTERNUMBER = 0x1239;
constexpr TW_UINT16 TWEI_DOCUMENTNUMBER = 0x123A;
constexpr TW_UINT16 TWEI_PAGENUMBER = 0x123B;
constexpr TW_UINT16 TWEI_CAMERA = 0x123C;
constexpr TW_UINT16 TWEI_FRAMENUMBER = 0x123D;
constexpr TW_UINT16 TWEI_FRAME = 0x123E;
constexpr TW_UINT16 TWEI_PIXELFLAVOR = 0x123F;
constexpr TW_UINT16 TWEI_ICCPROFILE = 0x1240;
constexpr TW_UINT16 TWEI_LASTSEGMENT = 0x1241;
constexpr TW_UINT16 TWEI_SEGMENTNUMBER = 0x1242;
constexpr TW_UINT16 TWEI_MAGDATA = 0x1243;
constexpr TW_UINT16 TWEI_MAGTYPE = 0x1244;
constexpr TW_UINT16 TWEI_PAGESIDE = 0x1245;
constexpr TW_UINT16 TWEI_FILESYSTEMSOURCE = 0x1246;
constexpr TW_UINT16 TWEI_IMAGEMERGED = 0x1247;
constexpr TW_UINT16 TWEI_MAGDATALENGTH = 0x1248;
constexpr TW_UINT16 TWEI_PAPERCOUNT = 0x1249;
constexpr TW_UINT16 TWEI_PRINTERTEXT = 0x124A;

// Fixed-point helpers.
inline TW_FIX32 TwFix32(double value) {
  // Scales to 16.16 and adds half a step away from zero, because the cast truncates. The value
  // must lie between -32768 and just under 32768, or the cast overflows. For -1.5, -98304.5
  // truncates to -98304.
  TW_INT32 v = static_cast<TW_INT32>(value * 65536.0 + (value < 0 ? -0.5 : 0.5));
  TW_FIX32 f;
  // The arithmetic shift rounds down, giving -98304 >> 16 = -2, and the mask keeps 32768, so the
  // halves add up to -1.5 again.
  f.Whole = static_cast<TW_INT16>(v >> 16);
  f.Frac = static_cast<TW_UINT16>(v & 0xFFFF);
  return f;
}
// Frac is unsigned and added as it is, which matches the rounding down in TwFix32: -2 + 32768 /
// 65536.0 = -1.5.
inline double TwFix32ToDouble(TW_FIX32 f) { return f.Whole + f.Frac / 65536.0; }
