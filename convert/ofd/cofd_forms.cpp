/*
 * Reads the form fields and field groups of pages into objects and writes them back as XML.
 * COFD_PageForms loads an index and holds one COFD_PageForm per page ID, whose content sits either
 * in a file of its own or inline in the index. A page form creates a field object by element name,
 * and the field's Load and Write then mirror each other, derived kinds calling their base first or
 * adding to it. Saving rebuilds the page's element from the objects, and inline forms must be
 * saved before the index that contains them.
 */
#include "ofd/cofd_forms.h"

#include <cmath>

#include "ofd/cofd_color.h"
#include "ofd/cofd_content_writer.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/ofd_codecs.h"
#include "ofd/ofd_package_path.h"
#include "ofd/ofd_page_index.h"
#include "ofd/ofd_xml.h"

namespace {

// Code of a text in a table indexed by code (null entries unused); def
// when not found.
int CodeOf(const char* const* names, int count, const CCA_String& text, int def) {
  // Null entries are stepped over, so an unused code cannot be matched. With kActionTypes, "Sound"
  // gives 3, and an unknown text gives def.
  for (int i = 0; i < count; ++i)
    if (names[i] && text == names[i]) return i;
  return def;
}

const char* NameOf(const char* const* names, int count, int code, int fallback) {
  // The fallback must point at a non-null entry, since it is returned unchecked. Code 0 in
  // kActionTypes has no name, so with fallback 1 it is written as "GOTO".
  return code >= 0 && code < count && names[code] ? names[code] : names[fallback];
}

// In these tables the position is the code stored in the field objects, so inserting or reordering
// entries changes the meaning of codes. A null entry marks a code that has no text in the XML.
const char* const kActionTypes[] = {nullptr, "GOTO", "URI", "Sound", "Movie", "GotoA"};
const char* const kVAlign[] = {"Top", "Middle", "Bottom", "Distributed"};
const char* const kHAlign[] = {"Left", "Center", "Right", "Distributed"};
// Code 1 stands for a missing or unknown mode, which is why its entry is null and the writer
// leaves the attribute out.
const char* const kRoundModes[] = {"Floor", nullptr, "HalfDown"};
const char* const kNumberFormats[] = {nullptr, "RomanNumber", "ChineseLower", "ChineseUpper", "ChineseCurrency"};
// ChineseLower and ChineseUpper keep the codes 2 and 3 they have in kNumberFormats, hence the two
// empty places in front.
const char* const kDateFormats[] = {nullptr, nullptr, "ChineseLower", "ChineseUpper"};
const char* const kTileModes[] = {nullptr, "Tile", "Stretch", "FitField"};
// CreateByName compares these positions with the OFD_FIELD_ constants and GetElementName indexes
// by m_kind, so the order must agree with both.
const char* const kKinds[] = {nullptr, "TextBox", "ImageBox", "HolderBox", "NumberBox",
                              "DateBox", "BarcodeBox", "SealBox", "OFDBox"};

bool IsZero(const CCA_RectF& box) { return box.left == 0 && box.top == 0 && box.right == 0 && box.bottom == 0; }

// An empty value leaves no attribute behind. Nothing old has to be removed, because the page form
// writes into freshly appended elements.
void SetWideIf(ICA_XMLNode* element, const char* name, const CCA_WString& value) {
  if (!value.IsEmpty()) element->SetAttributeW(name, value);
}

void ChildTextIf(ICA_XMLNode* element, const char* name, const CCA_WString& value) {
  if (!value.IsEmpty()) OFD_AppendChild(element, name)->SetTextW(value);
}

CCA_WString ChildTextW(ICA_XMLNode* element, const char* name) {
  ICA_XMLNode* child = element->GetChild(name);
  return child ? child->GetTextW() : CCA_WString();
}

COFD_Color* LoadColor(COFD_Document* document, ICA_XMLNode* element) {
  // A missing element gives null rather than a default colour, so WriteColor can later leave it
  // out again. The caller owns the result.
  if (!element) return nullptr;
  auto* color = new COFD_Color();
  color->Load(document, element, nullptr);
  return color;
}

void WriteColor(ICA_XMLNode* parent, const char* name, COFD_Color* color) {
  if (color) COFD_ContentWriter().WriteColor(color, OFD_AppendChild(parent, name), true, nullptr);
}

}  // namespace

