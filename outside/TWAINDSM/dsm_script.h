// What the manager's script (TWAINDSM_SCRIPT) can change, read at every
// call so a test can rewrite it between two calls. Keys:
//   journal = /path              one line per triplet, plus load/unload
//   name = <sane device> | <product name>   names a source (UTF-8 text)
//   default = <product name or sane device>   the default source
//   refuse = <triplet>[ <capability>]  refuses a step: "DAT_IDENTITY/MSG_OPENDS",
//                                      "DG_CONTROL/DAT_CAPABILITY/MSG_SET ICAP_PIXELTYPE"
//   stall = <triplet>             answers TWRC_DATANOTAVAILABLE and does nothing
//   dsm2 = 0                      leaves DF_DSM2 unset at MSG_OPENDSM
//   native_size_image_zero = 1    native DIBs carry biSizeImage 0
//   fail_strips = 2, 5            memory strips (1-based, per image) that fail
//   strip_row_align = 4           pads BytesPerRow of memory strips
//   strip_rows_extra = 3          claims more Rows than a strip holds
//   preferred_buffer = 65536      DAT_SETUPMEMXFER's Preferred size (1 MiB unless given)
//   feeder_pages = 2              stops the feeder after this many pages
//   resolutions = 100, 150 ...    the listed resolutions
//   resolution_container = enumeration | onevalue | range
#pragma once

#include <script.h>

#include <string>
#include <vector>

namespace twaindsm {

constexpr const char* kScriptVar = "TWAINDSM_SCRIPT";

struct DsmScript {
  standin::Script script;

  static DsmScript Load() { return DsmScript{standin::Script::Load(kScriptVar)}; }

  // Whether a step whose journal head is `head` ("DG_CONTROL/DAT_X/MSG_Y[ CAP]")
  // is to be refused.
  bool Refuses(const std::string& head) const;
  // Whether `head` is listed under `key` (as for "refuse").
  bool Matches(const char* key, const std::string& head) const;
  // The product name given to a SANE device, empty when none.
  std::string NameFor(const std::string& device) const;
  std::vector<double> Resolutions() const;
  std::vector<long> Numbers(const char* key) const;
};

}  // namespace twaindsm
