/*
 * Hands WritePdf one text per object, whose place in the list is its object number, so the
 * references written into the texts, such as 9 0 R, hold only while the order stays and a new
 * object goes at the end.
 */
#include "pdf_signature_pdf.h"

#include <vector>

#include "pdf_writer.h"

namespace pdf_test {

std::string WriteSignedPdf(const std::string& extraSignInfo) {
  // The closing > ends ASCIIHex data and counts in /Length: 20 digits plus it give 21.
  const std::string seal = "48656C6C6F207365616C>";
  const std::string info =
      extraSignInfo.empty()
          ? "<< /ProviderName (Acme Seals) /Company <E58DB0E7ABA0> /Version (1.0) /DateTime (2026-12-18 09:30:00)"
            " /SignatureMethod (1.2.156.10197.1.501) /CheckMethod (1.2.156.10197.1.401) /SignType (Seal)"
            " /BaseLoc (/Doc_0/Signs/Sign_0/Signature.xml) /SealData 9 0 R"
            " /AnnotationSeals [ << /PageRef 1 /ID 7 /Boundary (10 20 30 40) >> 5"
            " << /PageRef 1 /ID 8 >> << /ID 9 /Boundary (1 2 3 4) >> ] >>"
          : extraSignInfo;
  // Objects 7 and 10 name each other as Parent and neither has /FT, which makes the cycle; widget
  // 5 gets its /FT from object 4.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 8 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R 7 0 R 8 0 R 11 0 R] >>",
      "<< /FT /Sig /T (seal) /Kids [5 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /Rect [10 10 100 100] /V 6 0 R >>",
      "<< /Type /Sig /Contents <30030102030000> /ExtraSignInfo " + info + " >>",
      "<< /Type /Annot /Subtype /Widget /Parent 10 0 R /Rect [0 0 1 1] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (text) /Rect [0 0 1 1] >>",
      "<< /Length " + std::to_string(seal.size()) + " /Filter /ASCIIHexDecode >>\nstream\n" + seal +
          "\nendstream",
      "<< /Parent 7 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Sig /V << /Type /Sig >> /Rect [0 0 1 1] >>",
  };
  return WritePdf(objects);
}

}  // namespace pdf_test