// ---- Fields -------------------------------------------------------------------

COFD_FormField::~COFD_FormField() = default;

COFD_FormField* COFD_FormField::CreateByName(const CCA_String& name) {
  // A name outside the table yields code 0 and so null, which LoadFields takes as a sign to skip
  // the element. The caller owns the new field, still unloaded.
  switch (CodeOf(kKinds, 9, name, 0)) {
    case OFD_FIELD_TEXT: return new COFD_TextBox();
    case OFD_FIELD_IMAGE: return new COFD_ImageBox();
    case OFD_FIELD_HOLDER: return new COFD_HolderBox();
    case OFD_FIELD_NUMBER: return new COFD_NumberBox();
    case OFD_FIELD_DATE: return new COFD_DateBox();
    case OFD_FIELD_BARCODE: return new COFD_BarcodeBox();
    case OFD_FIELD_SEAL: return new COFD_SealBox();
    case OFD_FIELD_OFD: return new COFD_OFDBox();
    default: return nullptr;
  }
}

const char* COFD_FormField::GetElementName() const {
  // Null for a kind outside 1 to 8 makes COFD_PageForm::Save pass over the field.
  return m_kind >= 1 && m_kind <= 8 ? kKinds[m_kind] : nullptr;
}

void COFD_FormField::Load(COFD_Document* document, ICA_XMLNode* element) {
  m_ID = element->GetAttributeInt("ID", 0);
  m_DataRef = element->GetAttributeW("DataRef");
  // The defaults given here are the values Write omits: Visible, Printable and AnnotVisible are
  // true when absent, NoFill and SaveAsAnnot false. Change a default on both sides together.
  m_Visible = element->GetAttributeBool("Visible", true);
  m_Printable = element->GetAttributeBool("Printable", true);
  m_ZIndex = element->GetAttributeInt("ZIndex", 0);
  m_NoFill = element->GetAttributeBool("NoFill", false);
  m_SaveAsAnnot = element->GetAttributeBool("SaveAsAnnot", false);
  m_AnnotVisible = element->GetAttributeBool("AnnotVisible", true);
  m_Color.reset(LoadColor(document, element->GetChild("Color")));
  m_Background.reset(LoadColor(document, element->GetChild("Background")));
  // Without an Action element these members keep their initial values. A missing or unknown
  // ActionType inside one reads as 1, GOTO.
  if (ICA_XMLNode* action = element->GetChild("Action")) {
    m_ActionType = CodeOf(kActionTypes, 6, action->GetAttribute("ActionType"), 1);
    m_PageIndex = action->GetAttributeInt("PageIndex", 0);
    m_Region = ParseBox(action->GetAttribute("Region"));
    m_DestFieldID = action->GetAttributeInt("DestFieldID", 0);
    m_TargetPageFiledID = action->GetAttributeInt("TargetPageFiledID", 0);
  }
  m_Boundary = ParseBox(element->GetAttribute("Boundary"));
  m_Padding = ParseBox(element->GetAttribute("Padding"));
  if (ICA_XMLNode* parameters = element->GetChild("Parameters")) {
    for (int i = 0; i < parameters->CountChildren("Parameter"); ++i) {
      ICA_XMLNode* p = parameters->GetChild("Parameter", i);
      const std::string name = p->GetAttributeUTF8("Name").GetCStr();
      const std::string value = p->GetTextUTF8().GetCStr();
      // Names are kept unique in document order: a repeated name takes the later value but stays
      // in its first place. A=1, B=2, A=3 becomes A=3, B=2.
      bool replaced = false;
      for (auto& entry : m_Parameters)
        if (entry.first == name) {
          entry.second = value;
          replaced = true;
        }
      if (!replaced) m_Parameters.emplace_back(name, value);
    }
  }
}

