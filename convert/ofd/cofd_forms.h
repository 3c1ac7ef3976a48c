// Page form templates (fill-in fields and field groups per page, listed by
// the form index that Document.xml's PageForm names) and the custom tags
// path. Nothing else in the system builds forms: they are read so that a
// load and save passes them through unchanged.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/cca_array_template.h"
#include "base/cca_rect_f.h"
#include "base/cca_string.h"
#include "base/cca_wstring.h"
#include "base/ica_xml_doc.h"
#include "ofd/cofd_color.h"

class COFD_Document;

// The constructors of the field classes pass one of these down to m_kind, and GetKind hands it
// back. GetElementName answers null outside 1-8, so a further kind needs that bound moved as well
// as a value here.
enum {
  OFD_FIELD_TEXT = 1,
  OFD_FIELD_IMAGE = 2,
  OFD_FIELD_HOLDER = 3,
  OFD_FIELD_NUMBER = 4,
  OFD_FIELD_DATE = 5,
  OFD_FIELD_BARCODE = 6,
  OFD_FIELD_SEAL = 7,
  OFD_FIELD_OFD = 8,
};

// The protected constructor leaves CreateByName and the derived classes as the ways to get a
// field, which ties m_kind to the class. The data members are public and changing one raises no
// flag, so a caller that edits a field has to call SetModified on its page form for the change to
// show in IsModified.
class COFD_FormField {
 public:
  // Virtual because COFD_PageForm holds its fields as unique_ptr to this base and deletes them
  // through it.
  virtual ~COFD_FormField();
  // A field of the kind an element name gives; null for other names.
  static COFD_FormField* CreateByName(const CCA_String& name);
  int GetKind() const { return m_kind; }
  // The element name of the kind; null outside 1-8.
  const char* GetElementName() const;
  virtual void Load(COFD_Document* document, ICA_XMLNode* element);
  virtual void Write(ICA_XMLNode* element);

  int m_ID = 0;
  CCA_WString m_DataRef;
  bool m_Visible = true;
  bool m_Printable = true;
  int m_ZIndex = 0;
  bool m_NoFill = false;
  bool m_SaveAsAnnot = false;
  bool m_AnnotVisible = true;
  std::unique_ptr<COFD_Color> m_Color;
  std::unique_ptr<COFD_Color> m_Background;
  CCA_RectF m_Boundary;
  CCA_RectF m_Padding;
  int m_ActionType = 1;
  int m_PageIndex = 0;
  CCA_RectF m_Region;
  int m_DestFieldID = 0;
  int m_TargetPageFiledID = 0;
  // A vector of pairs keeps the order of the parameters and allows a repeated name, which a map
  // would lose.
  std::vector<std::pair<std::string, std::string>> m_Parameters;

 protected:
  explicit COFD_FormField(int kind) : m_kind(kind) {}
  int m_kind;
};

class COFD_FieldLayout {
 public:
  enum { kNone = 0, kCutoff = 1, kWrap = 2, kRules = 3 };
  void Load(ICA_XMLNode* element);
  void Write(ICA_XMLNode* element);
  int m_ENCharLength = 0;
  int m_CNCharLength = 0;
  CCA_WString m_PaddingChar;
  int m_mode = kNone;
  int m_Length = 0;
  CCA_WString m_Suffix;
  float m_LineSpace = 0;
};

class COFD_TextBox : public COFD_FormField {
 public:
  COFD_TextBox() : COFD_FormField(OFD_FIELD_TEXT) {}
  void Load(COFD_Document* document, ICA_XMLNode* element) override;
  void Write(ICA_XMLNode* element) override;
  CCA_WString m_FontName;
  float m_FontSize = 12;
  int m_Weight = 400;
  bool m_Italic = false;
  int m_VerticalAlign = 1;
  int m_HorizontalAlign = 0;
  CCA_WString m_Value;
  CCA_WString m_Format;
  // Null while the text box has no layout, so test it before use.
  std::unique_ptr<COFD_FieldLayout> m_Layout;

 protected:
  // Lets a derived box pass its own kind: COFD_DateBox hands 5 to this constructor, which hands it
  // to COFD_FormField, so GetKind answers 5 and not the 1 of a plain text box.
  explicit COFD_TextBox(int kind) : COFD_FormField(kind) {}
};

class COFD_HolderBox : public COFD_TextBox {
 public:
  COFD_HolderBox() : COFD_TextBox(OFD_FIELD_HOLDER) {}
  void Load(COFD_Document* document, ICA_XMLNode* element) override;
  void Write(ICA_XMLNode* element) override;
  CCA_WString m_Rule, m_Condition, m_SelectValue;
};

class COFD_NumberBox : public COFD_TextBox {
 public:
  COFD_NumberBox() : COFD_TextBox(OFD_FIELD_NUMBER) {}
  void Load(COFD_Document* document, ICA_XMLNode* element) override;
  void Write(ICA_XMLNode* element) override;
  int m_RoundMode = 1;
  // Declared here and again in COFD_DateBox, not in COFD_TextBox, so code holding a text box
  // pointer must cast to the exact class to reach it.
  int m_DisplayFormat = 0;
};

class COFD_DateBox : public COFD_TextBox {
 public:
  COFD_DateBox() : COFD_TextBox(OFD_FIELD_DATE) {}
  void Load(COFD_Document* document, ICA_XMLNode* element) override;
  void Write(ICA_XMLNode* element) override;
  int m_DisplayFormat = 0;
};

