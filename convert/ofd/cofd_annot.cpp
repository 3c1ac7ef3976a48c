/*
 * Reads, builds and writes page annotations and signature seals, both held in COFD_Annot. An
 * ordinary annotation goes through Load and comes back out through ToAnnotXml, which sets the Type
 * and leaves the rest to WriteXml. A seal goes through LoadStampAnnot, which makes its appearance
 * from the seal file, and ToStampAnnotXml writes only its placement. The annotation owns its
 * appearance block and its seal media, and changes made through SetAppearance or SetParameter are
 * reported to the owning COFD_PageAnnots if there is one.
 */
#include "ofd/cofd_annot.h"

#include "base/ca_charset.h"
#include "ofd/cofd_annotations.h"
#include "ofd/cofd_clips.h"
#include "ofd/cofd_content_writer.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_signatures.h"
#include "ofd/ofd_codecs.h"
#include "ofd/ofd_xml.h"

// Signaturepen is matched here, before ParseAnnotType is asked; OFD_AnnotTypeText mirrors this for
// writing.
int OFD_AnnotTypeFromText(const char* text) {
  if (text && CCA_String(text) == "Signaturepen") return OFD_ANNOT_SIGNATUREPEN;
  const int code = ParseAnnotType(text);
  // Seals are StampAnnot elements; an Annot saying "Seal" is not one.
  return code == OFD_ANNOT_SEAL ? OFD_ANNOT_UNKNOWN : code;
}

CCA_String OFD_AnnotTypeText(int type) {
  if (type == OFD_ANNOT_SIGNATUREPEN) return "Signaturepen";
  if (type == OFD_ANNOT_SEAL) return CCA_String();
  return AnnotTypeName(type);
}

// The appearance is released in the body, before the members go, so a seal's image object is
// released while the m_sealMedia it points to still exists.
COFD_Annot::~COFD_Annot() {
  if (m_appearance) COFD_PageObject::Release(m_appearance);
}

// Without a document the ID stays 0. The caller owns the annotation, which has no owner until
// SetOwner or Load.
COFD_Annot* COFD_Annot::Create(COFD_Document* document, int type) {
  auto* annot = new COFD_Annot(type);
  if (document) annot->m_id = static_cast<int>(document->NewUnitID());
  return annot;
}

// Seal IDs come from the signatures' own counter, not from NewUnitID. The ID stays 0 if there is
// no document or no signatures object.
COFD_Annot* COFD_Annot::CreateSeal(COFD_Document* document) {
  auto* annot = new COFD_Annot(OFD_ANNOT_SEAL);
  if (document)
    if (COFD_Signatures* signatures = document->GetOrCreateSignatures())
      annot->m_id = static_cast<int>(signatures->NewSignId());
  return annot;
}

COFD_Annot* COFD_Annot::CreateFromStampAnnot(COFD_Document* document, const char* sealPath,
                                             const char* signedValuePath, ICA_XMLNode* element) {
  auto* annot = new COFD_Annot(OFD_ANNOT_SEAL);
  annot->LoadStampAnnot(document, sealPath, signedValuePath, element);
  return annot;
}

// m_type must already be set by the constructor, since Load does not derive it from the element.
// The fallbacks given here match the member defaults, and WriteXml relies on them when it omits
// attributes.
void COFD_Annot::Load(COFD_PageAnnots* owner, COFD_Document* document, ICA_XMLNode* element) {
  m_owner = owner;
  if (!element) return;
  m_id = element->GetAttributeInt("ID", 0);
  m_Creator = element->GetAttributeW("Creator");
  m_LastModDate = element->GetAttributeW("LastModDate");
  m_Visible = element->GetAttributeBool("Visible", true);
  m_Print = element->GetAttributeBool("Print", true);
  m_NoZoom = element->GetAttributeBool("NoZoom", false);
  m_NoRotate = element->GetAttributeBool("NoRotate", false);
  m_ReadOnly = element->GetAttributeBool("ReadOnly", true);
  // Kept so that ToAnnotXml can write an unrecognised type back unchanged.
  if (m_type == OFD_ANNOT_UNKNOWN) m_typeText = element->GetAttribute("Type");
  if (ICA_XMLNode* remark = element->GetChild("Remark")) m_Remark = remark->GetTextW();
  if (ICA_XMLNode* parameters = element->GetChild("Parameters")) {
    for (int i = 0; i < parameters->CountChildren("Parameter"); ++i) {
      ICA_XMLNode* parameter = parameters->GetChild("Parameter", i);
      const CCA_String name = parameter->GetAttributeUTF8("Name");
      const CCA_String value = parameter->GetTextUTF8();
      // Vertices has its own field and stays out of m_parameters until WriteXml puts it there.
      if (name == "Vertices")
        m_Vertices = CA_UTF8ToWide(value);
      else
        SetParameter(name, value);
    }
  }
  for (int i = 0; i < element->CountChildren("AnnoReference"); ++i)
    m_refs.Add(element->GetChild("AnnoReference", i)->GetAttributeInt("ObjectRef", 0));
  SetSubtype(element->GetAttribute("Subtype"));
  const CCA_WString vertices = element->GetAttributeW("Vertices");
  // Runs after the parameters, so a Vertices attribute wins over a Vertices parameter.
  if (!vertices.IsEmpty()) m_Vertices = vertices;
  CCA_String box;
  if (ICA_XMLNode* appearance = element->GetChild("Appearance")) {
    SetAppearance(COFD_PageBlock::CreateFromXml(document, appearance, nullptr));
    box = appearance->GetAttribute("Boundary");
  }
  // The Appearance's box comes first; the Annot's own is used only if that is missing or empty.
  if (box.IsEmpty()) box = element->GetAttribute("Boundary");
  m_boundary = ParseBox(box);
}

