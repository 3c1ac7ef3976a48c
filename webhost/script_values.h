// Page values and VARIANTs. A JS array comes in as a script array object:
// element i is the property named by the decimal text of i, "length" its
// size; a null element cannot be read. String arrays (VT_ARRAY of VARIANTs)
// go back as JS arrays, VARIANT_BOOL as true/false.
#pragma once

#include <w32/com.h>

#include <nlohmann/json.hpp>

namespace webhost {

// The VARIANT for a page value; false for a value that has no VARIANT form
// (an object).
bool ToVariant(const nlohmann::json& value, VARIANT* out);
nlohmann::json FromVariant(const VARIANT& value);

}  // namespace webhost
