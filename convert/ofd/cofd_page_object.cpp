/*
 * Builds the drawable objects of a page from XML, clones them and frees them. A layer or block
 * walks its child elements, LoadChild picks a class by element name, and that class reads the
 * shared part through LoadCommon before its own fields. Colours, clips and actions are owned
 * through raw pointers: their setters free the old value and copying clones them, while looked-up
 * resources are copied as they stand. Blocks own their children, hand the page pointer down and
 * report edits to the page, which then rewrites its content on Save.
 */
#include "ofd/cofd_page_object.h"

#include <memory>

#include "ofd/cofd_clips.h"
#include "ofd/cofd_color.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_resource_container.h"
#include "ofd/cofd_text_object.h"
#include "ofd/ofd_codecs.h"
#include "ofd/ofd_draw_attributes.h"
#include "ofd/ofd_path_data.h"

namespace {

COFD_Document* DocumentOf(COFD_ResourceContainer* container) {
  return container ? container->GetOwnerDocument() : nullptr;
}


unsigned ReadID(ICA_XMLNode* element) {
  return static_cast<unsigned>(element->GetAttributeInt("ID", 0));
}


}  // namespace

// ---- Border ------------------------------------------------------------------

COFD_Border::COFD_Border(const COFD_Border& other) { *this = other; }

// The colour is cloned because both borders delete theirs. The copy constructor runs through here
// too, so m_BorderColor must start out null for the delete in SetBorderColor.
COFD_Border& COFD_Border::operator=(const COFD_Border& other) {
  if (this == &other) return *this;
  m_LineWidth = other.m_LineWidth;
  m_HorizonalCornerRadius = other.m_HorizonalCornerRadius;
  m_VerticalCornerRadius = other.m_VerticalCornerRadius;
  m_DashOffset = other.m_DashOffset;
  m_DashPattern = other.m_DashPattern;
  SetBorderColor(other.m_BorderColor ? other.m_BorderColor->Clone() : nullptr);
  return *this;
}

COFD_Border::~COFD_Border() { delete m_BorderColor; }

void COFD_Border::SetBorderColor(COFD_Color* color) {
  // The border takes ownership of color, and null clears it. Passing the current pointer has to do
  // nothing, or the delete would leave the border holding a freed colour; the object setters below
  // follow the same rule.
  if (color == m_BorderColor) return;
  delete m_BorderColor;
  m_BorderColor = color;
}

void COFD_Border::Load(COFD_ResourceContainer* container, ICA_XMLNode* element) {
  if (!element) return;
  const float width = element->GetAttributeFloat("LineWidth", m_LineWidth);
  // The small tolerance accepts 0 and a rounding error such as -0.00005, while -1 leaves the
  // earlier width. An absent LineWidth or DashPattern also keeps the earlier value, whereas the
  // radii and the offset go back to 0.
  if (width > -0.0001f) m_LineWidth = width;
  m_HorizonalCornerRadius = element->GetAttributeFloat("HorizonalCornerRadius", 0);
  m_VerticalCornerRadius = element->GetAttributeFloat("VerticalCornerRadius", 0);
  m_DashOffset = element->GetAttributeFloat("DashOffset", 0);
  CCA_String dash;
  if (element->TryGetAttribute("DashPattern", dash)) m_DashPattern = ParseFloatArray(dash, false);
  if (ICA_XMLNode* colorElement = element->GetChild("BorderColor")) {
    auto* color = new COFD_Color();
    color->Load(container, colorElement, nullptr);
    if (color->IsInRange()) SetBorderColor(color);
    else delete color;
  }
}

// ---- Common part ---------------------------------------------------------------

unsigned COFD_PageObject::NewUnitID(COFD_ResourceContainer* container) {
  COFD_Document* document = DocumentOf(container);
  return document ? document->NewUnitID() : 0;
}

