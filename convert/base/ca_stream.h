// Factories of the library's streams. The caller owns what they return and
// destroys it with delete (through the interface).
//
// Paths are Windows paths (drive letters, '\' or '/') translated to host
// paths by the platform layer; 8-bit paths are UTF-8.
#pragma once

#include <cstdint>

#include "base/ica_stream_reader.h"
#include "base/ica_stream_writer.h"

// Opens a file for reading; null when it cannot be opened (or is larger
// than 2^31 - 1 bytes). header: see CCA_FileStreamReader.
ICA_StreamReader* CA_CreateFileStreamReader(const char16_t* path, bool header = false);
ICA_StreamReader* CA_CreateFileStreamReaderA(const char* utf8Path, bool header = false);
// A reader at position 0 over the caller's bytes; with ownership the reader
// frees them with CA_Free, else they must outlive it.
ICA_StreamReader* CA_CreateMemoryStreamReader(const uint8_t* data, int size, bool takeOwnership);
// A window of size bytes at offset in parent; null when parent is null or
// shorter than offset + size. The parent must outlive the window.
ICA_StreamReader* CA_CreateSubStreamReader(ICA_StreamReader* parent, int offset, int size);
// Creates or replaces a file (see CCA_FileStreamWriter); null when it
// cannot be created.
ICA_StreamWriter* CA_CreateFileStreamWriter(const char16_t* path);
ICA_StreamWriter* CA_CreateFileStreamWriterA(const char* utf8Path);
ICA_StreamWriter* CA_CreateMemoryStreamWriter();
// A new CA_Alloc block of count bytes read at offset, the reader's position
// restored; null when reader is null, count is 0 or negative, the reader is
// shorter than offset + count, or the position cannot be set. The caller
// frees it with CA_Free.
uint8_t* CA_ReadStreamBlock(ICA_StreamReader* reader, int offset, int count);
