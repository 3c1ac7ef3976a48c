// Reads one image file format from a stream into a new CCA_Dib. Made by
// CCA_CodecModule::CreateImageDecoder; destroyed through the interface.
#pragma once

class CCA_Dib;
class ICA_StreamReader;

class ICA_ImageDecoder {
 public:
  // Puts the reader back where LoadStream found it when asked to.
  virtual ~ICA_ImageDecoder() = default;
  // Keeps the reader (not owned; it must outlive the decoder) and reads
  // the header: 1 when the stream holds an image this decoder reads. With
  // restorePosition nonzero the destructor restores the reader's position.
  virtual int LoadStream(ICA_StreamReader* reader, int restorePosition) = 0;
  virtual int GetWidth() = 0;
  virtual int GetHeight() = 0;
  // Dots per inch; 0 x 0 when the file gives none.
  virtual void GetResolution(int* xDpi, int* yDpi) = 0;
  // The decoded image, owned by the caller, or null. Called at most once.
  virtual CCA_Dib* GetBitmap() = 0;
};
