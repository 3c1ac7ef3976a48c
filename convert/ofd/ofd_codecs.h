// Text forms of OFD attribute values: numbers, positions, boxes, matrices,
// number arrays, colour values, text escapes and annotation type names.
// Numbers are written with a fixed count of decimals and then shortened
// (trailing zeros, a bare point and "-0" go), and read with atof/atoi, all
// in the C locale whatever the host's.
#pragma once

#include <climits>

#include "base/cca_array_template.h"
#include "base/cca_byte_array.h"
#include "base/cca_matrix.h"
#include "base/cca_rect_f.h"
#include "base/cca_string.h"
#include "base/cca_wstring.h"

// One number, "%.4f" shortened.
CCA_String FormatNumber(float value);

// Two numbers "x y"; a missing one reads as 0.
void ParsePos(const char* text, float* x, float* y);
CCA_String FormatPos(float x, float y);

// "x y width height" as {left, top, right, bottom}; a missing number leaves
// its field 0.
CCA_RectF ParseBox(const char* text);
CCA_String FormatBox(const CCA_RectF& box);

// Six numbers, optionally in brackets; any other count gives the identity.
CCA_Matrix ParseCTM(const char* text);
CCA_String FormatCTM(const CCA_Matrix& matrix);

// With runs, "g N V" stands for N copies of V. At most `limit` values are
// read: a run stops expanding there and further values are ignored.
CCA_ArrayTemplate<float> ParseFloatArray(const char* text, bool runs, int limit = INT_MAX);
CCA_String FormatFloatArray(const CCA_ArrayTemplate<float>& values, bool runs);
CCA_String FormatIntArray(const CCA_ArrayTemplate<int>& values);

// One byte per token: "#hex" or a decimal number, low 8 bits kept. 0 for an
// empty text.
int ParseColorValue(const char* text, CCA_ByteArray& out);

// Replaces each "\0x" and the four hexadecimal digits after it by that
// UTF-16 unit.
CCA_WString DecodeTextEscapes(const CCA_WString& text);

// Annotation type codes (0 unknown, 1 link ... 12 pencil) and their names.
int ParseAnnotType(const char* text);
CCA_String AnnotTypeName(int type);

// Splits text at white space (helper shared by the readers).
void OFD_SplitTokens(const char* text, CCA_ArrayTemplate<CCA_String>& tokens);
// atof / atoi in the C locale.
float OFD_TextToFloat(const char* text);
int OFD_TextToInt(const char* text);
