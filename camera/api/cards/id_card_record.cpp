/*
 * Copies one fixed-width UTF-16 field of the card record out as zero-terminated wide text.
 */
#include "api/cards/id_card_record.h"

namespace mvcam {

void CopyIdCardField(const char16_t* record, int k, wchar_t* out) {
  const IdCardField& f = kIdCardFields[k];
  const char16_t* in = record + f.start;
  // Stops at width - 1, so a field without its zero does not run into the next.
  int units = 0;
  while (units < f.width - 1 && in[units] != 0) ++units;
  int written = 0;
  for (int i = 0; i < units; ++i) {
    char32_t c = in[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    out[written++] = static_cast<wchar_t>(c);
  }
  out[written] = L'\0';
}

}  // namespace mvcam
