// Feeds arbitrary bytes to the XML parser and walks what it builds: names,
// texts, attributes, XPath, detaching a subtree that outlives its document,
// and writing the document out again.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/ca_stream.h"
#include "base/cca_context.h"
#include "base/cca_xml_module.h"

namespace {

void Walk(ICA_XMLNode* node, int depth) {
  // The depth limit bounds recursion on deeply nested input: the root is depth 0 and nodes below
  // depth 64 are not visited.
  if (!node || depth > 64) return;
  node->GetName();
  node->GetNameW();
  node->GetTextUTF8();
  node->GetTextW();
  CCA_String href, prefix;
  node->GetNamespace(href, prefix);
  node->GetAttributeFloat("ID");
  node->GetAttributeBool("Visible", true);
  node->GetAttributeW("Boundary");
  for (int i = 0; i < node->GetChildCount(); ++i) Walk(node->GetChild(i), depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly 1 MiB (1048576 bytes) is still accepted; the limit also keeps the later cast to int
  // lossless.
  if (size > (1 << 20)) return 0;
  CCA_Context::Create();
  CCA_XmlModule* module = CCA_Context::Get()->GetXmlModule();
  {
    std::unique_ptr<ICA_StreamReader> reader(CA_CreateMemoryStreamReader(data, static_cast<int>(size), false));
    std::unique_ptr<ICA_XMLDoc> doc(module->ParseDoc(reader.get()));
    if (doc) {
      ICA_XMLNode* root = doc->GetRoot();
      Walk(root, 0);
      int count = 0;
      std::unique_ptr<ICA_XMLNode> found(root->SelectNode("/OFD/DocBody", &count, 0));
      Walk(found.get(), 0);
      std::unique_ptr<ICA_StreamReader> saved(CA_XmlDocToMemoryStream(doc.get()));
      // A document that parsed must also serialise, so a null result is reported as a crash.
      if (!saved) abort();
      // The subtree is taken while its document is alive; a root without children gives null and
      // skips the second half.
      std::unique_ptr<ICA_XMLNode> cut(root->GetChildCount() ? root->DetachChild(0) : nullptr);
      doc.reset();
      if (cut) {
        std::unique_ptr<ICA_XMLDoc> other(module->CreateDoc());
        other->SetRoot(module->CreateNode("Holder"));
        // The new parent owns the subtree from here on, hence release() rather than get(), which
        // would destroy it twice.
        other->GetRoot()->AppendChild(cut.release());
        Walk(other->GetRoot(), 0);
        std::unique_ptr<ICA_StreamReader> out(CA_XmlDocToMemoryStream(other.get()));
        if (!out) abort();
      }
    }
  }
  // The inner block has ended by now, so the readers and documents are gone before the context
  // they were made under.
  CCA_Context::Destroy();
  return 0;
}
