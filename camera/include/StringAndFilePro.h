// CStringAndFilePro: text, path, file type, digest, cipher and split-string
// helpers of the camera library.
//
// Code pages are Windows numbers: 0xFFFFFFFF (-1) and 0 mean the ANSI code
// page (GBK, 936), 65001 is UTF-8. Paths taken as 8-bit text are UTF-8.
// Output sizes count the terminating NUL: bytes for 8-bit output, characters
// for wide output. All static members may run on any thread; one object's
// split pieces belong to that object alone.
#pragma once

#include <w32/types.h>

class W32_EXPORT CStringAndFilePro {
 public:
  CStringAndFilePro();
  CStringAndFilePro(const CStringAndFilePro& other);
  ~CStringAndFilePro();
  CStringAndFilePro& operator=(const CStringAndFilePro& other);

  // 0 converted, 1 output too small (nothing written) or failed, 4 lossy
  // (text the code page cannot hold: the output is then emptied).
  static int ConvertWChar2Char(const wchar_t* text, char* output, int outputSize, unsigned int codePage);
  // 0 converted, 1 output too small (nothing written).
  static int ConvertChar2WChar(const char* text, wchar_t* output, int outputSize, unsigned int codePage);
  // ANSI code page <-> UTF-8; false when the output is too small.
  static bool GBK2UTF8(const char* text, char* output, int outputSize);
  static bool UTF82GBK(const char* text, char* output, int outputSize);
  // From one code page to another (-1 as target: the ANSI code page).
  static bool ConvertACP(char* text, char* output, int outputSize, unsigned int sourceCodePage,
                         unsigned int targetCodePage);
  // 65001, else the ANSI code page, else -1: the page the text is stored in.
  static int CheckACP(char* text);

  static bool is_str_utf8(const char* text);
  static bool IsGBK(const char* text);
  static bool IsASCII(const char* text);
  static bool IsNumber(const wchar_t* text);
  static bool IsNumber(const char* text);
  static bool IsLetters(const wchar_t* text, const wchar_t* allowed);
  static bool IsLetters(const char* text, const char* allowed);

  // The lower-cased text after the last '.' of the path into `extension`
  // (16 characters): 0, or 3 when longer than 15 characters (untouched).
  static int GetFileExtensionName(const wchar_t* path, wchar_t* extension);
  static int GetFileExtensionName(const char* path, char* extension);
  // The file type code of the path's extension: -1 none, 0 jpg/jpeg, 1 bmp,
  // 2 png, 3 gif, 4 tga, 5 ras, 6 pcx, 7 tif/tiff, 8 pdf, 9 asf, 10 avi,
  // 11 mp4, 12 wmv, 13 txt, 14 doc/docx, 15 xls/xlsx, 16 rar/zip, 17 exe,
  // -2 any other.
  static int CheckFileType(const wchar_t* path);
  static int CheckFileType(const char* path);
  // Makes sure the folder of the path exists (created with its parents).
  static bool CheckPath(const wchar_t* path);
  static bool CheckPath(const char* path);

  // MD5 as 32 lower-case hex digits and a NUL (digest buffers hold 33). A
  // wide text is hashed as its GBK bytes.
  static bool GetMD5FromString(const char* text, char* digest);
  static bool GetMD5FromString(const wchar_t* text, wchar_t* digest);
  // False when the file cannot be opened or read.
  static bool GetMD5FromFile(const char* path, char* digest);
  static bool GetMD5FromFile(const wchar_t* path, wchar_t* digest);

  // TEA over 8-byte blocks (the last one filled with zero bytes); cipher
  // text is 16 upper-case hex characters per block, without a NUL. On entry
  // outputLength is the capacity in bytes, on success the length written.
  static bool EncryptString(const unsigned char* data, unsigned int length, const char* key,
                            unsigned char* output, unsigned int& outputLength);
  static bool DecryptString(const unsigned char* cipherText, unsigned int length, const char* key,
                            unsigned char* output, unsigned int& outputLength);

  // Cuts the text at each whole delimiter and keeps the pieces (one list
  // per character width); returns their number. An empty text keeps the
  // pieces there were.
  unsigned int SpliteString(const wchar_t* text, const wchar_t* delimiter);
  unsigned int SpliteString(const char* text, const char* delimiter);
  // 0 done (a null buffer asks the length with the NUL), 1 buffer too small,
  // 2 no such piece.
  int GetSplitedString(unsigned int index, wchar_t* buffer, unsigned int& length);
  int GetSplitedString(unsigned int index, char* buffer, unsigned int& length);

 private:
  struct SplitStore;
  SplitStore* m_pSplit;
};
