// The seal interface a seal plug-in implements. The picture operations
// share their outputs: picture bytes and length, type text and its length,
// width and height; a length of -1 after a call means failure. The
// picture and type buffers are new arrays the caller frees with delete[].
#pragma once

#include <cstdint>

#include "w32/types.h"

class COFD_OESPlugin {
 public:
  virtual ~COFD_OESPlugin() = default;

  // The picture of the index-th seal in the seal bytes.
  virtual int GetPictureFromSeal(const uint8_t* seal, int sealLength, int index, uint8_t** picture,
                                 int* pictureLength, char** type, int* typeLength, LONG* width, LONG* height) = 0;
  // The picture of the index-th seal in the signed value.
  virtual int GetPictureFromSignedValue(const uint8_t* signedValue, int signedValueLength, int index,
                                        uint8_t** picture, int* pictureLength, char** type, int* typeLength,
                                        LONG* width, LONG* height) = 0;
  virtual int GetSealInfo(const uint8_t* seal, int sealLength, uint8_t** info, int* infoLength) = 0;
  virtual int GetSignMethod(uint8_t** method, int* methodLength) = 0;
  virtual int GetDigestMethod(uint8_t** method, int* methodLength) = 0;
  virtual int Digest(const uint8_t* data, int length, uint8_t** digest, int* digestLength) = 0;
  virtual int Sign(const uint8_t* digest, int length, uint8_t** signedValue, int* signedValueLength) = 0;
  // From the seal when there is one, else from the signed value: 0, or
  // -1 with the outputs untouched.
  virtual int GetSealPicture(const uint8_t* seal, int sealLength, const uint8_t* signedValue,
                             int signedValueLength, uint8_t** picture, int* pictureLength, char** type,
                             int* typeLength, LONG* width, LONG* height) = 0;
};
