// Writes a CCA_Dib as one image file format. Made by
// CCA_CodecModule::CreateImageEncoder; keeps no state between calls.
#pragma once

class CCA_Dib;
class ICA_StreamWriter;

class ICA_ImageEncoder {
 public:
  virtual ~ICA_ImageEncoder() = default;
  // Nonzero on success.
  virtual int Encode(CCA_Dib* bitmap, ICA_StreamWriter* writer) = 0;
};
