// A page's annotations as the converter needs them: the dictionary's
// entries, the border, the actions, the attached file and the normal
// appearance form run into objects.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pdf/engine/pdf_action.h"
#include "pdf/engine/pdf_page.h"

namespace pdf_engine {

struct Annotation {
  int index = 0;           // position in the page's /Annots
  int object_number = -1;  // -1 for a dictionary written in place
  std::string subtype;     // /Subtype name
  bool has_rect = false;
  Rect rect;               // /Rect, user space
  int flags = 0;           // /F
  std::wstring title;      // /T
  std::string modified;    // /M as written
  std::wstring contents;   // /Contents
  // /BS: width (-1 when absent), first character of /S, /D.
  bool has_bs = false;
  double bs_width = -1;
  char bs_style = 0;
  std::vector<double> bs_dash;
  // /Border: its numbers, and its fourth element's dash array.
  bool has_border = false;
  std::vector<double> border;
  bool border_has_dash = false;
  std::vector<double> border_dash;
  std::vector<double> color;  // /C
  bool has_file = false;      // /FS
  FileSpec file;
  std::vector<Action> actions;  // /A and its /Next chain
  bool has_dest = false;        // /Dest
  Destination dest;
  std::string field_type;       // /FT, looked up through /Parent
  bool value_is_dict = false;   // /V is a dictionary
  bool has_sign_info = false;   // ... holding /ExtraSignInfo
  // The normal appearance (/AP /N, the /AS state when it is a
  // dictionary of states); null when there is none.
  std::unique_ptr<FormInfo> appearance;
};

// Bound on /Parent steps when looking up an inherited field entry.
constexpr int kMaxFieldDepth = 32;

// The page's /Annots in order; empty when the page has none or is out of
// range. Entries that are not dictionaries are skipped.
std::vector<Annotation> PageAnnotations(const Document& doc, int index,
                                        const Limits& limits = Limits());

}  // namespace pdf_engine
