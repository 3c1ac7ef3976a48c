// Signature fields as the converter sees them: a widget's field type (looked
// up through its Parent chain) and, when its value V is a dictionary, what
// an e-seal signature keeps there: the ExtraSignInfo texts, the decoded
// SealData stream, the AnnotationSeals entries and the Contents bytes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pdf/engine/pdf_engine.h"

namespace pdf_engine {

// One element of ExtraSignInfo's AnnotationSeals array.
struct AnnotationSealEntry {
  bool is_dictionary = false;  // other elements carry nothing
  bool has_page_ref = false;
  int page_ref = 0;
  bool has_id = false;
  int id = 0;
  bool has_boundary = false;
  std::string boundary;  // ST_Box text as stored
};

// The value dictionary V of a signature field.
struct SignatureValue {
  bool has_contents = false;
  std::string contents;  // the Contents string's bytes
  bool has_extra_sign_info = false;
  // ExtraSignInfo's string entries by key, as raw bytes.
  std::map<std::string, std::string> texts;
  bool has_seal_data = false;
  std::vector<uint8_t> seal_data;  // SealData stream, filters applied
  std::vector<AnnotationSealEntry> annotation_seals;
};

struct SignatureField {
  std::string field_type;  // FT, else the nearest Parent's FT; empty when none
  bool value_is_dictionary = false;
  SignatureValue value;  // filled only when value_is_dictionary
};

// Bounds of the Parent walk and of the AnnotationSeals list read.
constexpr int kMaxFieldParentDepth = 64;
constexpr size_t kMaxAnnotationSeals = 10000;

// The widget at position annotIndex of page pageIndex's /Annots array.
// False when the page or the entry is missing or not a dictionary.
bool ReadSignatureField(const Document& doc, int pageIndex, int annotIndex, SignatureField* field);

}  // namespace pdf_engine
