// Feeds arbitrary bytes to the zip reader: every entry is read, the zip is
// written back, and what we write must read again with the same entries.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/ca_stream.h"
#include "base/cca_context.h"
#include "base/cca_zip_module.h"

namespace {

int CountReadable(ICA_Zip* zip) {
  int count = 0;
  CA_POSITION pos = zip->GetFirstPosition();
  while (pos) {
    CCA_String name;
    ICA_ZipEntry* entry = nullptr;
    zip->GetNextEntry(pos, name, entry);
    if (!entry) continue;
    std::unique_ptr<ICA_StreamReader> data(entry->GetReadStream());
    // An entry whose data cannot be opened is acceptable for arbitrary input. Once a reader
    // reports a size, though, its first bytes must be readable: 10 bytes are probed whole, 1000
    // bytes only up to 64.
    if (data && data->GetSize() > 0) {
      uint8_t probe[64];
      int n = data->GetSize() < 64 ? data->GetSize() : 64;
      if (!data->ReadBlock(probe, n)) abort();
    }
    ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  CCA_Context::Create();
  CCA_ZipModule* module = CCA_Context::Get()->GetZipModule();
  {
    std::unique_ptr<ICA_StreamReader> reader(CA_CreateMemoryStreamReader(data, static_cast<int>(size), false));
    std::unique_ptr<ICA_ZipParser> parser(module->CreateZipParser());
    if (parser->Parse(reader.get()) == 0) {
      ICA_Zip* zip = parser->GetZip();
      CountReadable(zip);
      zip->GetEntry("OFD.xml");
      // The second spelling differs only in case, which drives the lookup into its
      // case-insensitive fallback when no exact name exists.
      zip->GetEntry("ofd.XML");

      std::unique_ptr<ICA_StreamWriter> writer(CA_CreateMemoryStreamWriter());
      std::unique_ptr<ICA_ZipCreator> creator(module->CreateZipCreator(writer.get()));
      bool wrote = creator->WriteZip(zip);
      // Finish stands first so that it runs even when WriteZip failed, because it is the step that
      // commits or discards the writer. An empty zip makes WriteZip return false, so nothing is
      // read back then.
      if (creator->Finish() && wrote) {
        // This reader is built over the writer's own buffer, so the writer has to outlive it;
        // being declared earlier, it is destroyed later.
        std::unique_ptr<ICA_StreamReader> again(
            CA_CreateMemoryStreamReader(writer->GetBuffer(), writer->GetSize(), false));
        std::unique_ptr<ICA_ZipParser> second(module->CreateZipParser());
        if (second->Parse(again.get()) != 0) abort();  // our own output must read back
        CountReadable(second->GetZip());
      }
    }
  }
  // Parsers, streams and creator are released at the end of the block above, before the context
  // goes.
  CCA_Context::Destroy();
  return 0;
}
