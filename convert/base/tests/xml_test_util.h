// Helpers of the XML tests: parse from text, save to text, a context per
// test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/ca_stream.h"
#include "base/cca_context.h"
#include "base/cca_xml_module.h"

namespace xmltest {

// module_ is borrowed from the context, so it is usable only between SetUp and TearDown.
class XmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CCA_Context::Create();
    module_ = CCA_Context::Get()->GetXmlModule();
  }
  void TearDown() override { CCA_Context::Destroy(); }

  std::unique_ptr<ICA_XMLDoc> Parse(const std::string& text) {
    // The reader is destroyed on return, so the document must not need it later.
    std::unique_ptr<ICA_StreamReader> r(CA_CreateMemoryStreamReader(
        reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), false));
    return std::unique_ptr<ICA_XMLDoc>(module_->ParseDoc(r.get()));
  }

  std::string Save(ICA_XMLDoc* doc) {
    std::unique_ptr<ICA_StreamReader> r(CA_XmlDocToMemoryStream(doc));
    // The marker keeps a failed save apart from empty output. The length comes from GetSize, so
    // the buffer needs no terminating zero.
    if (!r) return "<failed>";
    return std::string(reinterpret_cast<const char*>(r->GetBuffer()), static_cast<size_t>(r->GetSize()));
  }

  CCA_XmlModule* module_ = nullptr;
};

constexpr const char* kOfdNs = "http://www.ofdspec.org/2016";

}  // namespace xmltest
