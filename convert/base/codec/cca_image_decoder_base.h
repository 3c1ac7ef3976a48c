// What every decoder shares: the reader it was given and, when asked, the
// position to put the reader back to when the decoder goes away.
#pragma once

#include <cstdint>
#include <vector>

#include "base/cca_object.h"
#include "base/codec/ica_image_decoder.h"

class ICA_StreamReader;

class CCA_ImageDecoderBase : public CCA_Object, public ICA_ImageDecoder {
 public:
  ~CCA_ImageDecoderBase() override;

 protected:
  // Keeps the reader and, with restorePosition nonzero, its position.
  void KeepReader(ICA_StreamReader* reader, int restorePosition);
  // The bytes from the reader's position to its end: in place when the
  // stream lies in memory, else read into `copy`. Null when there are none
  // or the read fails.
  const uint8_t* ReadRest(std::vector<uint8_t>& copy, int* size);
  // For formats that carry no resolution.
  static void NoResolution(int* xDpi, int* yDpi);

  ICA_StreamReader* m_reader = nullptr;
  int m_savedPosition = 0;
  bool m_restore = false;
};