COFD_PageObject::~COFD_PageObject() {
  ReleaseActions(m_actions);
  delete m_fillColor;
  delete m_strokeColor;
  delete m_clips;
}

void COFD_PageObject::SetFillColor(COFD_Color* color) {
  if (color == m_fillColor) return;
  delete m_fillColor;
  m_fillColor = color;
}

void COFD_PageObject::SetStrokeColor(COFD_Color* color) {
  if (color == m_strokeColor) return;
  delete m_strokeColor;
  m_strokeColor = color;
}

void COFD_PageObject::SetClips(COFD_Clips* clips) {
  if (clips == m_clips) return;
  delete m_clips;
  m_clips = clips;
}

void COFD_PageObject::Release(COFD_PageObject* object) {
  if (!object) return;
  // Deletion goes by m_type: an object whose type lies outside the range from IMAGE to BLOCK is
  // not deleted, so a new kind of object needs a value inside it.
  if (object->m_type >= OFD_OBJ_IMAGE && object->m_type <= OFD_OBJ_BLOCK) delete object;
}

void COFD_PageObject::SetActions(COFD_ActionArray* actions) {
  if (actions == m_actions) return;
  ReleaseActions(m_actions);
  m_actions = actions;
}

void COFD_PageObject::ApplyDrawParam(COFD_ResourceContainer* container, ICA_XMLNode* element) {
  // The Relative chain applies from its far end inwards.
  CCA_ArrayTemplate<ICA_XMLNode*> chain;
  OFD_RelativeChain(container, element, chain);
  // Later entries overwrite earlier ones. For a chain of element, R1, R2 the order is R2, R1,
  // element, so a usable FillColor on the element itself wins, and one missing there comes from R1
  // or else R2.
  for (int i = chain.GetSize() - 1; i >= 0; --i) {
    OFD_ReadLineAttributes(chain[i], {m_LineWidth, m_Join, m_Cap, m_DashOffset, m_DashPattern, m_MiterLimit});
    ApplyColors(container, chain[i]);
  }
}

void COFD_PageObject::LoadCommon(COFD_ResourceContainer* container, ICA_XMLNode* element, ICA_XMLNode* drawParam) {
  if (!element) return;
  m_id = ReadID(element);
  m_Name = element->GetAttributeW("Name");
  m_Visible = element->GetAttributeBool("Visible", true);
  m_CTM = ParseCTM(element->GetAttribute("CTM"));
  m_Boundary = ParseBox(element->GetAttribute("Boundary"));
  // Three sources are laid over each other, weakest first: the draw parameter handed down by the
  // layer, the object's own DrawParam, then what the element itself carries. With black from the
  // layer, red from DrawParam and no colour on the element, the object ends up red. Changing the
  // order changes which one wins.
  if (drawParam) ApplyDrawParam(container, drawParam);
  m_DrawParamID = static_cast<unsigned>(element->GetAttributeInt("DrawParam", 0));
  if (m_DrawParamID && container) ApplyDrawParam(container, container->FindResourceElement(static_cast<int>(m_DrawParamID)));
  ApplyDrawParam(container, element);
  m_Alpha = static_cast<uint8_t>(element->GetAttributeInt("Alpha", 255) & 0xFF);
  if (ICA_XMLNode* actions = element->GetChild("Actions")) {
    auto* array = new COFD_ActionArray();
    LoadActions(array, DocumentOf(container), actions);
    SetActions(array);
  }
  LoadClips(container, element);
}

