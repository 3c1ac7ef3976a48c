// Document information (DocInfo of a DocBody in OFD.xml) and the
// permissions of Document.xml: thin wrappers whose setters write the
// element at once.
#pragma once

#include "base/cca_array_template.h"
#include "base/cca_object.h"
#include "base/cca_wstring.h"
#include "base/ica_xml_node.h"

class COFD_DocInfo : public CCA_Object {
 public:
  explicit COFD_DocInfo(ICA_XMLNode* element) : m_element(element) {}
  ICA_XMLNode* GetElement() { return m_element; }

  // Fills an empty DocInfo with every child, each empty.
  static void FillEmpty(ICA_XMLNode* element);

  CCA_WString GetDocID() { return GetField("DocID"); }
  // The text of a child (Title, Author ...); empty when absent.
  CCA_WString GetField(const char* name);
  void SetDocID(const char16_t* text) { SetField("DocID", text); }
  void SetTitle(const char16_t* text) { SetField("Title", text); }
  void SetAuthor(const char16_t* text) { SetField("Author", text); }
  void SetSubject(const char16_t* text) { SetField("Subject", text); }
  void SetAbstract(const char16_t* text) { SetField("Abstract", text); }
  void SetCreationDate(const char16_t* text) { SetField("CreationDate", text); }
  void SetModDate(const char16_t* text) { SetField("ModDate", text); }
  void SetDocUsage(const char16_t* text) { SetField("DocUsage", text); }
  void SetCover(const char16_t* text) { SetField("Cover", text); }
  void SetCreator(const char16_t* text) { SetField("Creator", text); }
  void SetCreatorVersion(const char16_t* text) { SetField("CreatorVersion", text); }
  void SetKeywords(const CCA_ArrayTemplate<CCA_WString>& keywords);
  // Nothing when either text is empty; replaces the value of an existing
  // name.
  void SetCustomData(const char16_t* name, const char16_t* value);

 private:
  void SetField(const char* name, const char16_t* text);
  ICA_XMLNode* m_element;
};

class COFD_Permissions : public CCA_Object {
 public:
  explicit COFD_Permissions(ICA_XMLNode* element) : m_element(element) {}
  ICA_XMLNode* GetElement() { return m_element; }

  void SetEdit(bool on) { SetFlag("Edit", on); }
  void SetAnnot(bool on) { SetFlag("Annot", on); }
  void SetSignature(bool on) { SetFlag("Signature", on); }
  void SetCopyText(bool on) { SetFlag("CopyText", on); }
  void SetPrint(bool on);
  // "True"/"False" texts; def when the child is missing.
  bool GetFlag(const char* name, bool def = true);
  bool GetPrint(bool def = true);

 private:
  void SetFlag(const char* name, bool on);
  ICA_XMLNode* m_element;
};
