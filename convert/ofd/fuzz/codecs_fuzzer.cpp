// Feeds random text to every attribute codec and path helper; what a codec
// writes must read back without trouble.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/ca_stream.h"
#include "base/cca_context.h"
#include "base/cca_xml_module.h"
#include "ofd/ofd_codecs.h"
#include "ofd/ofd_package_path.h"
#include "ofd/ofd_path_data.h"

// Runs one input through the codecs, the region reader and the path helpers, feeding several
// outputs back into their parsers. Results are not compared, so a problem shows up as a crash or a
// sanitizer report. Inputs above 65536 bytes are skipped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  // The context lives for one input. The inner block makes the XML objects go away before Destroy.
  CCA_Context::Create();
  {
    // The copy adds the terminator that the C-string calls need. They stop at the first zero byte,
    // while the XML parser below gets all the bytes.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* t = text.c_str();
    float x, y;
    ParsePos(t, &x, &y);
    FormatPos(x, y);
    FormatBox(ParseBox(t));
    FormatCTM(ParseCTM(t));
    // Runs are read with a limit, as the text reader does.
    CCA_ArrayTemplate<float> runs = ParseFloatArray(t, true, 1 << 16);
    ParseFloatArray(FormatFloatArray(runs, true), true, 1 << 16);
    FormatFloatArray(ParseFloatArray(t, false), false);
    CCA_ByteArray bytes;
    ParseColorValue(t, bytes);
    ParseAnnotType(t);
    // Covers -1 to 14, so a negative type is tried too.
    AnnotTypeName(static_cast<int>(size % 16) - 1);
    CCA_Path path;
    ParseAbbreviatedData(t, &path);
    CCA_Path back;
    ParseAbbreviatedData(FormatAbbreviatedData(&path), &back);
    std::unique_ptr<ICA_XMLNode> region(WriteRegion(&path));
    CCA_Path fromRegion;
    ParseRegion(region.get(), &fromRegion);
    // The text as a Region element too.
    std::unique_ptr<ICA_StreamReader> r(CA_CreateMemoryStreamReader(data, static_cast<int>(size), false));
    std::unique_ptr<ICA_XMLDoc> doc(CCA_Context::Get()->GetXmlModule()->ParseDoc(r.get()));
    if (doc) {
      CCA_Path p;
      ParseRegion(doc->GetRoot(), &p);
    }
    const size_t half = size / 2;
    const std::string a = text.substr(0, half), b = text.substr(half);
    ResolvePath(a.c_str(), b.c_str());
    MakeRelativePath(a.c_str(), b.c_str());
    GetParentPath(t);
    CCA_WString wide;
    // Joins byte pairs low byte first; an odd last byte is ignored.
    for (size_t i = 0; i + 1 < size; i += 2) wide += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    DecodeTextEscapes(wide);
  }
  CCA_Context::Destroy();
  return 0;
}