void COFD_Annot::LoadStampAnnot(COFD_Document* document, const char* sealPath, const char* signedValuePath,
                                ICA_XMLNode* element) {
  if (!element) return;
  m_type = OFD_ANNOT_SEAL;
  m_refs.RemoveAll();
  // For a seal the first reference is the page it sits on; ToStampAnnotXml writes it back as
  // PageRef.
  m_refs.Add(element->GetAttributeInt("PageRef", 0));
  m_id = element->GetAttributeInt("ID", 0);
  m_boundary = ParseBox(element->GetAttribute("Boundary"));
  CCA_String clipText = element->GetAttribute("Clip");
  m_clip = ParseBox(clipText);
  // The older form puts the stamp's own facts on a Stamp child.
  if (ICA_XMLNode* stamp = element->GetChild("Stamp")) {
    // Values on the Stamp child override those read above, and whatever it lacks keeps the outer
    // value.
    m_id = stamp->GetAttributeInt("ID", m_id);
    if (stamp->HasAttribute("Boundary")) m_boundary = ParseBox(stamp->GetAttribute("Boundary"));
    if (stamp->HasAttribute("Clip")) {
      clipText = stamp->GetAttribute("Clip");
      m_clip = ParseBox(clipText);
    }
  }

  // Needs m_boundary in its final state, because the image is sized from it.
  COFD_ImageObject* image = MakeSealAppearance(document, sealPath, signedValuePath);
  const float w = m_boundary.Width();
  const float h = m_boundary.Height();
  // The text is tested rather than m_clip, to tell whether a clip was given at all. The zero
  // checks protect the divisions below.
  if (!clipText.IsEmpty() && w != 0 && h != 0) {
    // The clip is expressed as fractions of the boundary, in the unit square that the image's
    // matrix scales up. With a boundary 40 wide and a clip from 10 to 30, left is 0.25 and the
    // width 0.5.
    const float left = m_clip.left / w;
    const float top = m_clip.top / h;
    auto* path = new COFD_PathObject();
    path->m_Fill = true;
    path->m_Stroke = true;
    path->m_Boundary = CCA_RectF(left, top, left + m_clip.Width() / w, top + m_clip.Height() / h);
    path->m_path.AppendRect(CCA_RectF(0, 0, m_clip.Width() / w, m_clip.Height() / h));
    auto* area = new COFD_ClipArea();
    area->SetPath(path);
    auto* clip = new COFD_Clip();
    clip->AddArea(area);
    auto* clips = new COFD_Clips();
    clips->AddClip(clip);
    // Each object is handed to the next: path to area, area to clip, clip to clips, clips to
    // image.
    image->SetClips(clips);
  }
}

COFD_ImageObject* COFD_Annot::MakeSealAppearance(COFD_Document* document, const char* sealPath,
                                                 const char* signedValuePath) {
  m_sealMedia.reset(COFD_MultiMedia::Create(document));
  if (m_sealMedia) {
    m_sealMedia->SetType(COFD_MultiMedia::kImage);
    m_sealMedia->SetFormat("esl");
    if (sealPath && *sealPath) m_sealMedia->SetMediaFile(sealPath);
    if (signedValuePath && *signedValuePath) m_sealMedia->SetSignedValueFile(signedValuePath);
  }

  const float w = m_boundary.Width();
  const float h = m_boundary.Height();
  auto* image = new COFD_ImageObject();
  image->SetBlendMode(18);
  image->m_Boundary = CCA_RectF(0, 0, w, h);
  image->m_CTM = CCA_Matrix(w, 0, 0, h, 0, 0);
  // The image gets a plain pointer; m_sealMedia keeps the ownership.
  image->SetResource(m_sealMedia.get());
  auto* block = new COFD_PageBlock();
  block->AddObject(image);
  SetAppearance(block);
  return image;
}

// Does nothing for an annotation without an owner. The inline setters and the public fields do not
// call this.
void COFD_Annot::MarkModified() {
  if (m_owner) m_owner->SetModified();
}

void COFD_Annot::SetAppearance(COFD_PageBlock* block) {
  // Without this check, setting the same block again would release it and then keep the dead
  // pointer. Passing null removes the appearance.
  if (block == m_appearance) return;
  if (m_appearance) COFD_PageObject::Release(m_appearance);
  m_appearance = block;
  if (block) block->SetPage(nullptr);
  MarkModified();
}

