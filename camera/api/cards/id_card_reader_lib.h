// The ID card reader library ("IDCardReader.dll") and the one-call ID card
// read: thirteen text fields and the holder's photo in the format the photo
// path asks for.
#pragma once

#include "api/cards/id_card_record.h"
#include "api/outside/outside_module.h"

#include <memory>
#include <string>

namespace mvcam {

class IdCardReaderLib {
 public:
  // 0, or 1100 when the library cannot be loaded. A missing read entry
  // point shows only when a card is read.
  int Bind(const std::wstring& folder);

  // GetPersonMsgW: 1101 when missing or failing, else 0 with the record
  // filled and the photo written as a BMP file at `bmpPath`.
  int ReadPerson(char16_t* record, const wchar_t* bmpPath);

 private:
  OutsideModule module_;
  int (*getPersonMsgW_)(char16_t*, const wchar_t*) = nullptr;
};

// The bitmap the reader library writes: the photo path itself when it ends
// in exactly ".bmp", else the photo path with ".bmp" appended.
std::wstring IdCardBitmapPath(const std::wstring& photoPath);

// The whole read, binding the library when the session holds none:
// 1100, 601 (photo folder), 1101, 602 (the photo cannot be turned into the
// asked format), else 0 with the thirteen fields copied into `fields`
// (each buffer holds its field's width, kIdCardFields) and the photo at
// `photoPath`.
int ReadIdCard(std::unique_ptr<IdCardReaderLib>& lib, const std::wstring& folder, wchar_t* const fields[13],
               const wchar_t* photoPath);

}  // namespace mvcam
