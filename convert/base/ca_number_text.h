// Number text independent of the process's locale: the library never
// changes it, and a host that switched LC_NUMERIC to a comma locale must not
// turn "2.5" into "2,5" in an OFD attribute.
#pragma once

#include <clocale>
#include <locale.h>

// Makes the "C" locale current on this thread for its lifetime.
class CA_CLocaleScope {
 public:
  CA_CLocaleScope();
  ~CA_CLocaleScope();
  CA_CLocaleScope(const CA_CLocaleScope&) = delete;
  CA_CLocaleScope& operator=(const CA_CLocaleScope&) = delete;

 private:
  locale_t m_previous;
};

// atof in the "C" locale; 0 for a null text.
double CA_TextToDouble(const char* text);
