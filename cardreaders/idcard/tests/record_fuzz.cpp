// Records in both answer forms, of any size and content, decode without
// reading past what they hold.
#include <idcard/names.h>
#include <idcard/record.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  idcard::IDCardRecord r = idcard::FromReaderAnswer(data, size);
  idcard::IDCardRecord m;
  idcard::FromModuleAnswer(data, size, &m);
  for (const idcard::IDCardRecord* rec : {&r, &m}) {
    for (int f = 0; f <= static_cast<int>(idcard::Field::kReserved); ++f)
      idcard::FieldGbk(*rec, static_cast<idcard::Field>(f));
    idcard::NationName(idcard::NationCode(*rec), idcard::Spelling::kWel32);
    idcard::SexName(idcard::SexCode(*rec), idcard::Spelling::kSfz);
  }
  return 0;
}
