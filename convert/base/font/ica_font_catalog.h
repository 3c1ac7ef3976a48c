// What the font mapper needs of the installed fonts: the family and style
// names to build its name tables from, the closest font for a request,
// and that font's file. Names are UTF-8. The context's mapper reads the
// installed fonts through fontconfig; tests hand it a fixed table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// GDI character sets a request names.
enum CA_GdiCharset {
  CA_ANSI_CHARSET = 0,
  CA_DEFAULT_CHARSET = 1,
  CA_SYMBOL_CHARSET = 2,
  CA_SHIFTJIS_CHARSET = 128,
  CA_HANGUL_CHARSET = 129,
  CA_JOHAB_CHARSET = 130,
  CA_GB2312_CHARSET = 134,
  CA_CHINESEBIG5_CHARSET = 136,
};

struct CA_FontRequest {
  std::string face;  // empty: any face, chosen by the character set
  int weight = 400;  // GDI weight
  bool italic = false;
  int charset = CA_DEFAULT_CHARSET;
};

struct CA_FontMatch {
  std::string face;      // the family name of the font chosen
  std::string file;      // what identifies its file (a path, or a table name)
  int faceIndex = 0;     // its index in a font collection, 0 otherwise
};

class ICA_FontCatalog {
 public:
  virtual ~ICA_FontCatalog() = default;
  // Every installed family name (a family may have several, e.g. its
  // English and Chinese names).
  virtual std::vector<std::string> ListFamilies() = 0;
  // The style names of the fonts of a family ("Regular", "Bold" ...).
  virtual std::vector<std::string> ListStyles(const std::string& family) = 0;
  // The closest installed font; false when there is none at all.
  virtual bool Match(const CA_FontRequest& request, CA_FontMatch* match) = 0;
  // The whole font file (all of a collection) as a new CA_Alloc block;
  // null when it cannot be read.
  virtual uint8_t* ReadFontFile(const CA_FontMatch& match, int* size) = 0;
};

// The installed fonts through fontconfig.
ICA_FontCatalog* CA_CreateFontconfigCatalog();