void COFD_FormField::Write(ICA_XMLNode* element) {
  element->SetAttributeInt("ID", m_ID);
  SetWideIf(element, "DataRef", m_DataRef);
  if (!m_Visible) element->SetAttribute("Visible", "false");
  if (!m_Printable) element->SetAttribute("Printable", "false");
  element->SetAttributeInt("ZIndex", m_ZIndex);
  if (m_NoFill) element->SetAttribute("NoFill", "true");
  // AnnotVisible is written only together with SaveAsAnnot, and then only when it is false.
  if (m_SaveAsAnnot) {
    element->SetAttribute("SaveAsAnnot", "true");
    if (!m_AnnotVisible) element->SetAttribute("AnnotVisible", "false");
  }
  element->SetAttribute("Boundary", FormatBox(m_Boundary));
  // A padding of four zeros is left out, whereas Boundary is written even when it is zero.
  if (!IsZero(m_Padding)) element->SetAttribute("Padding", FormatBox(m_Padding));
  WriteColor(element, "Color", m_Color.get());
  WriteColor(element, "Background", m_Background.get());
  // Action is written for every field, so one that was read without it gains an Action element on
  // the first save.
  ICA_XMLNode* action = OFD_AppendChild(element, "Action");
  action->SetAttribute("ActionType", NameOf(kActionTypes, 6, m_ActionType, 1));
  action->SetAttributeInt("PageIndex", m_PageIndex);
  action->SetAttribute("Region", FormatBox(m_Region));
  action->SetAttributeInt("DestFieldID", m_DestFieldID);
  action->SetAttributeInt("TargetPageFiledID", m_TargetPageFiledID);
  if (!m_Parameters.empty()) {
    ICA_XMLNode* parameters = OFD_AppendChild(element, "Parameters");
    for (const auto& entry : m_Parameters) {
      ICA_XMLNode* p = OFD_AppendChild(parameters, "Parameter");
      p->SetAttributeUTF8("Name", entry.first.c_str());
      p->SetTextUTF8(entry.second.c_str());
    }
  }
}

void COFD_FieldLayout::Load(ICA_XMLNode* element) {
  m_ENCharLength = element->GetAttributeInt("ENCharLength", 0);
  m_CNCharLength = element->GetAttributeInt("CNCharLength", 0);
  m_PaddingChar = element->GetAttributeW("PaddingChar");
  // The last of the three that matches wins.
  if (ICA_XMLNode* cutoff = element->GetChild("Cutoff")) {
    // m_Length is shared by Cutoff and Wrap, and m_mode tells which of them it belongs to.
    m_mode = kCutoff;
    m_Length = cutoff->GetAttributeInt("Length", 0);
    m_Suffix = ChildTextW(cutoff, "Suffix");
    m_Suffix.TrimLeft();
    m_Suffix.TrimRight();
  }
  // With Cutoff Length 5 and Wrap Length 10 both present, the mode ends as kWrap and m_Length as
  // 10. The suffix stays in memory, but Write does not emit it in this mode.
  if (ICA_XMLNode* wrap = element->GetChild("Wrap")) {
    m_mode = kWrap;
    m_Length = wrap->GetAttributeInt("Length", 0);
    m_LineSpace = wrap->GetAttributeFloat("LineSpace", 0);
  }
  if (element->GetChild("Rules") || element->GetChild("Intrude")) m_mode = kRules;
}

void COFD_FieldLayout::Write(ICA_XMLNode* element) {
  element->SetAttributeInt("ENCharLength", m_ENCharLength);
  element->SetAttributeInt("CNCharLength", m_CNCharLength);
  SetWideIf(element, "PaddingChar", m_PaddingChar);
  // One mode gives at most one child element. When no mode was recognised, just the character
  // lengths and the padding character are written.
  if (m_mode == kCutoff) {
    ICA_XMLNode* cutoff = OFD_AppendChild(element, "Cutoff");
    cutoff->SetAttributeInt("Length", m_Length);
    ChildTextIf(cutoff, "Suffix", m_Suffix);
  } else if (m_mode == kWrap) {
    ICA_XMLNode* wrap = OFD_AppendChild(element, "Wrap");
    wrap->SetAttributeInt("Length", m_Length);
    wrap->SetAttributeFloat("LineSpace", m_LineSpace);
  } else if (m_mode == kRules) {
    // Rules and Intrude both load as kRules, and this empty element is enough for the next Load to
    // find that mode again.
    OFD_AppendChild(element, "Intrude");
  }
}

