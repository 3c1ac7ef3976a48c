/*
 * Turns DER bytes into the SES_ structures by position: a SEQUENCE is split into its elements,
 * their number is checked, and each element becomes a leaf, an integer or a nested structure. The
 * two public entry points take raw bytes and refuse anything but a two-element SEQUENCE; below
 * them each record reader takes ownership of one parsed value. A nested record that does not fit
 * becomes a null member and does not fail its parent, so callers must test every pointer on the
 * way down. A signed value contains a whole seal, which is encoded again and sent through the same
 * entry point as a seal file.
 */
#include "render/ofd_seal_reader.h"

#include <openssl/objects.h>

#include <cstdint>
#include <cstdio>

namespace {

struct TypeFree {
  void operator()(ASN1_TYPE* t) const { ASN1_TYPE_free(t); }
};
using Value = std::unique_ptr<ASN1_TYPE, TypeFree>;
using Elements = std::vector<Value>;

// The DER encoding of a value; empty on failure.
std::vector<uint8_t> Encode(ASN1_TYPE* value) {
  // The first i2d call only measures; the second writes and moves p forward, which is why a copy
  // of the data pointer is passed. A different size the second time empties the result.
  std::vector<uint8_t> out;
  const int size = i2d_ASN1_TYPE(value, nullptr);
  if (size <= 0) return out;
  out.resize(static_cast<size_t>(size));
  unsigned char* p = out.data();
  if (i2d_ASN1_TYPE(value, &p) != size) out.clear();
  return out;
}

// The elements inside one DER SEQUENCE; false when der is not one.
bool Unpack(const uint8_t* der, long length, Elements& out) {
  if (!der || length <= 0) return false;
  const unsigned char* p = der;
  long contentLength = 0;
  int tag = 0, xclass = 0;
  // This moves p past the tag and length to the content. Bit 0x80 of the result reports a bad
  // header, including a length that runs past the buffer: 30 05 02 claims five content bytes but
  // has one.
  const int flags = ASN1_get_object(&p, &contentLength, &tag, &xclass, length);
  if ((flags & 0x80) || !(flags & V_ASN1_CONSTRUCTED) || tag != V_ASN1_SEQUENCE || xclass != V_ASN1_UNIVERSAL)
    return false;
  if (flags & 1) return false;  // indefinite length is not DER
  // The walk ends at the length the header declares, not at the end of the buffer.
  const unsigned char* end = p + contentLength;
  while (p < end) {
    const unsigned char* before = p;
    ASN1_TYPE* element = d2i_ASN1_TYPE(nullptr, &p, end - p);
    // d2i moves p past the element it read. The check on before guarantees progress, so the loop
    // ends. On failure, elements already added stay in out, so callers use out only after true.
    if (!element || p <= before) {
      ASN1_TYPE_free(element);
      return false;
    }
    out.emplace_back(element);
  }
  return true;
}

bool UnpackValue(const Value& value, Elements& out) {
  if (!value || ASN1_TYPE_get(value.get()) != V_ASN1_SEQUENCE) return false;
  // For a SEQUENCE, ASN1_TYPE keeps the full encoding with its tag and length, so Unpack can parse
  // these bytes as they are.
  const ASN1_STRING* sequence = value->value.sequence;
  return Unpack(ASN1_STRING_get0_data(sequence), ASN1_STRING_length(sequence), out);
}

// The content bytes of any element, under its universal type.
SES_String Leaf(const Value& element) {
  // Encoding again gives one path for all types, since an ASN1_TYPE does not keep a BOOLEAN or an
  // OBJECT as a string. Only the header is dropped: 04 01 0A becomes the single byte 0A, and a BIT
  // STRING keeps its leading count of unused bits. ASN1_STRING_set copies the bytes, so der may go
  // out of scope.
  if (!element) return nullptr;
  const std::vector<uint8_t> der = Encode(element.get());
  if (der.empty()) return nullptr;
  const unsigned char* p = der.data();
  long length = 0;
  int tag = 0, xclass = 0;
  if (ASN1_get_object(&p, &length, &tag, &xclass, static_cast<long>(der.size())) & 0x80) return nullptr;
  SES_String s(ASN1_STRING_type_new(ASN1_TYPE_get(element.get())));
  if (!s || !ASN1_STRING_set(s.get(), p, static_cast<int>(length))) return nullptr;
  return s;
}

SES_Integer Integer(const Value& element) {
  SES_Integer out;
  if (!element || ASN1_TYPE_get(element.get()) != V_ASN1_INTEGER) return out;
  int64_t value = 0;
  // Two cases end here: a number that does not fit 64 bits, and one that does but lies outside 32
  // bits, such as 2147483648, one above INT32_MAX. Both leave set false, and the record around the
  // integer is still read.
  if (!ASN1_INTEGER_get_int64(&value, element->value.integer) || value < INT32_MIN || value > INT32_MAX) {
    std::printf("The ASN1 Integer is too large to fit in a long\n");
    std::fflush(stdout);
    return out;
  }
  out.set = true;
  out.value = static_cast<LONG>(value);
  return out;
}

// The element's own DER bytes read again as a seal.
std::unique_ptr<SES_Seal> NestedSeal(const Value& element) {
  // A failed encoding arrives at ReadSeal as zero bytes and is refused there, so a bad nested seal
  // prints the same message as a bad seal file.
  if (!element) return nullptr;
  const std::vector<uint8_t> der = Encode(element.get());
  return ReadSeal(der.data(), static_cast<long>(der.size()));
}

}  // namespace