class COFD_ImageBox : public COFD_FormField {
 public:
  COFD_ImageBox() : COFD_FormField(OFD_FIELD_IMAGE) {}
  void Load(COFD_Document* document, ICA_XMLNode* element) override;
  void Write(ICA_XMLNode* element) override;
  CCA_WString m_ValueType, m_Format, m_Mask, m_Value;
  int m_TileMode = 0;

 protected:
  // Barcode, seal and OFD boxes come through here with the kinds 6, 7 and 8.
  explicit COFD_ImageBox(int kind) : COFD_FormField(kind) {}
};

// The image-box kinds that add one text attribute.
class COFD_BarcodeBox : public COFD_ImageBox {
 public:
  COFD_BarcodeBox() : COFD_ImageBox(OFD_FIELD_BARCODE) {}
  void Load(COFD_Document* document, ICA_XMLNode* element) override;
  void Write(ICA_XMLNode* element) override;
  CCA_WString m_Generator;
};

class COFD_SealBox : public COFD_ImageBox {
 public:
  COFD_SealBox() : COFD_ImageBox(OFD_FIELD_SEAL) {}
  void Load(COFD_Document* document, ICA_XMLNode* element) override;
  void Write(ICA_XMLNode* element) override;
  CCA_WString m_SealID;
};

class COFD_OFDBox : public COFD_ImageBox {
 public:
  COFD_OFDBox() : COFD_ImageBox(OFD_FIELD_OFD) {}
  void Load(COFD_Document* document, ICA_XMLNode* element) override;
  void Write(ICA_XMLNode* element) override;
  CCA_WString m_FixedType;
};

class COFD_FieldGroup {
 public:
  void Load(ICA_XMLNode* element);
  void Write(ICA_XMLNode* element);
  // A group refers to a member by number and holds no pointer to it, so it neither owns fields nor
  // keeps them alive.
  struct Member {
    int id = 0;
    CCA_String autoDataRef;
  };
  CCA_WString m_Type;
  int m_ID = 0;
  std::vector<Member> m_members;
  bool m_hasExtend = false;
  CCA_String m_Direction;
  float m_LineSpace = 0;
  float m_GroupSpace = 0;
  int m_MaxRowCount = 0;
  CCA_WString m_ItemAllInList, m_NextTemplate, m_EndTemplate;
};

class COFD_PageForm {
 public:
  COFD_PageForm(COFD_Document* document, const char* path, int pageID);
  COFD_PageForm(COFD_Document* document, ICA_XMLNode* element, int pageID);
  ~COFD_PageForm();
  COFD_PageForm(const COFD_PageForm&) = delete;
  COFD_PageForm& operator=(const COFD_PageForm&) = delete;

  int GetFieldCount() const { return static_cast<int>(m_fields.size()); }
  // The index is not checked: with three fields only 0 to 2 are valid. The form keeps ownership,
  // so the pointer must not be deleted by the caller or used after the form is gone.
  COFD_FormField* GetField(int index) const { return m_fields[static_cast<size_t>(index)].get(); }
  int GetGroupCount() const { return static_cast<int>(m_groups.size()); }
  COFD_FieldGroup* GetGroup(int index) const { return m_groups[static_cast<size_t>(index)].get(); }
  void SetModified() { m_modified = true; }
  // Two sources count: the flag raised by SetModified and a change made directly in the XML tree.
  // m_xmlDoc may be null, hence the test before the call.
  bool IsModified() const { return m_modified || (m_xmlDoc && m_xmlDoc->IsModified()); }
  void Save();

 private:
  void LoadFields();

  ICA_XMLNode* m_root = nullptr;
  COFD_Document* m_document;
  int m_pageID;
  CCA_String m_path;
  std::unique_ptr<ICA_XMLDoc> m_xmlDoc;
  std::vector<std::unique_ptr<COFD_FormField>> m_fields;
  std::vector<std::unique_ptr<COFD_FieldGroup>> m_groups;
  bool m_modified = false;
};

class COFD_PageForms {
 public:
  COFD_PageForms(const char* indexPath, COFD_Document* document);
  ~COFD_PageForms();
  COFD_PageForms(const COFD_PageForms&) = delete;
  COFD_PageForms& operator=(const COFD_PageForms&) = delete;
  int Load();
  bool IsModified() const;
  void Save();
  COFD_PageForm* GetPageForm(int pageID);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }

 private:
  CCA_String m_indexPath;
  std::unique_ptr<ICA_XMLDoc> m_indexDoc;
  ICA_XMLNode* m_root = nullptr;
  COFD_Document* m_document;
  // Keyed by page ID, so a page has at most one form. The map owns the forms through pointers, and
  // a form keeps its address while others are added.
  std::map<int, std::unique_ptr<COFD_PageForm>> m_pages;
  // Kept beside m_loadResult, whose starting 0 could not tell a load that returned 0 from no load
  // at all.
  bool m_loaded = false;
  int m_loadResult = 0;
};

// Only the path of the custom tags file is kept.
class COFD_CustomTags {
 public:
  // A null path is stored as an empty string, so GetPath needs no null test.
  COFD_CustomTags(COFD_Document* document, const char* path) : m_document(document), m_path(path ? path : "") {}
  const CCA_String& GetPath() const { return m_path; }
  COFD_Document* GetDocument() const { return m_document; }

 private:
  // Not owned: the class has no destructor that deletes it, so the document must outlive this
  // object.
  COFD_Document* m_document;
  CCA_String m_path;
};
