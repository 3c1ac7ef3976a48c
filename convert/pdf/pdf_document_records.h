// The document-level records a PDF gives its OFD document: the text of
// DocInfo, viewer preferences, permissions and the outline tree.
#pragma once

#include <string>
#include <vector>

#include "pdf/engine/pdf_engine.h"

class COFD_DocInfo;
class COFD_Document;
class COFD_VPreferences;

// Keywords of the PDF's "Keywords" text: split at ';', one blank after each
// ';' skipped, empty pieces kept except an empty last one.
std::vector<std::u16string> PdfSplitKeywords(const std::u16string& text);

// Title, Author, Subject and Keywords of the Info dictionary, where given.
void PdfFillDocInfoText(const pdf_engine::Document& pdf, COFD_DocInfo* info);
// PageMode, PageLayout and the viewer preference flags; the record is
// written even when the PDF sets none of them.
void PdfFillViewerPreferences(const pdf_engine::Document& pdf, COFD_VPreferences* prefs);
// The OFD permissions the PDF's /P flags withhold (flags not -1).
void PdfApplyPermissions(long flags, COFD_Document* document);
// The PDF's outline tree as the document's Outlines; nothing when it has
// none.
void PdfBuildOutlines(const pdf_engine::Document& pdf, COFD_Document* document);
