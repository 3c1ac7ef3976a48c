/*
 * Checks that the global context can be created, used and destroyed several times in one process.
 * Create brings up the memory manager, the modules and the font services and traces its steps;
 * after Destroy, both the context and the memory manager read as null. Objects made through a
 * module are released before Destroy.
 */
#include "base/cca_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/ca_memory.h"
#include "base/ca_stream.h"
#include "base/ca_trace.h"
#include "base/cca_xml_module.h"
#include "base/cca_zip_module.h"

namespace {

// The callback receives the text alone, so the list is reached through this global. It points at a
// local of the test, which clears the callback before that local goes.
std::vector<std::string>* g_traces = nullptr;
void Collect(const char* text) { g_traces->push_back(text); }

TEST(CCA_Context, LifecycleAndServices) {
  EXPECT_EQ(nullptr, CCA_Context::Get());
  std::vector<std::string> traces;
  g_traces = &traces;
  // Set before Create, as the start message would be missed otherwise.
  CA_SetTraceCallback(Collect);
  CCA_Context::Create();
  CA_SetTraceCallback(nullptr);
  ASSERT_NE(nullptr, CCA_Context::Get());
  EXPECT_NE(nullptr, CA_GetMemoryManager());
  EXPECT_NE(nullptr, CCA_Context::Get()->GetZipModule());
  EXPECT_NE(nullptr, CCA_Context::Get()->GetXmlModule());
  EXPECT_NE(nullptr, CCA_Context::Get()->GetCodecModule());
  EXPECT_NE(nullptr, CCA_Context::Get()->GetFontEngine());
  EXPECT_NE(nullptr, CCA_Context::Get()->GetFontMapper());
  EXPECT_NE(nullptr, CCA_Context::Get()->GetFontMgr());
  // Comparing whole lists fixes the order engine, mapper, manager and also catches additional
  // messages.
  const std::vector<std::string> expected = {"CCA_Context::Create start", "InitFontEngine", "InitFontMapper",
                                             "InitFontMgr", "CCA_Context::Create end"};
  EXPECT_EQ(expected, traces);
  CCA_Context::Destroy();
  EXPECT_EQ(nullptr, CCA_Context::Get());
  EXPECT_EQ(nullptr, CA_GetMemoryManager());
  CCA_Context::Destroy();  // nothing to do
  // Without a callback a trace call has to be harmless.
  CA_Trace("nobody listens");
}

// Each export call makes and drops a context; libxml2 must stay usable
// across them, with documents of one call gone before the next.
TEST(CCA_Context, XmlSurvivesRepeatedContexts) {
  const std::string xml = "<ofd:OFD xmlns:ofd=\"http://www.ofdspec.org/2016\"><ofd:DocBody/></ofd:OFD>";
  for (int round = 0; round < 3; ++round) {
    CCA_Context::Create();
    CCA_XmlModule* module = CCA_Context::Get()->GetXmlModule();
    // The reader borrows the text, which outlives all rounds.
    std::unique_ptr<ICA_StreamReader> reader(CA_CreateMemoryStreamReader(
        reinterpret_cast<const uint8_t*>(xml.data()), static_cast<int>(xml.size()), false));
    std::unique_ptr<ICA_XMLDoc> doc(module->ParseDoc(reader.get()));
    ASSERT_NE(nullptr, doc) << round;
    // The child is looked up by its local name, without the prefix.
    ASSERT_NE(nullptr, doc->GetRoot()->GetChild("DocBody"));
    std::unique_ptr<ICA_StreamReader> saved(CA_XmlDocToMemoryStream(doc.get()));
    ASSERT_NE(nullptr, saved);
    EXPECT_GT(saved->GetSize(), 0);
    // Explicit resets are needed: left to the end of the loop body, these objects would be
    // destroyed after the context they came from.
    saved.reset();
    doc.reset();
    reader.reset();
    CCA_Context::Destroy();
  }
}

}  // namespace
