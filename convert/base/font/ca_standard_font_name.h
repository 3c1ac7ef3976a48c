// The 14 standard PDF fonts under their Windows names.
#pragma once

#include "base/cca_string.h"

// Looks the name up, ignoring case, among the spellings of the standard
// PDF fonts (Helvetica-BoldOblique, ArialMT,Italic, TimesNewRomanPSMT ...).
// When found the name becomes the Windows font name ("Arial Bold Italic")
// and the result is its index 0..13; otherwise the name stays and the
// result is -1.
int CA_GetStandardFontName(CCA_String& name);
