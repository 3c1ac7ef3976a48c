// A reader of a foreign document format (PDF) that fills an OFD package:
// the package hands it the input file and asks it to build each document
// and convert each page as they are loaded.
#pragma once

#include "base/ica_stream_reader.h"

class COFD_Package;
class COFD_Document;
class COFD_Page;
class COFD_Signature;
class CCA_ByteArray;
class IOFD_PdfSignHandler;

class IOFD_DocReader {
 public:
  virtual ~IOFD_DocReader() = default;
  // Opens the input by path; 0 on success, else the reader's own code.
  virtual int LoadFile(COFD_Package* package, const char16_t* path, const char* password) = 0;
  // Opens the input from a stream (owned from then on when takeOwnership).
  virtual int LoadStream(COFD_Package* package, ICA_StreamReader* stream, int takeOwnership,
                         const char* password) = 0;
  // Fills a document that the package has just loaded.
  virtual void BuildDocument(COFD_Document* document) = 0;
  // Converts the content of a page that the document has just loaded.
  virtual void ConvertPage(COFD_Page* page, int index) = 0;
  // Signs the input with an OFD signature on a page, writing to outputPath
  // (null: the input itself); 0 on success. Readers that cannot sign give 1.
  virtual int SignPdf(COFD_Signature* /*signature*/, COFD_Page* /*page*/, const CCA_ByteArray* /*picture*/,
                      IOFD_PdfSignHandler* /*handler*/, const char16_t* /*outputPath*/) {
    return 1;
  }
};

// The process-wide hook through which the package makes the PDF reader;
// null while no reader is registered.
using OFD_DocReaderFactory = IOFD_DocReader* (*)();
void OFD_SetPdfReaderFactory(OFD_DocReaderFactory factory);
OFD_DocReaderFactory OFD_GetPdfReaderFactory();
