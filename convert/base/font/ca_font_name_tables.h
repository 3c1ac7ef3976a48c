// The font mapper's name tables: every installed family name (and its
// bold and italic style names) under a lower-case key and under that key
// without spaces, '-', '_', '.' and ','; a cache of what each requested
// name resolved to; and the chain that resolves a requested name through
// them, the fixed alias table and a fuzzy match. Names are UTF-8.
#pragma once

#include <string>
#include <vector>

#include "base/cca_str_str_map.h"

class ICA_FontCatalog;

class CCA_FontNameTables {
 public:
  // Names that are alike at least this much match in the fuzzy step.
  static constexpr double kSimilarityThreshold = 0.75;

  // Builds the family table from the catalogue's families and styles.
  void Build(ICA_FontCatalog* catalog);
  // Adds a family table entry under the name's key and stripped key.
  void AddName(const CCA_String& name);

  // The installed name a requested name resolves to; false when nothing
  // matches. Each answer, a miss as an empty name, goes into the cache
  // under the requested name's key.
  bool Resolve(const CCA_String& requested, CCA_String* installed);

  const CCA_StrStrMap& FamilyTable() const { return m_families; }
  const CCA_StrStrMap& ResolutionCache() const { return m_cache; }

  // 1 - edit distance / the longer length, over characters; 0 when either
  // text is empty.
  static double Similarity(const char* a, const char* b);
  // The text in lower case (ASCII letters) and without the ignored
  // characters.
  static CCA_String Lower(const CCA_String& text);
  static CCA_String Strip(const CCA_String& text);

 private:
  bool Lookup(const CCA_String& key, CCA_String* installed);
  bool LookupFamily(const char* key, CCA_String* installed) const;

  CCA_StrStrMap m_families;  // key -> installed name
  CCA_StrStrMap m_cache;     // requested key -> installed name or ""
};
