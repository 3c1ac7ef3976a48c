/*
 * Turns the numeric parts of a TWAIN call into readable text. Each public function passes its own
 * constant table and prefix to one shared template, which searches the table from the front and
 * falls back to a hexadecimal form. An unknown number therefore still gives a usable name rather
 * than an error. The tables are constant and nothing else is kept between calls.
 */
#include "triplet_names.h"

#include <cstdio>

namespace twaindsm {
namespace {

// The value is unsigned int so that one table type serves both the 32-bit groups and the 16-bit
// codes.
struct Named {
  unsigned value;
  const char* name;
};

// The array is taken by reference so that its length is deduced; a table can grow without a count
// to maintain.
template <size_t N>
std::string Lookup(const Named (&table)[N], unsigned value, const char* prefix) {
  for (const Named& n : table)
    if (n.value == value) return n.name;
  // The longest result is a five-character prefix, 0x and eight digits, 15 characters in all,
  // which fits with its terminator. Four digits is a minimum: 0x12 under DAT_ gives DAT_0x0012,
  // while larger values keep all their digits.
  char buf[32];
  snprintf(buf, sizeof buf, "%s0x%04X", prefix, value);
  return buf;
}

// Matching is by whole value, not by bit: both groups combined come out as DG_0x0003.
const Named kGroups[] = {{DG_CONTROL, "DG_CONTROL"}, {DG_IMAGE, "DG_IMAGE"}};

const Named kDats[] = {
    {DAT_NULL, "DAT_NULL"},
    {DAT_CAPABILITY, "DAT_CAPABILITY"},
    {DAT_EVENT, "DAT_EVENT"},
    {DAT_IDENTITY, "DAT_IDENTITY"},
    {DAT_PARENT, "DAT_PARENT"},
    {DAT_PENDINGXFERS, "DAT_PENDINGXFERS"},
    {DAT_SETUPMEMXFER, "DAT_SETUPMEMXFER"},
    {DAT_SETUPFILEXFER, "DAT_SETUPFILEXFER"},
    {DAT_STATUS, "DAT_STATUS"},
    {DAT_USERINTERFACE, "DAT_USERINTERFACE"},
    {DAT_CALLBACK, "DAT_CALLBACK"},
    {DAT_IMAGEINFO, "DAT_IMAGEINFO"},
    {DAT_IMAGEMEMXFER, "DAT_IMAGEMEMXFER"},
    {DAT_IMAGENATIVEXFER, "DAT_IMAGENATIVEXFER"},
    {DAT_IMAGEFILEXFER, "DAT_IMAGEFILEXFER"},
    {DAT_EXTIMAGEINFO, "DAT_EXTIMAGEINFO"},
    {DAT_ENTRYPOINT, "DAT_ENTRYPOINT"},
};

const Named kMsgs[] = {
    {MSG_NULL, "MSG_NULL"},
    {MSG_GET, "MSG_GET"},
    {MSG_GETCURRENT, "MSG_GETCURRENT"},
    {MSG_GETDEFAULT, "MSG_GETDEFAULT"},
    {MSG_GETFIRST, "MSG_GETFIRST"},
    {MSG_GETNEXT, "MSG_GETNEXT"},
    {MSG_SET, "MSG_SET"},
    {MSG_RESET, "MSG_RESET"},
    {MSG_QUERYSUPPORT, "MSG_QUERYSUPPORT"},
    {MSG_XFERREADY, "MSG_XFERREADY"},
    {MSG_CLOSEDSREQ, "MSG_CLOSEDSREQ"},
    {MSG_CLOSEDSOK, "MSG_CLOSEDSOK"},
    {MSG_DEVICEEVENT, "MSG_DEVICEEVENT"},
    {MSG_OPENDSM, "MSG_OPENDSM"},
    {MSG_CLOSEDSM, "MSG_CLOSEDSM"},
    {MSG_OPENDS, "MSG_OPENDS"},
    {MSG_CLOSEDS, "MSG_CLOSEDS"},
    {MSG_USERSELECT, "MSG_USERSELECT"},
    {MSG_DISABLEDS, "MSG_DISABLEDS"},
    {MSG_ENABLEDS, "MSG_ENABLEDS"},
    {MSG_ENABLEDSUIONLY, "MSG_ENABLEDSUIONLY"},
    {MSG_PROCESSEVENT, "MSG_PROCESSEVENT"},
    {MSG_ENDXFER, "MSG_ENDXFER"},
    {MSG_STOPFEEDER, "MSG_STOPFEEDER"},
    {MSG_REGISTER_CALLBACK, "MSG_REGISTER_CALLBACK"},
};

// Holds both CAP_ and ICAP_ names. A number not listed gets the CAP_ prefix whichever family it
// belongs to.
const Named kCaps[] = {
    {CAP_XFERCOUNT, "CAP_XFERCOUNT"},
    {ICAP_COMPRESSION, "ICAP_COMPRESSION"},
    {ICAP_PIXELTYPE, "ICAP_PIXELTYPE"},
    {ICAP_UNITS, "ICAP_UNITS"},
    {ICAP_XFERMECH, "ICAP_XFERMECH"},
    {CAP_DUPLEXENABLED, "CAP_DUPLEXENABLED"},
    {CAP_CAMERASIDE, "CAP_CAMERASIDE"},
    {ICAP_IMAGEFILEFORMAT, "ICAP_IMAGEFILEFORMAT"},
    {ICAP_FRAMES, "ICAP_FRAMES"},
    {ICAP_XRESOLUTION, "ICAP_XRESOLUTION"},
    {ICAP_YRESOLUTION, "ICAP_YRESOLUTION"},
    {ICAP_BITDEPTH, "ICAP_BITDEPTH"},
    {ICAP_SUPPORTEDEXTIMAGEINFO, "ICAP_SUPPORTEDEXTIMAGEINFO"},
};

const Named kReturnCodes[] = {
    {TWRC_SUCCESS, "TWRC_SUCCESS"},
    {TWRC_FAILURE, "TWRC_FAILURE"},
    {TWRC_CHECKSTATUS, "TWRC_CHECKSTATUS"},
    {TWRC_CANCEL, "TWRC_CANCEL"},
    {TWRC_DSEVENT, "TWRC_DSEVENT"},
    {TWRC_NOTDSEVENT, "TWRC_NOTDSEVENT"},
    {TWRC_XFERDONE, "TWRC_XFERDONE"},
    {TWRC_ENDOFLIST, "TWRC_ENDOFLIST"},
    {TWRC_INFONOTSUPPORTED, "TWRC_INFONOTSUPPORTED"},
    {TWRC_DATANOTAVAILABLE, "TWRC_DATANOTAVAILABLE"},
};

}  // namespace

// The prefix matters only for values missing from the table, since table names are already
// complete.
std::string GroupName(TW_UINT32 dg) { return Lookup(kGroups, dg, "DG_"); }
std::string DatName(TW_UINT16 dat) { return Lookup(kDats, dat, "DAT_"); }
std::string MsgName(TW_UINT16 msg) { return Lookup(kMsgs, msg, "MSG_"); }
std::string CapName(TW_UINT16 cap) { return Lookup(kCaps, cap, "CAP_"); }
std::string ReturnCodeName(TW_UINT16 rc) { return Lookup(kReturnCodes, rc, "TWRC_"); }

}  // namespace twaindsm
