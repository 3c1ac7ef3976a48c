// The benchmark's A4 test page: one drawing list written twice, as a PDF
// through cairo and as an OFD package (page XML zipped with minizip).
#pragma once

#include <string>

namespace render_bench {

// Writes both twins; false when either could not be written.
bool WriteTestPage(const std::string& pdfPath, const std::string& ofdPath);

}  // namespace render_bench