void COFD_TextBox::Load(COFD_Document* document, ICA_XMLNode* element) {
  // m_Layout stays null without a Layout element, and Write then adds none, so a plain text box
  // does not acquire a layout by being saved.
  if (ICA_XMLNode* layout = element->GetChild("Layout")) {
    m_Layout.reset(new COFD_FieldLayout());
    m_Layout->Load(layout);
  }
  COFD_FormField::Load(document, element);
  m_FontName = element->GetAttributeW("FontName");
  m_FontSize = element->GetAttributeFloat("FontSize", 1);
  m_Weight = element->GetAttributeInt("Weight", 400);
  m_Italic = element->GetAttributeBool("Italic", false);
  // Missing or unknown alignments become Middle and Left. Write uses the same two codes as its
  // fallbacks and puts both attributes out explicitly.
  m_VerticalAlign = CodeOf(kVAlign, 4, element->GetAttribute("VerticalAlign"), 1);
  m_HorizontalAlign = CodeOf(kHAlign, 4, element->GetAttribute("HorizontalAlign"), 0);
  m_Value = ChildTextW(element, "Value");
  m_Format = ChildTextW(element, "Format");
}

void COFD_TextBox::Write(ICA_XMLNode* element) {
  // The base goes first, so the common children (colours, Action, Parameters) come before Layout,
  // Value and Format in the element.
  COFD_FormField::Write(element);
  SetWideIf(element, "FontName", m_FontName);
  element->SetAttributeFloat("FontSize", m_FontSize);
  if (m_Weight != 400) element->SetAttributeInt("Weight", m_Weight);
  if (m_Italic) element->SetAttribute("Italic", "true");
  element->SetAttribute("VerticalAlign", NameOf(kVAlign, 4, m_VerticalAlign, 1));
  element->SetAttribute("HorizontalAlign", NameOf(kHAlign, 4, m_HorizontalAlign, 0));
  if (m_Layout) m_Layout->Write(OFD_AppendChild(element, "Layout"));
  ChildTextIf(element, "Value", m_Value);
  ChildTextIf(element, "Format", m_Format);
}

void COFD_HolderBox::Load(COFD_Document* document, ICA_XMLNode* element) {
  // The text box part is read from the same element, and the three attributes here only add to it.
  COFD_TextBox::Load(document, element);
  m_Rule = element->GetAttributeW("Rule");
  m_Condition = element->GetAttributeW("Condition");
  m_SelectValue = element->GetAttributeW("SelectValue");
}

void COFD_HolderBox::Write(ICA_XMLNode* element) {
  COFD_TextBox::Write(element);
  SetWideIf(element, "Rule", m_Rule);
  SetWideIf(element, "Condition", m_Condition);
  SetWideIf(element, "SelectValue", m_SelectValue);
}

void COFD_NumberBox::Load(COFD_Document* document, ICA_XMLNode* element) {
  COFD_TextBox::Load(document, element);
  // "HalfDown" gives 2 and "Floor" gives 0, while anything else gives 1, the code that Write
  // leaves out.
  m_RoundMode = CodeOf(kRoundModes, 3, element->GetAttribute("RoundMode"), 1);
  m_DisplayFormat = CodeOf(kNumberFormats, 5, element->GetAttribute("DisplayFormat"), 0);
}

void COFD_NumberBox::Write(ICA_XMLNode* element) {
  COFD_TextBox::Write(element);
  // The range tests also keep the table index valid and away from null entries, as the names are
  // used here without NameOf.
  if (m_RoundMode == 0 || m_RoundMode == 2) element->SetAttribute("RoundMode", kRoundModes[m_RoundMode]);
  if (m_DisplayFormat >= 1 && m_DisplayFormat <= 4) element->SetAttribute("DisplayFormat", kNumberFormats[m_DisplayFormat]);
}

