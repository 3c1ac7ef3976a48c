// The sibling that w32modtest loads by bare name from its own folder.
#include <w32/types.h>

extern "C" W32_EXPORT int SibValue() { return 9; }