// Replaces the value of an existing name in place, otherwise appends. A null name or value counts
// as empty text.
void COFD_Annot::SetParameter(const char* name, const char* value) {
  const std::string key = name ? name : "";
  const std::string text = value ? value : "";
  MarkModified();
  for (auto& entry : m_parameters)
    if (entry.first == key) {
      entry.second = text;
      return;
    }
  m_parameters.emplace_back(key, text);
}

CCA_String COFD_Annot::GetParameter(const char* name) const {
  for (const auto& entry : m_parameters)
    if (entry.first == (name ? name : "")) return CCA_String(entry.second.c_str());
  return CCA_String();
}

CCA_ArrayTemplate<int> COFD_Annot::GetPageRefs() const {
  CCA_ArrayTemplate<int> copy;
  for (int i = 0; i < m_refs.GetSize(); ++i) copy.Add(m_refs[i]);
  return copy;
}

// Children are appended, so the order of these statements is the order in the XML: Remark,
// Parameters, AnnoReference, Appearance. Flags are written only when they differ from what Load
// assumes; a visible annotation, for example, gets no Visible attribute.
void COFD_Annot::WriteXml(ICA_XMLNode* element) {
  if (!element) return;
  element->SetAttributeInt("ID", m_id);
  if (!m_Creator.IsEmpty()) element->SetAttributeW("Creator", m_Creator);
  if (!m_LastModDate.IsEmpty()) element->SetAttributeW("LastModDate", m_LastModDate);
  if (!m_Visible) element->SetAttribute("Visible", "false");
  if (!m_Print) element->SetAttribute("Print", "false");
  if (m_NoZoom) element->SetAttribute("NoZoom", "true");
  if (m_NoRotate) element->SetAttribute("NoRotate", "true");
  if (!m_ReadOnly) element->SetAttribute("ReadOnly", "false");
  if (!m_Remark.IsEmpty()) OFD_AppendChild(element, "Remark")->SetTextW(m_Remark);
  // Vertices are written as a parameter, never as an attribute. SetParameter overwrites an earlier
  // entry, so writing twice does not duplicate it.
  if (!m_Vertices.IsEmpty()) SetParameter("Vertices", CA_WideToUTF8(m_Vertices));
  if (!m_parameters.empty()) {
    ICA_XMLNode* parameters = OFD_GetOrAppendChild(element, "Parameters");
    for (const auto& entry : m_parameters) {
      ICA_XMLNode* parameter = OFD_AppendChild(parameters, "Parameter");
      parameter->SetAttributeUTF8("Name", entry.first.c_str());
      parameter->SetTextUTF8(entry.second.c_str());
    }
  }
  for (int i = 0; i < m_refs.GetSize(); ++i)
    OFD_AppendChild(element, "AnnoReference")->SetAttributeInt("ObjectRef", m_refs[i]);
  element->SetAttribute("Subtype", m_subtype);
  // A box counts as absent only if its size and its left and top are all zero.
  const bool hasBox = m_boundary.Width() != 0 || m_boundary.Height() != 0 || m_boundary.left != 0 || m_boundary.top != 0;
  if (m_appearance) {
    ICA_XMLNode* appearance = OFD_AppendChild(element, "Appearance");
    COFD_ContentWriter().WriteBlockChildren(m_appearance, appearance);
    appearance->SetAttribute("Boundary", FormatBox(m_boundary));
  } else if (hasBox) {
    // Without an appearance the box lives on the Annot itself.
    element->SetAttribute("Boundary", FormatBox(m_boundary));
  }
}

ICA_XMLNode* COFD_Annot::ToAnnotXml(ICA_XMLNode* parent) {
  ICA_XMLNode* element = OFD_AppendChild(parent, "Annot");
  CCA_String type = OFD_AnnotTypeText(m_type);
  // OFD_AnnotTypeText has no text for an unknown type, so the text kept by Load is used, or
  // UnKnown for an annotation that never had one.
  if (m_type == OFD_ANNOT_UNKNOWN) type = m_typeText.IsEmpty() ? CCA_String("UnKnown") : m_typeText;
  element->SetAttribute("Type", type);
  WriteXml(element);
  return element;
}

// Leaves out the appearance, since LoadStampAnnot rebuilds it from the seal file. Only the first
// reference is written.
ICA_XMLNode* COFD_Annot::ToStampAnnotXml(ICA_XMLNode* parent) {
  ICA_XMLNode* element = OFD_AppendChild(parent, "StampAnnot");
  if (m_refs.GetSize() > 0) element->SetAttributeInt("PageRef", m_refs[0]);
  element->SetAttributeInt("ID", m_id);
  element->SetAttribute("Boundary", FormatBox(m_boundary));
  // An all-zero clip means none; omitting the attribute keeps LoadStampAnnot from clipping the
  // image to nothing.
  if (m_clip.left != 0 || m_clip.top != 0 || m_clip.right != 0 || m_clip.bottom != 0)
    element->SetAttribute("Clip", FormatBox(m_clip));
  return element;
}
