/*
 * Turns object texts into a complete PDF in memory. WritePages wraps its pages in a DocSpec for
 * WriteDocument, which lays out catalog, page tree, pages and extra objects and passes the list to
 * WritePdf, as WriteUnknownHandlerPdf does with its own list. WritePdf records the byte offsets,
 * so its result must not have bytes inserted or removed before the cross-reference table.
 */
#include "pdf_writer.h"

#include <cstdio>
#include <fstream>

namespace pdf_test {

std::string WritePdf(const std::vector<std::string>& objects,
                     const std::string& extra_trailer) {
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, so it points at the N of "N 0 obj".
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n";
  out += "0000000000 65535 f \n";
  char line[32];
  for (size_t off : offsets) {
    // Each entry has to be 20 bytes long, which is why a space stands before the newline.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R " + extra_trailer + ">>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

std::string WritePages(const std::vector<PageSpec>& pages) {
  DocSpec plan;
  plan.pages = pages;
  return WriteDocument(plan);
}

// A page takes two numbers, itself and its content: page 0 is 3 and 4, page 1 is 5 and 6, so with
// two pages ExtraObject(2, 0) is 7.
int PageObject(int index) { return 3 + 2 * index; }
int ExtraObject(size_t page_count, int k) { return 3 + 2 * static_cast<int>(page_count) + k; }
std::string Ref(int number) { return std::to_string(number) + " 0 R"; }

std::string WriteDocument(const DocSpec& plan) {
  const std::vector<PageSpec>& pages = plan.pages;
  // The empty second slot keeps number 2 for the page tree, whose Kids are known only after the
  // loop.
  std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R " + plan.catalog_extra + " >>", ""};
  std::string kids;
  for (size_t i = 0; i < pages.size(); ++i) {
    const PageSpec& p = pages[i];
    int number = static_cast<int>(objects.size()) + 1;
    kids += std::to_string(number) + " 0 R ";
    std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox " + p.media_box;
    if (!p.crop_box.empty()) page += " /CropBox " + p.crop_box;
    if (p.rotate) page += " /Rotate " + std::to_string(p.rotate);
    page += " /Contents " + std::to_string(number + 1) + " 0 R >>";
    objects.push_back(page);
    objects.push_back("<< /Length 0 >>\nstream\n\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " +
               std::to_string(pages.size()) + " >>";
  objects.insert(objects.end(), plan.extra_objects.begin(), plan.extra_objects.end());
  return WritePdf(objects, plan.trailer_extra);
}

std::string WriteUnknownHandlerPdf() {
  return WritePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                   "<< /Filter /Acme.Secure /V 2 /R 3 /Length 128 >>"},
                  "/Encrypt 3 0 R /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]");
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace pdf_test
