// The text check of converted pages: the characters of a page's TextCodes
// against the characters another tool reads from the same PDF page.
#pragma once

#include <string>

namespace pdf_text_check {

// The texts of every TextCode element of a page's content XML, unescaped,
// concatenated (UTF-8).
std::string TextCodesOf(const std::string& contentXml);

// How far two texts agree as multisets of non-blank characters: shared
// characters over the larger count; 1 when both have none.
double Agreement(const std::string& ours, const std::string& theirs);

}  // namespace pdf_text_check