// Copies the common part; derived classes add their own fields in Clone. The copy keeps the
// source's id and page pointer, so the two cannot be told apart by id.
void COFD_PageObject::CopyFrom(const COFD_PageObject& other) {
  m_page = other.m_page;
  m_id = other.m_id;
  m_type = other.m_type;
  m_Name = other.m_Name;
  m_Visible = other.m_Visible;
  m_LineWidth = other.m_LineWidth;
  m_Cap = other.m_Cap;
  m_Join = other.m_Join;
  m_MiterLimit = other.m_MiterLimit;
  m_DashOffset = other.m_DashOffset;
  m_DashPattern = other.m_DashPattern;
  CopyColorsAndClips(other);
  m_Alpha = other.m_Alpha;
  m_Boundary = other.m_Boundary;
  m_CTM = other.m_CTM;
  SetActions(other.m_actions ? CloneActions(other.m_actions) : nullptr);
  m_DrawParamID = other.m_DrawParamID;
}

// ---- Image and video -----------------------------------------------------------

COFD_ImageObject* COFD_ImageObject::Create(COFD_ResourceContainer* container) {
  return CreateWithID<COFD_ImageObject>(container);
}

// Shared by images and videos. Callers have checked element for null; without a container the
// three references keep their earlier values.
void COFD_ImageObject::LoadImagePart(COFD_ResourceContainer* container, ICA_XMLNode* element) {
  if (container) {
    m_ResourceID = container->GetMultiMedia(element->GetAttributeInt("ResourceID", 0));
    m_Substitution = container->GetMultiMedia(element->GetAttributeInt("Substitution", 0));
    m_ImageMask = container->GetMultiMedia(element->GetAttributeInt("ImageMask", 0));
  }
}

void COFD_ImageObject::Load(COFD_ResourceContainer* container, ICA_XMLNode* element, ICA_XMLNode* drawParam) {
  if (!element) return;
  LoadCommon(container, element, drawParam);
  LoadImagePart(container, element);
  if (ICA_XMLNode* border = element->GetChild("Border")) {
    LoadBorder(container, border, m_border);
    m_hasBorder = true;
  }
}

void COFD_ImageObject::CopyImagePart(const COFD_ImageObject& other) {
  m_ResourceID = other.m_ResourceID;
  m_Substitution = other.m_Substitution;
  m_ImageMask = other.m_ImageMask;
  m_border = other.m_border;
  m_hasBorder = other.m_hasBorder;
}

COFD_PageObject* COFD_ImageObject::Clone() const {
  auto* copy = new COFD_ImageObject();
  copy->CopyFrom(*this);
  copy->CopyImagePart(*this);
  return copy;
}

COFD_VideoObject* COFD_VideoObject::CreateFromXml(COFD_ResourceContainer* container, ICA_XMLNode* element,
                                                  ICA_XMLNode* drawParam) {
  auto* video = new COFD_VideoObject();
  video->Load(container, element, drawParam);
  return video;
}

void COFD_VideoObject::Load(COFD_ResourceContainer* container, ICA_XMLNode* element, ICA_XMLNode* drawParam) {
  if (!element) return;
  LoadCommon(container, element, drawParam);
  LoadImagePart(container, element);
  m_Title = element->GetAttributeW("Title");
  if (ICA_XMLNode* border = element->GetChild("Border")) {
    // The border goes into m_videoBorder, so the inherited m_border and m_hasBorder are not filled
    // from a video's XML.
    LoadBorder(container, border, m_videoBorder);
    m_hasVideoBorder = true;
  }
}

COFD_PageObject* COFD_VideoObject::Clone() const {
  auto* copy = new COFD_VideoObject();
  copy->CopyFrom(*this);
  copy->CopyImagePart(*this);
  copy->m_Title = m_Title;
  copy->m_videoBorder = m_videoBorder;
  copy->m_hasVideoBorder = m_hasVideoBorder;
  return copy;
}

// ---- Path ------------------------------------------------------------------------

COFD_PathObject::COFD_PathObject() {
  m_type = OFD_OBJ_PATH;
  // Defaults are in place before LoadCommon runs, so a path for which neither its element nor a
  // draw parameter gives a usable colour has a black stroke and a transparent fill.
  SetDefaultPathColors();
}

COFD_PathObject* COFD_PathObject::Create(COFD_ResourceContainer* container) {
  return CreateWithID<COFD_PathObject>(container);
}

