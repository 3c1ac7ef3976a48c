// Lists that pass between a page and the control: a script array comes in
// as the page's array object and its count; string arrays go back as a
// VARIANT holding a SAFEARRAY of VARIANTs with BSTRs.
#pragma once

#include <w32/com.h>

#include <string>
#include <vector>

namespace velmora {

// Element `index` of the array object, as text; false when it cannot be
// read (null array, negative index, failed lookup or fetch, no text form).
bool GetScriptArrayElement(IDispatch* array, LONG index, std::wstring* text);
// Elements 0 to count-1; unreadable ones are skipped.
std::vector<std::wstring> ReadScriptArray(IDispatch* array, LONG count);
// VT_ARRAY | VT_VARIANT, lower bound 0, one BSTR VARIANT per text.
HRESULT MakeStringArray(const std::vector<std::wstring>& texts, VARIANT* out);

}  // namespace velmora
