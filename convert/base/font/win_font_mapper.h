// The converter's font mapper: resolves a requested family name against
// the installed fonts (name tables, alias table, clean-up steps, fuzzy
// match), lets the font catalogue pick the closest installed font, and
// hands back a face shared through the context's font manager.
#pragma once

#include <memory>
#include <mutex>

#include "base/font/ca_font_name_tables.h"
#include "base/font/ica_font_catalog.h"
#include "base/font/ica_font_mapper.h"

class CCA_Font;
class CCA_FontFile;

class Win_FontMapper : public ICA_FontMapper {
 public:
  // Takes the catalogue (null: the installed fonts through fontconfig) and
  // builds the family table from it at once.
  explicit Win_FontMapper(ICA_FontCatalog* catalog = nullptr);
  ~Win_FontMapper() override;
  Win_FontMapper(const Win_FontMapper&) = delete;
  Win_FontMapper& operator=(const Win_FontMapper&) = delete;

  CA_FontFace MapFont(const char16_t* family, int charset, int weight, bool italic) override;
  ICA_Font* GetDefaultFont() override;

  // The GDI character set of a mapper character-set code (1..8).
  static int GdiCharset(int charset);

 private:
  // The file entry of a matched font, reading the file when the manager
  // has none; *created tells whether it was made here.
  CCA_FontFile* FileEntry(const CA_FontMatch& match, bool* created);

  std::unique_ptr<ICA_FontCatalog> m_catalog;
  CCA_FontNameTables m_names;
  std::recursive_mutex m_lock;
  std::unique_ptr<CCA_Font> m_defaultFont;
  bool m_defaultTried = false;
};
