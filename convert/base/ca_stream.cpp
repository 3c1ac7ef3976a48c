/*
 * Builds the library's streams behind their interfaces and reads single blocks at a given offset.
 * The UTF-16 path functions convert to UTF-8 and call the 8-bit ones, which translate the path,
 * construct the stream and delete it again if the file did not open. The caller thus gets an open
 * file stream or null.
 */
#include "base/ca_stream.h"

#include <string>

#include <w32/path.h>
#include <w32/unicode.h>

#include "base/ca_memory.h"
#include "base/cca_file_stream_reader.h"
#include "base/cca_file_stream_writer.h"
#include "base/cca_memory_stream_reader.h"
#include "base/cca_memory_stream_writer.h"
#include "base/cca_sub_stream_reader.h"

namespace {

std::string Utf8Path(const char16_t* path) {
  // The view measures up to the first zero, so path must not be null; both callers test that
  // first.
  std::u16string_view view(path);
  return w32::Utf16ToUtf8(view);
}

// The last component of a Windows or POSIX path.
std::string FileName(const std::string& path) {
  // Both separators count: "C:\docs/a.ofd" gives "a.ofd", and a path ending in a separator gives
  // an empty name.
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

ICA_StreamReader* CA_CreateFileStreamReaderA(const char* utf8Path, bool header) {
  if (!utf8Path || !*utf8Path) return nullptr;
  std::string host = w32::ToHostPath(std::string_view(utf8Path));
  auto* reader = new CCA_FileStreamReader(host.c_str(), FileName(utf8Path).c_str(), header);
  if (!reader->IsOpen()) {
    delete reader;
    return nullptr;
  }
  return reader;
}

ICA_StreamReader* CA_CreateFileStreamReader(const char16_t* path, bool header) {
  if (!path || !*path) return nullptr;
  return CA_CreateFileStreamReaderA(Utf8Path(path).c_str(), header);
}

ICA_StreamReader* CA_CreateMemoryStreamReader(const uint8_t* data, int size, bool takeOwnership) {
  return new CCA_MemoryStreamReader(data, size, takeOwnership);
}

ICA_StreamReader* CA_CreateSubStreamReader(ICA_StreamReader* parent, int offset, int size) {
  // The end is computed in 64 bits because offset + size can exceed an int. A zero size is
  // accepted, even at the parent's very end.
  if (!parent || offset < 0 || size < 0 || int64_t(parent->GetSize()) < int64_t(offset) + size)
    return nullptr;
  return new CCA_SubStreamReader(parent, offset, size);
}

ICA_StreamWriter* CA_CreateFileStreamWriterA(const char* utf8Path) {
  if (!utf8Path || !*utf8Path) return nullptr;
  auto* writer = new CCA_FileStreamWriter(w32::ToHostPath(std::string_view(utf8Path)));
  if (!writer->IsOpen()) {
    delete writer;
    return nullptr;
  }
  return writer;
}

ICA_StreamWriter* CA_CreateFileStreamWriter(const char16_t* path) {
  if (!path || !*path) return nullptr;
  return CA_CreateFileStreamWriterA(Utf8Path(path).c_str());
}

ICA_StreamWriter* CA_CreateMemoryStreamWriter() { return new CCA_MemoryStreamWriter(); }

uint8_t* CA_ReadStreamBlock(ICA_StreamReader* reader, int offset, int count) {
  if (!reader || count <= 0 || offset < 0) return nullptr;
  // Checked before allocating, so a count larger than the stream takes no memory.
  if (int64_t(reader->GetSize()) < int64_t(offset) + count) return nullptr;
  const int saved = reader->GetPosition();
  if (!reader->SetPosition(offset)) return nullptr;
  auto* block = static_cast<uint8_t*>(CA_Alloc(static_cast<size_t>(count)));
  bool ok = block && reader->ReadBlock(block, count);
  // Runs whether or not the allocation and the read succeeded, so these failures also put the
  // position back.
  reader->SetPosition(saved);
  if (!ok) {
    // block is null here when the allocation failed, which CA_Free accepts.
    CA_Free(block);
    return nullptr;
  }
  return block;
}
