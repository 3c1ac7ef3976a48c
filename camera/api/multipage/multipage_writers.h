// The writers of the multi-page list: every listed image as one page of a
// TIFF or PDF file, in list order. Placeholders ("NULL") and entries that
// are no image (type code other than 0 to 7) are skipped.
#pragma once

#include <string>
#include <vector>

namespace mvcam {

// TIFF pages at 200 dpi with JPEG quality 50. JPEG entries go in through
// the platform's picture loader (colour as a colour page, grey as a grey
// page), other images as colour pages. 0, or 601 (folder), 1605 (file not
// made), 1602 (no page to write: the file keeps only its header), 1606 (a
// page failed). M_MakeMultiPageFile runs it through WriteWholeFile, so a
// failure leaves no file behind.
int WriteMultiPageTiff(const std::vector<std::wstring>& entries, const wchar_t* path);

// One PDF page per image, as many points as the image has pixels. JPEG
// files are embedded as they are, 1-bit TIFF pages as their bits, anything
// else as a JPEG made from the loaded picture. 0, or 601 (folder), 1602 (no
// page to write), 1603 (document not made), 1604 (the PDF library failed,
// or an entry could not be read: nothing is written).
int WriteMultiPagePdf(const std::vector<std::wstring>& entries, const wchar_t* path);

// True for an entry the writers turn into a page: no placeholder, and an
// image type (JPEG, BMP, PNG, GIF, TGA, RAS, PCX or TIFF).
bool IsPageEntry(const std::wstring& entry);

}  // namespace mvcam
