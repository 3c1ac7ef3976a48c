// Text of converted PDF pages: the helpers the text conversion and the
// text-run merge share.
#pragma once

#include "base/cca_wstring.h"
#include "pdf/engine/pdf_page.h"

class COFD_Clips;
class COFD_Color;
class COFD_Document;
class COFD_PageObject;
class COFD_TextObject;

namespace pdf_text {

// The distance d mapped by the linear part of m: d times the mean of the
// lengths of its x and y units.
double MapDistance(const pdf_engine::Matrix& m, double d);

// Replaces each character XML cannot carry (controls, U+FFFE, U+FFFF, a
// lone surrogate) by U+FFFD; true when there was one.
bool ReplaceControlCharacters(CCA_WString& text);

// True when the two colours paint the same: the same object, or neither
// with a pattern or shading, the same colour space kind, alpha and value.
bool SameColor(const COFD_Color* a, const COFD_Color* b);

// Appends next to head (the text-run join); false, with nothing changed,
// when next cannot join head's run.
bool JoinTextRun(COFD_TextObject* head, const COFD_TextObject& next);
// True when the object may start a run.
bool CanStartTextRun(const COFD_TextObject& text);

// The clip's text groups as clips of text areas (a group per clip), added
// to clips; Type 3 text is left out. The areas are in millimetres relative
// to the target's boundary, still in points here.
void AddClipTexts(COFD_Document* document, const pdf_engine::PageObject& object, COFD_PageObject* target,
                  double pageHeight, const pdf_engine::Matrix* outer, COFD_Clips* clips);

}  // namespace pdf_text
