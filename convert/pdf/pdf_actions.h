// Helpers of the action and attachment conversion that need no reader:
// PDF dates, sound volumes, media extensions and attachment file names.
#pragma once

#include <string>

#include "base/cca_wstring.h"

// "D:YYYYMMDDHHmmSS..." as "YYYY-MM-DD HH:mm:SS", cut at the first missing
// part; empty when the text does not start with a digit.
CCA_WString PdfDateToOfd(const std::string& text);

// The OFD volume (0..100) of a PDF sound volume; full volume gives 100.
int PdfSoundVolume(double volume);

// The extension of a media file: the text after the first '.' (or after
// the first '/' of a content type), '/' and '\' left out.
std::string PdfMediaExtension(const std::string& text, char separator);

// The stored name of an attachment: the last path component split at its
// last '.'; an empty or dots-only base becomes "attachment".
void PdfAttachmentFileName(const std::string& utf8Name, std::string* base, std::string* extension);
