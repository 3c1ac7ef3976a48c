/*
 * Creates one "C" locale object on first use, shared by number parsing and by the scope that
 * switches the thread's locale.
 */
#include "base/ca_number_text.h"

#include <cstdlib>

namespace {

locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

}  // namespace

CA_CLocaleScope::CA_CLocaleScope() : m_previous(uselocale(CLocale())) {}

CA_CLocaleScope::~CA_CLocaleScope() {
  // Null means the switch failed, leaving nothing to restore.
  if (m_previous) uselocale(m_previous);
}

double CA_TextToDouble(const char* text) {
  if (!text) return 0;
  return strtod_l(text, nullptr, CLocale());
}