void COFD_PathObject::Load(COFD_ResourceContainer* container, ICA_XMLNode* element, ICA_XMLNode* drawParam) {
  if (!element) return;
  LoadCommon(container, element, drawParam);
  CCA_String text;
  // A missing Stroke means the path is stroked, whereas a missing Fill means it is not filled.
  m_Stroke = element->TryGetAttribute("Stroke", text) ? text == "true" : true;
  m_Fill = element->GetAttributeBool("Fill", false);
  m_Rule = element->GetAttribute("Rule") == "Even-Odd" ? 1 : 0;
  if (ICA_XMLNode* data = element->GetChild("AbbreviatedData")) {
    CCA_Path parsed;
    // Parsing goes into a local path, so data that fails or holds no points leaves m_path as it
    // was.
    if (ParseAbbreviatedData(data->GetText(), &parsed) && parsed.GetPointCount() > 0) m_path = parsed;
  }
}

COFD_PageObject* COFD_PathObject::Clone() const {
  auto* copy = new COFD_PathObject();
  // This also replaces the default colours the constructor has just made; a null colour in the
  // source becomes null here, not the default.
  copy->CopyFrom(*this);
  copy->m_Stroke = m_Stroke;
  copy->m_Fill = m_Fill;
  copy->m_Rule = m_Rule;
  copy->m_path = m_path;
  return copy;
}

// ---- Composite and SVG -----------------------------------------------------------

COFD_CompositeObject* COFD_CompositeObject::Create(COFD_ResourceContainer* container) {
  return CreateWithID<COFD_CompositeObject>(container);
}

COFD_CompositeObject* COFD_CompositeObject::CreateFromXml(COFD_ResourceContainer* container, ICA_XMLNode* element,
                                                          ICA_XMLNode* drawParam) {
  auto* composite = new COFD_CompositeObject();
  composite->Load(container, element, drawParam);
  return composite;
}

void COFD_CompositeObject::Load(COFD_ResourceContainer* container, ICA_XMLNode* element, ICA_XMLNode* drawParam) {
  if (!element) return;
  LoadCommon(container, element, drawParam);
  m_unit = FindCompositeUnit(container, element->GetAttributeInt("ResourceID", 0));
}

COFD_PageObject* COFD_CompositeObject::Clone() const {
  auto* copy = new COFD_CompositeObject();
  copy->CopyFrom(*this);
  // The unit found through the container is shared with the source, not cloned.
  copy->m_unit = m_unit;
  return copy;
}

COFD_SvgObject* COFD_SvgObject::CreateFromXml(COFD_ResourceContainer* container, ICA_XMLNode* element,
                                              ICA_XMLNode* drawParam) {
  auto* svg = new COFD_SvgObject();
  svg->LoadCommon(container, element, drawParam);
  return svg;
}

COFD_PageObject* COFD_SvgObject::Clone() const {
  auto* copy = new COFD_SvgObject();
  copy->CopyFrom(*this);
  return copy;
}

// ---- Blocks and layers -----------------------------------------------------------

COFD_PageBlock::~COFD_PageBlock() {
  for (int i = 0; i < m_objects.GetSize(); ++i) Release(m_objects[i]);
}

COFD_PageBlock* COFD_PageBlock::Create(COFD_ResourceContainer* container) {
  return CreateWithID<COFD_PageBlock>(container);
}

COFD_PageBlock* COFD_PageBlock::CreateFromXml(COFD_ResourceContainer* container, ICA_XMLNode* element,
                                              ICA_XMLNode* drawParam) {
  auto* block = new COFD_PageBlock();
  block->Load(container, element, drawParam);
  return block;
}