void COFD_DateBox::Load(COFD_Document* document, ICA_XMLNode* element) {
  COFD_TextBox::Load(document, element);
  // Here "RomanNumber" is unknown and gives 0, while in a number box it gives 1.
  m_DisplayFormat = CodeOf(kDateFormats, 4, element->GetAttribute("DisplayFormat"), 0);
}

void COFD_DateBox::Write(ICA_XMLNode* element) {
  COFD_TextBox::Write(element);
  // Codes 0 and 1 have null names in kDateFormats, so just 2 and 3 may reach SetAttribute.
  if (m_DisplayFormat == 2 || m_DisplayFormat == 3) element->SetAttribute("DisplayFormat", kDateFormats[m_DisplayFormat]);
}

void COFD_ImageBox::Load(COFD_Document* document, ICA_XMLNode* element) {
  COFD_FormField::Load(document, element);
  m_ValueType = element->GetAttributeW("ValueType");
  // Format is an attribute here, unlike in COFD_TextBox, where it is a child element. Value is a
  // child in both.
  m_Format = element->GetAttributeW("Format");
  m_Mask = element->GetAttributeW("Mask");
  m_Value = ChildTextW(element, "Value");
  m_TileMode = CodeOf(kTileModes, 4, element->GetAttribute("TileMode"), 0);
}

void COFD_ImageBox::Write(ICA_XMLNode* element) {
  COFD_FormField::Write(element);
  SetWideIf(element, "ValueType", m_ValueType);
  SetWideIf(element, "Format", m_Format);
  SetWideIf(element, "Mask", m_Mask);
  // Code 0, from a missing or unknown TileMode, has no name and is left out.
  if (m_TileMode >= 1 && m_TileMode <= 3) element->SetAttribute("TileMode", kTileModes[m_TileMode]);
  ChildTextIf(element, "Value", m_Value);
}

void COFD_BarcodeBox::Load(COFD_Document* document, ICA_XMLNode* element) {
  // Barcode, seal and OFD boxes share the image box's value, format and tiling and add one
  // attribute apiece, written only when it is not empty.
  COFD_ImageBox::Load(document, element);
  m_Generator = element->GetAttributeW("Generator");
}

void COFD_BarcodeBox::Write(ICA_XMLNode* element) {
  COFD_ImageBox::Write(element);
  SetWideIf(element, "Generator", m_Generator);
}

void COFD_SealBox::Load(COFD_Document* document, ICA_XMLNode* element) {
  COFD_ImageBox::Load(document, element);
  m_SealID = element->GetAttributeW("SealID");
}

void COFD_SealBox::Write(ICA_XMLNode* element) {
  COFD_ImageBox::Write(element);
  SetWideIf(element, "SealID", m_SealID);
}

void COFD_OFDBox::Load(COFD_Document* document, ICA_XMLNode* element) {
  COFD_ImageBox::Load(document, element);
  m_FixedType = element->GetAttributeW("FixedType");
}

void COFD_OFDBox::Write(ICA_XMLNode* element) {
  COFD_ImageBox::Write(element);
  SetWideIf(element, "FixedType", m_FixedType);
}

// ---- Groups -------------------------------------------------------------------

void COFD_FieldGroup::Load(ICA_XMLNode* element) {
  m_Type = element->GetAttributeW("Type");
  m_ID = element->GetAttributeInt("ID", 0);
  for (int i = 0; i < element->CountChildren("Field"); ++i) {
    ICA_XMLNode* field = element->GetChild("Field", i);
    // A member names its field by ID alone. The ID is not looked up, so a group may name a field
    // that the page lacks and still be written back unchanged.
    m_members.push_back({field->GetAttributeInt("ID", 0), field->GetAttribute("AutoDataRef")});
  }
  if (ICA_XMLNode* extend = element->GetChild("Extend")) {
    // Records that the element was there even if it has no attributes, so that an empty Extend
    // survives a save.
    m_hasExtend = true;
    m_Direction = extend->GetAttribute("Direction");
    m_LineSpace = extend->GetAttributeFloat("LineSpace", 0);
    m_GroupSpace = extend->GetAttributeFloat("GroupSpace", 0);
    m_MaxRowCount = extend->GetAttributeInt("MaxRowCount", 0);
    m_ItemAllInList = extend->GetAttributeW("ItemAllInList");
    m_NextTemplate = extend->GetAttributeW("NextTemplate");
    m_EndTemplate = extend->GetAttributeW("EndTemplate");
  }
}

