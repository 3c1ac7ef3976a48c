// Actions and file entries as the converter needs them: the kinds
// it turns into its own actions, the destination, URIs, sounds, renditions
// and the files they carry.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pdf/engine/pdf_engine.h"

namespace pdf_engine {

enum ActionType : int {
  kActionUnsupported = 0,
  kActionGoTo = 1,
  kActionUri = 6,
  kActionSound = 7,
  kActionMovie = 8,
  kActionRendition = 16,
};

// A file entry (a PDF file reference): its name and, when present, the embedded file.
struct FileSpec {
  std::wstring name;             // /UF, else /F, else /DOS, /Mac, /Unix
  bool has_embedded = false;     // /EF carries a stream
  std::string data;              // the embedded file decoded whole
  std::string subtype;           // the embedded file's /Subtype
  std::string creation_date;     // /Params /CreationDate, raw text
  bool has_size = false;
  double size = 0;               // /Params /Size
};

struct Action {
  int type = kActionUnsupported;
  bool has_dest = false;   // GoTo
  Destination dest;
  std::string uri;         // URI, resolved against the catalog's base
  // Sound: /F (or the sound stream's own file), /Repeat, /Synchronous, /Volume.
  bool has_file = false;
  FileSpec file;
  bool repeat = false, synchronous = false;
  double volume = 1.0;
  // Rendition: /R's /S, its media clip's content type and data, and /OP.
  std::string rendition_kind;  // "MR", "SR" ...
  std::string content_type;    // clip /CT
  int operation = -1;          // /OP, -1 when absent
};

// Bounds on following /Next entries.
constexpr size_t kMaxChainedActions = 256;

// The catalog's /OpenAction as an action chain (empty when it is a
// destination array or absent).
std::vector<Action> OpenActionChain(const Document& doc);

}  // namespace pdf_engine
