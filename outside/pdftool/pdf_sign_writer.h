// Signs a PDF by an incremental update: the source's bytes, then a signature
// field and widget on the page and a signature value whose Contents holds
// the signer's signed value.
#pragma once

#include <string>

#include "pdftool.h"

namespace pdftool {

enum SignResult {
  kSignOk = 0,
  kSignBadArguments = 1,
  kSignSourceUnreadable = 2,
  kSignNoSuchPage = 3,
  kSignSignerFailed = 4,
  kSignValueTooLarge = 5,
  kSignTargetUnwritable = 6,
};

// Room in Contents for the signed value, in bytes.
constexpr int kContentsBytes = 16384;

int WriteSignedPdf(const std::string& source, const std::string& target, const PdfSignParams& params,
                   Digester& digester, pdfsignature::ISigner& signer);

// The signed value at the start of a Contents string: a DER element's own
// length when the bytes begin with one, otherwise the bytes without their
// trailing zero padding.
std::string SignedValueOf(const unsigned char* data, int length);

}  // namespace pdftool