std::unique_ptr<SES_Header> ReadSealHeader(ASN1_TYPE* raw) {
  // Ownership is taken before any check, so each return path frees raw. The other readers of a
  // single value start the same way.
  Value value(raw);
  Elements e;
  if (!UnpackValue(value, e) || e.size() != 3) return nullptr;
  auto header = std::make_unique<SES_Header>();
  header->id = Leaf(e[0]);
  header->version = Integer(e[1]);
  header->vid = Leaf(e[2]);
  return header;
}

std::unique_ptr<SES_Property> ReadSealProperty(ASN1_TYPE* raw) {
  Value value(raw);
  Elements e;
  if (!UnpackValue(value, e) || e.size() != 6) return nullptr;
  auto property = std::make_unique<SES_Property>();
  property->type = Integer(e[0]);
  property->name = Leaf(e[1]);
  Elements certs;
  // A certificate list that is not a SEQUENCE leaves certList empty. An entry that Leaf cannot
  // read is kept as null, so the positions match those in the input.
  if (UnpackValue(e[2], certs))
    for (const Value& cert : certs) property->certList.push_back(Leaf(cert));
  property->createDate = Leaf(e[3]);
  property->validStart = Leaf(e[4]);
  property->validEnd = Leaf(e[5]);
  return property;
}

std::unique_ptr<SES_Picture> ReadSealPicture(ASN1_TYPE* raw) {
  Value value(raw);
  Elements e;
  if (!UnpackValue(value, e) || e.size() != 4) return nullptr;
  auto picture = std::make_unique<SES_Picture>();
  picture->type = Leaf(e[0]);
  picture->data = Leaf(e[1]);
  picture->width = Integer(e[2]);
  picture->height = Integer(e[3]);
  return picture;
}

std::unique_ptr<SES_ExtData> ReadExtData(ASN1_TYPE* raw) {
  Value value(raw);
  Elements e;
  if (!UnpackValue(value, e) || e.size() != 3) return nullptr;
  auto ext = std::make_unique<SES_ExtData>();
  ext->extnID = Leaf(e[0]);
  ext->critical = Leaf(e[1]);
  ext->extnValue = Leaf(e[2]);
  return ext;
}

std::unique_ptr<SES_SignInfo> ReadSignInfo(ASN1_TYPE* raw) {
  Value value(raw);
  Elements e;
  if (!UnpackValue(value, e) || e.size() != 3) return nullptr;
  auto info = std::make_unique<SES_SignInfo>();
  info->cert = Leaf(e[0]);
  info->signatureAlgorithm = Leaf(e[1]);
  info->signData = Leaf(e[2]);
  return info;
}

std::unique_ptr<SES_SealInfo> ReadSealInfo(ASN1_TYPE* raw) {
  Value value(raw);
  Elements e;
  // The fifth element, the extensions, is optional; any other count refuses the whole record.
  if (!UnpackValue(value, e) || (e.size() != 4 && e.size() != 5)) return nullptr;
  auto info = std::make_unique<SES_SealInfo>();
  // release hands the element to the reader, which frees it, and leaves e[0] null, so it must not
  // be read again below.
  info->header = ReadSealHeader(e[0].release());
  info->esID = Leaf(e[1]);
  info->property = ReadSealProperty(e[2].release());
  info->picture = ReadSealPicture(e[3].release());
  Elements extensions;
  // Unlike certificates, extensions that do not have three elements are dropped, so extDatas may
  // be shorter than the list in the input.
  if (e.size() == 5 && UnpackValue(e[4], extensions))
    for (Value& entry : extensions)
      if (auto ext = ReadExtData(entry.release())) info->extDatas.push_back(std::move(ext));
  return info;
}

std::unique_ptr<SES_ToBeSigned> ReadToBeSigned(ASN1_TYPE* raw) {
  Value value(raw);
  Elements e;
  if (!UnpackValue(value, e) || e.size() != 7) return nullptr;
  auto tbs = std::make_unique<SES_ToBeSigned>();
  tbs->version = Integer(e[0]);
  tbs->seal = NestedSeal(e[1]);
  tbs->timeInfo = Leaf(e[2]);
  tbs->dataHash = Leaf(e[3]);
  tbs->propertyInfo = Leaf(e[4]);
  tbs->cert = Leaf(e[5]);
  tbs->signatureAlgorithm = Leaf(e[6]);
  return tbs;
}

std::unique_ptr<SES_Seal> ReadSeal(const uint8_t* der, long length) {
  Elements e;
  // Only the outer shape decides between null and a seal. With two elements of the wrong form the
  // result is a seal whose sealInfo and signInfo are both null.
  if (!Unpack(der, length, e) || e.size() != 2) {
    std::printf("ESL root must has 2 sequences\n");
    std::fflush(stdout);
    return nullptr;
  }
  auto seal = std::make_unique<SES_Seal>();
  seal->sealInfo = ReadSealInfo(e[0].release());
  seal->signInfo = ReadSignInfo(e[1].release());
  return seal;
}

std::unique_ptr<SES_Signature> ReadSignedValue(const uint8_t* der, long length) {
  Elements e;
  if (!Unpack(der, length, e) || e.size() != 2) {
    std::printf("Signature root must has 2 sequences\n");
    std::fflush(stdout);
    return nullptr;
  }
  auto signature = std::make_unique<SES_Signature>();
  signature->toBeSigned = ReadToBeSigned(e[0].release());
  signature->signature = Leaf(e[1]);
  return signature;
}