void COFD_FieldGroup::Write(ICA_XMLNode* element) {
  SetWideIf(element, "Type", m_Type);
  element->SetAttributeInt("ID", m_ID);
  for (const Member& member : m_members) {
    ICA_XMLNode* field = OFD_AppendChild(element, "Field");
    field->SetAttributeInt("ID", member.id);
    if (!member.autoDataRef.IsEmpty()) field->SetAttribute("AutoDataRef", member.autoDataRef);
  }
  // A group read without an extension is written without one.
  if (!m_hasExtend) return;
  ICA_XMLNode* extend = OFD_AppendChild(element, "Extend");
  if (!m_Direction.IsEmpty()) extend->SetAttribute("Direction", m_Direction);
  // Spacings within 0.0001 of zero count as zero and are omitted, which reads back as 0.
  // MaxRowCount is written even when it is 0.
  if (std::fabs(m_LineSpace) > 0.0001f) extend->SetAttributeFloat("LineSpace", m_LineSpace);
  if (std::fabs(m_GroupSpace) > 0.0001f) extend->SetAttributeFloat("GroupSpace", m_GroupSpace);
  extend->SetAttributeInt("MaxRowCount", m_MaxRowCount);
  SetWideIf(extend, "ItemAllInList", m_ItemAllInList);
  SetWideIf(extend, "NextTemplate", m_NextTemplate);
  SetWideIf(extend, "EndTemplate", m_EndTemplate);
}

// ---- One page's form ------------------------------------------------------------

COFD_PageForm::COFD_PageForm(COFD_Document* document, const char* path, int pageID)
    : m_document(document), m_pageID(pageID), m_path(path ? path : "") {
  // This form has a file of its own and owns the parsed document, into which m_root points. If the
  // file cannot be loaded m_root is null, and the form is then empty and Save does nothing.
  if (document && document->GetPackage()) m_xmlDoc.reset(document->GetPackage()->LoadXml(m_path));
  m_root = m_xmlDoc ? m_xmlDoc->GetRoot() : nullptr;
  LoadFields();
}

COFD_PageForm::COFD_PageForm(COFD_Document* document, ICA_XMLNode* element, int pageID)
    : m_root(element), m_document(document), m_pageID(pageID) {
  // This form lives inside another document's element and has no m_xmlDoc. It does not own the
  // element, which must therefore outlive the form.
  LoadFields();
}

COFD_PageForm::~COFD_PageForm() {
  // Pending changes are saved on destruction, so the document, its package and, for an inline
  // form, the index XML must still exist at this point.
  if (IsModified()) Save();
}

void COFD_PageForm::LoadFields() {
  if (!m_root) return;
  for (int i = 0; i < m_root->CountChildren("Field"); ++i) {
    ICA_XMLNode* wrapper = m_root->GetChild("Field", i);
    // One Field wrapper may hold several boxes, and each becomes a field of its own. Save gives
    // each its own wrapper.
    for (int c = 0; c < wrapper->GetChildCount(); ++c) {
      ICA_XMLNode* child = wrapper->GetChild(c);
      if (child->IsText()) continue;
      std::unique_ptr<COFD_FormField> field(COFD_FormField::CreateByName(child->GetName()));
      // Save rebuilds from m_fields and m_groups, so an element skipped here is absent after the
      // next save.
      if (!field) continue;
      field->Load(m_document, child);
      m_fields.push_back(std::move(field));
    }
  }
  for (int i = 0; i < m_root->CountChildren("Group"); ++i) {
    std::unique_ptr<COFD_FieldGroup> group(new COFD_FieldGroup());
    group->Load(m_root->GetChild("Group", i));
    m_groups.push_back(std::move(group));
  }
  // Reading must not count as a change. For an inline form there is no document here, and
  // COFD_PageForms::Load clears the flag of the index instead.
  if (m_xmlDoc) m_xmlDoc->SetModified(false);
}

