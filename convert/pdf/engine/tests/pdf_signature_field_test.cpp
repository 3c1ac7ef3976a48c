// Signature widgets read through the engine: the field type through the
// Parent chain and the e-seal value dictionary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/engine/pdf_engine.h"
#include "pdf/engine/pdf_signature_field.h"
#include "pdf_signature_pdf.h"
#include "pdf_writer.h"

namespace {

using pdf_engine::SignatureField;

class PdfSignatureField : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pdf_engine::InitLibrary(nullptr); }
  void SetUp() override {
    bytes_ = pdf_test::WriteSignedPdf();
    int error = -1;
    doc_ = pdf_engine::LoadMemDocument(bytes_.data(), bytes_.size(), nullptr, &error);
    ASSERT_TRUE(doc_) << error;
  }
  SignatureField Read(int index) {
    SignatureField field;
    EXPECT_TRUE(pdf_engine::ReadSignatureField(*doc_, 0, index, &field)) << index;
    return field;
  }
  std::string bytes_;
  std::unique_ptr<pdf_engine::Document> doc_;
};

TEST_F(PdfSignatureField, SealWidgetGivesItsValue) {
  const SignatureField field = Read(0);
  EXPECT_EQ("Sig", field.field_type);  // from the Parent
  ASSERT_TRUE(field.value_is_dictionary);
  const pdf_engine::SignatureValue& v = field.value;
  EXPECT_TRUE(v.has_contents);
  EXPECT_EQ(std::string("\x30\x03\x01\x02\x03\x00\x00", 7), v.contents);
  ASSERT_TRUE(v.has_extra_sign_info);
  EXPECT_EQ("Acme Seals", v.texts.at("ProviderName"));
  EXPECT_EQ("\xE5\x8D\xB0\xE7\xAB\xA0", v.texts.at("Company"));  // UTF-8 bytes kept as stored
  EXPECT_EQ("/Doc_0/Signs/Sign_0/Signature.xml", v.texts.at("BaseLoc"));
  EXPECT_EQ(0u, v.texts.count("SealData"));
  ASSERT_TRUE(v.has_seal_data);
  EXPECT_EQ("Hello seal", std::string(v.seal_data.begin(), v.seal_data.end()));  // filter applied

  ASSERT_EQ(4u, v.annotation_seals.size());
  const auto& first = v.annotation_seals[0];
  EXPECT_TRUE(first.is_dictionary && first.has_page_ref && first.has_id && first.has_boundary);
  EXPECT_EQ(1, first.page_ref);
  EXPECT_EQ(7, first.id);
  EXPECT_EQ("10 20 30 40", first.boundary);
  EXPECT_FALSE(v.annotation_seals[1].is_dictionary);
  EXPECT_TRUE(v.annotation_seals[2].is_dictionary);
  EXPECT_FALSE(v.annotation_seals[2].has_boundary);
  EXPECT_FALSE(v.annotation_seals[3].has_page_ref);
}

TEST_F(PdfSignatureField, OtherWidgets) {
  // A Parent cycle ends the walk without a type; a text field's string
  // value is no dictionary; a widget without value holds none.
  const SignatureField cycle = Read(1);
  EXPECT_EQ("", cycle.field_type);
  EXPECT_FALSE(cycle.value_is_dictionary);
  const SignatureField text = Read(2);
  EXPECT_EQ("Tx", text.field_type);
  EXPECT_FALSE(text.value_is_dictionary);
  const SignatureField plain = Read(3);
  EXPECT_EQ("Sig", plain.field_type);
  ASSERT_TRUE(plain.value_is_dictionary);
  EXPECT_FALSE(plain.value.has_extra_sign_info);
  EXPECT_FALSE(plain.value.has_contents);
}

TEST_F(PdfSignatureField, MissingEntries) {
  SignatureField field;
  EXPECT_FALSE(pdf_engine::ReadSignatureField(*doc_, 0, 4, &field));  // past the list
  EXPECT_FALSE(pdf_engine::ReadSignatureField(*doc_, 0, -1, &field));
  EXPECT_FALSE(pdf_engine::ReadSignatureField(*doc_, 1, 0, &field));  // no such page
  EXPECT_FALSE(pdf_engine::ReadSignatureField(*doc_, 0, 0, nullptr));
}

}  // namespace
