// Signing parameters the tests of both sides of the signing library hand
// over: a box on the second page, the texts, a seal and two stamps.
#pragma once

#include "pdftool.h"

namespace pdftool_test {

inline pdftool::PdfSignParams SampleSignParams() {
  pdftool::PdfSignParams params;
  params.box[0] = 28.3465f;
  params.box[1] = 170.0787f;
  params.box[2] = 113.3858f;
  params.box[3] = 56.6929f;
  params.pageIndex = 1;
  params.providerName = "Provider \xe4\xb8\xad";
  params.company = "Company";
  params.version = "1.0";
  params.dateTime = "2026-01-02 03:04:05";
  params.signatureMethod = "1.2.156.10197.1.501";
  params.checkMethod = "1.2.156.10197.1.401";
  params.signatureFile = "Doc_0/Signs/Sign_0/Signature.xml";
  params.type = "Seal";
  params.seal = {0x30, 0x03, 0x01, 0x02, 0x00};
  params.stamps = {{1, 5, "10 20 30 40", ""}, {2, 6, "1 2 3 4", ""}};
  return params;
}

}  // namespace pdftool_test