void COFD_PageBlock::Load(COFD_ResourceContainer* container, ICA_XMLNode* element, ICA_XMLNode* drawParam) {
  if (!element) return;
  // LoadCommon is not called here: a block reads its ID and passes drawParam on untouched, so it
  // takes effect when the children load their common part.
  m_id = ReadID(element);
  const int count = element->GetChildCount();
  for (int i = 0; i < count; ++i) {
    ICA_XMLNode* child = element->GetChild(i);
    if (!child || child->IsText()) continue;
    COFD_PageObject* object = LoadChild(container, child, drawParam);
    // Null means an element name LoadChild does not know, and it is skipped. Children go straight
    // into m_objects, not through InsertObject, so loading does not mark the page modified; their
    // page pointer comes later from SetPage.
    if (object) m_objects.Add(object);
  }
}

void COFD_PageBlock::InsertObject(int index, COFD_PageObject* object) {
  if (!object) return;
  // An index out of range appends: with three objects, -1 and 7 both become 3. An index equal to
  // the size is valid and also appends.
  if (index < 0 || index > m_objects.GetSize()) index = m_objects.GetSize();
  m_objects.InsertAt(index, object);
  object->SetPage(m_page);
  MarkModified();
}

void COFD_PageBlock::RemoveObject(int index) {
  if (index < 0 || index >= m_objects.GetSize()) return;
  Release(m_objects[index]);
  m_objects.RemoveAt(index);
  MarkModified();
}

void COFD_PageBlock::RemoveAllObjects() {
  for (int i = 0; i < m_objects.GetSize(); ++i) Release(m_objects[i]);
  m_objects.RemoveAll();
  MarkModified();
}

void COFD_PageBlock::MarkModified() {
  // A block not yet attached has no page to tell; COFD_Page::AddLayer raises the flag itself when
  // a layer joins.
  if (m_page) m_page->SetContentModified();
}

void COFD_PageBlock::SetPage(COFD_Page* page) {
  m_page = page;
  for (int i = 0; i < m_objects.GetSize(); ++i) m_objects[i]->SetPage(page);
}

void COFD_PageBlock::SetBlendMode(int mode) {
  m_blendMode = mode;
  for (int i = 0; i < m_objects.GetSize(); ++i) m_objects[i]->SetBlendMode(mode);
}

// Existing children are released first, so they neither leak nor mix with the copies. A child
// whose Clone returns null is left out. MarkModified is not called, since a clone counts as a page
// change once it is added to the page or to one of its blocks.
void COFD_PageBlock::CopyChildren(const COFD_PageBlock& other) {
  for (int i = 0; i < m_objects.GetSize(); ++i) Release(m_objects[i]);
  m_objects.RemoveAll();
  for (int i = 0; i < other.m_objects.GetSize(); ++i)
    if (COFD_PageObject* copy = other.m_objects[i]->Clone()) m_objects.Add(copy);
}

COFD_PageObject* COFD_PageBlock::Clone() const {
  auto* copy = new COFD_PageBlock();
  copy->CopyFrom(*this);
  copy->CopyChildren(*this);
  return copy;
}

COFD_Layer* COFD_Layer::Create(COFD_ResourceContainer* container) {
  // Gives null when the container is null or leads to no document, so callers must test the
  // result.
  return DocumentOf(container) ? CreateWithID<COFD_Layer>(container) : nullptr;
}

void COFD_Layer::Load(COFD_ResourceContainer* container, ICA_XMLNode* element) {
  if (!element) return;
  m_DrawParamID = static_cast<unsigned>(element->GetAttributeInt("DrawParam", 0));
  // The layer's draw parameter becomes the base for its direct children, and nested blocks pass it
  // further down. Id 0 means none.
  ICA_XMLNode* drawParam =
      m_DrawParamID && container ? container->FindResourceElement(static_cast<int>(m_DrawParamID)) : nullptr;
  COFD_PageBlock::Load(container, element, drawParam);
  const CCA_String type = element->GetAttribute("Type");
  // A missing or unknown Type counts as Body.
  m_layerType = type == "Foreground" ? kForeground : type == "Background" ? kBackground : kBody;
}

