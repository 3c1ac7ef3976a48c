// A light reader of electronic-seal structures (the seal of Seal.esl and the
// signed value of SignedValue.dat): it walks the nested DER SEQUENCEs by
// element count and keeps each leaf as an ASN.1 string (its content bytes
// and universal type), without a compiled schema. Nothing here checks a
// signature.
#pragma once

#include <openssl/asn1.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "w32/types.h"

// An INTEGER leaf; unset when absent or too large for a LONG.
struct SES_Integer {
  bool set = false;
  LONG value = 0;
};

// An owned ASN.1 string (freed with ASN1_STRING_free).
struct SES_StringFree {
  void operator()(ASN1_STRING* s) const { ASN1_STRING_free(s); }
};
using SES_String = std::unique_ptr<ASN1_STRING, SES_StringFree>;

struct SES_Header {
  SES_String id;
  SES_Integer version;
  SES_String vid;
};

struct SES_Property {
  SES_Integer type;
  SES_String name;
  std::vector<SES_String> certList;
  SES_String createDate;
  SES_String validStart;
  SES_String validEnd;
};

struct SES_Picture {
  SES_String type;
  SES_String data;
  SES_Integer width;
  SES_Integer height;
};

struct SES_ExtData {
  SES_String extnID;
  SES_String critical;
  SES_String extnValue;
};

struct SES_SealInfo {
  std::unique_ptr<SES_Header> header;
  SES_String esID;
  std::unique_ptr<SES_Property> property;
  std::unique_ptr<SES_Picture> picture;
  std::vector<std::unique_ptr<SES_ExtData>> extDatas;
};

struct SES_SignInfo {
  SES_String cert;
  SES_String signatureAlgorithm;
  SES_String signData;
};

struct SES_Seal {
  std::unique_ptr<SES_SealInfo> sealInfo;
  std::unique_ptr<SES_SignInfo> signInfo;
};

struct SES_ToBeSigned {
  SES_Integer version;
  std::unique_ptr<SES_Seal> seal;
  SES_String timeInfo;
  SES_String dataHash;
  SES_String propertyInfo;
  SES_String cert;
  SES_String signatureAlgorithm;
};

struct SES_Signature {
  std::unique_ptr<SES_ToBeSigned> toBeSigned;
  SES_String signature;
};

// Null for anything but a SEQUENCE of two elements ("ESL root must has 2
// sequences" / "Signature root must has 2 sequences" on standard output).
std::unique_ptr<SES_Seal> ReadSeal(const uint8_t* der, long length);
std::unique_ptr<SES_Signature> ReadSignedValue(const uint8_t* der, long length);

// The element readers take one value each and free it; null when it is
// not a SEQUENCE of the right number of elements.
std::unique_ptr<SES_SealInfo> ReadSealInfo(ASN1_TYPE* value);
std::unique_ptr<SES_Header> ReadSealHeader(ASN1_TYPE* value);
std::unique_ptr<SES_Property> ReadSealProperty(ASN1_TYPE* value);
std::unique_ptr<SES_Picture> ReadSealPicture(ASN1_TYPE* value);
std::unique_ptr<SES_SignInfo> ReadSignInfo(ASN1_TYPE* value);
std::unique_ptr<SES_ExtData> ReadExtData(ASN1_TYPE* value);
std::unique_ptr<SES_ToBeSigned> ReadToBeSigned(ASN1_TYPE* value);
