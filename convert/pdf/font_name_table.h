// The process-wide table of font family names that are ordinary text
// fonts: a PDF font reporting the symbol character set is taken as a real
// symbol font only when its name is not listed. Each PDF reader acquires
// the table while it lives.
#pragma once

#include "base/cca_wstring.h"

// Builds the table when nobody holds it, then counts one more holder.
void CA_AcquireFontNameTable();
// Counts one holder less; the last one (or a count already at 0) empties
// the table.
void CA_ReleaseFontNameTable();
// True when the name is not in the table (exact, case-sensitive).
bool CA_IsUnlistedFontName(const CCA_WString& name);

// The rows the table is built from, and the names it holds now (0 while
// nobody holds it).
int CA_FontNameTableRowCount();
int CA_FontNameTableSize();
// Frees the table's store when the converter library is unloaded.
void CA_DestroyFontNameTable();