COFD_PageObject* COFD_Layer::Clone() const {
  auto* copy = new COFD_Layer();
  copy->CopyFrom(*this);
  copy->CopyChildren(*this);
  copy->m_layerType = m_layerType;
  return copy;
}

// ---- Loading helpers ---------------------------------------------------------------

COFD_PageObject* COFD_PageObject::LoadChild(COFD_ResourceContainer* container, ICA_XMLNode* element,
                                            ICA_XMLNode* drawParam) {
  // Names must match exactly, and another name gives null. PageBlock leads back into
  // COFD_PageBlock::Load, so nesting recurses through here. A new kind of object needs a branch in
  // this method to be read from XML.
  const CCA_String name = element->GetName();
  if (name == "ImageObject") {
    auto* image = new COFD_ImageObject();
    image->Load(container, element, drawParam);
    return image;
  }
  if (name == "PathObject") {
    auto* path = new COFD_PathObject();
    path->Load(container, element, drawParam);
    return path;
  }
  if (name == "TextObject") {
    auto* text = new COFD_TextObject();
    text->Load(container, element, drawParam);
    return text;
  }
  if (name == "VideoObject") return COFD_VideoObject::CreateFromXml(container, element, drawParam);
  if (name == "CompositeObject") return COFD_CompositeObject::CreateFromXml(container, element, drawParam);
  if (name == "SvgObject") return COFD_SvgObject::CreateFromXml(container, element, drawParam);
  if (name == "PageBlock") return COFD_PageBlock::CreateFromXml(container, element, drawParam);
  return nullptr;
}

void COFD_PageObject::LoadBorder(COFD_ResourceContainer* container, ICA_XMLNode* element, COFD_Border& border) {
  // Set before Load, so a Border without a usable BorderColor is black.
  border.SetBorderColor(COFD_Color::CreateBlack());
  border.Load(container, element);
}

void COFD_PageObject::ApplyColors(COFD_ResourceContainer* container, ICA_XMLNode* element) {
  for (bool fill : {true, false}) {
    ICA_XMLNode* child = element->GetChild(fill ? "FillColor" : "StrokeColor");
    // A missing child leaves the colour from an earlier source, which is what lets ApplyDrawParam
    // lay the sources over each other.
    if (!child) continue;
    auto* color = new COFD_Color();
    color->Load(container, child, nullptr);
    // A colour outside its space keeps the earlier one.
    if (!color->IsInRange()) {
      delete color;
      continue;
    }
    if (fill) SetFillColor(color);
    else SetStrokeColor(color);
  }
}

void COFD_PageObject::LoadClips(COFD_ResourceContainer* container, ICA_XMLNode* element) {
  ICA_XMLNode* child = element->GetChild("Clips");
  if (!child) return;
  auto* clips = new COFD_Clips();
  clips->Load(container, child);
  SetClips(clips);
}

void COFD_PageObject::CopyColorsAndClips(const COFD_PageObject& other) {
  // Clones are needed because each object deletes its colours and clips, and shared pointers would
  // be deleted twice. The setters also free what the target held before.
  SetFillColor(other.m_fillColor ? other.m_fillColor->Clone() : nullptr);
  SetStrokeColor(other.m_strokeColor ? other.m_strokeColor->Clone() : nullptr);
  SetClips(other.m_clips ? other.m_clips->Clone() : nullptr);
}

void COFD_PageObject::SetDefaultPathColors() {
  SetStrokeColor(COFD_Color::CreateBlack());
  SetFillColor(COFD_Color::CreateTransparent());
}

COFD_CompositeGraphicUnit* COFD_PageObject::FindCompositeUnit(COFD_ResourceContainer* container, int id) {
  // Without a container the result is null, so a composite may end up with no unit.
  return container ? container->GetCompositeGraphicUnit(id) : nullptr;
}
