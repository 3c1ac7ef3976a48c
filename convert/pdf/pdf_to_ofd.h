// PdftoOfd's body: a PDF (or an OFD package, which is written again)
// loaded through the package and saved as an OFD file.
#pragma once

#include <string>

// The export's work under the converter lock: logs, owns the call's
// context and converts; true when the destination was written.
bool PdfToOfdLocked(const char* srcPdfPath, const char* destOfdPath);

// Loads the source through a package (a PDF goes through the PDF reader),
// converts every page and saves the package at the destination, whose name
// is kept as given. The save's result: 0 on any failure.
int ConvertPdfToPackage(const std::string& hostSource, const std::string& hostDestination);
