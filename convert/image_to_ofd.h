// The image-to-OFD page builder: one image file becomes one new page at the
// end of the package's first document, as large as the image's physical
// size, with one Background layer holding one image object that fills it.
#pragma once

#include <string>

class COFD_Package;

// Adds the image at hostPath (a UTF-8 host path) as a page of `package`,
// whose first DocBody the caller has made sure of. The ratio is a
// percentage of the image's resolution; 100 keeps it. False, with the
// package untouched, when the file is missing or neither Qt nor the
// library's own sniffer sees an image in it.
bool AddImageToOfd(const std::string& hostPath, COFD_Package* package, float ratio);