void COFD_PageForm::Save() {
  if (!m_root) return;
  // The old children go first, since the fields and groups are appended anew and would otherwise
  // appear twice. The loaded objects must hold everything to be kept before this runs.
  m_root->RemoveAllChildren();
  for (const auto& field : m_fields) {
    const char* name = field->GetElementName();
    if (!name) continue;
    // The outer Field element is the wrapper LoadFields looks for, and the inner one carries the
    // kind's name and the data.
    field->Write(OFD_AppendChild(OFD_AppendChild(m_root, "Field"), name));
  }
  for (const auto& group : m_groups) group->Write(OFD_AppendChild(m_root, "Group"));
  // An inline form skips this block: its elements are now up to date in the index, and
  // COFD_PageForms::Save writes that file.
  if (m_xmlDoc && m_xmlDoc->IsModified()) {
    if (m_document && m_document->GetPackage()) m_document->GetPackage()->WriteXml(m_path, m_xmlDoc.get());
    m_xmlDoc->SetModified(false);
  }
  m_modified = false;
}

// ---- The index ----------------------------------------------------------------

COFD_PageForms::COFD_PageForms(const char* indexPath, COFD_Document* document)
    : m_indexPath(indexPath ? indexPath : ""), m_document(document) {}

COFD_PageForms::~COFD_PageForms() {
  // Pages go before the index, because a modified inline form saves itself in its destructor and
  // writes into elements of m_indexDoc.
  m_pages.clear();
  m_indexDoc.reset();
}

int COFD_PageForms::Load() {
  if (m_loaded) return m_loadResult;
  // Set before the attempt, so a failed load is not tried again and later calls return the stored
  // result.
  m_loaded = true;
  if (!m_document || !m_document->GetPackage() || m_indexPath.IsEmpty()) return 0;
  m_indexDoc.reset(m_document->GetPackage()->LoadXml(m_indexPath));
  m_root = m_indexDoc ? m_indexDoc->GetRoot() : nullptr;
  if (!m_root) {
    // A document without a root is dropped, which keeps IsModified and Save from treating it as an
    // index.
    m_indexDoc.reset();
    return 0;
  }
  const CCA_String folder = GetParentPath(m_indexPath);
  OFD_ReadPageIndex(m_document, m_root, folder, m_pages);
  m_indexDoc->SetModified(false);
  // 1 means that the index was read, even if it lists no page with a form.
  m_loadResult = 1;
  return 1;
}

bool COFD_PageForms::IsModified() const {
  // Both places must be asked, because a form in its own file can change without touching the
  // index.
  if (m_indexDoc && m_indexDoc->IsModified()) return true;
  for (const auto& page : m_pages)
    if (page.second->IsModified()) return true;
  return false;
}

void COFD_PageForms::Save() {
  // Inline forms rebuild their elements in the index, so they go first.
  for (auto& page : m_pages)
    if (page.second->IsModified()) page.second->Save();
  if (m_indexDoc && m_indexDoc->IsModified()) {
    // m_document needs no test here: m_indexDoc is set only in Load, after the document and its
    // package were checked.
    m_document->GetPackage()->WriteXml(m_indexPath, m_indexDoc.get());
    m_indexDoc->SetModified(false);
  }
}

COFD_PageForm* COFD_PageForms::GetPageForm(int pageID) {
  // Looks among the loaded pages and does not start a load, so before Load the result is null, as
  // it is for a page without a form. The map keeps ownership of what is returned.
  auto it = m_pages.find(pageID);
  return it == m_pages.end() ? nullptr : it->second.get();
}
