/*
 * Reads pattern fills and shadings from XML and makes deep copies of them. A shading's Load takes
 * the shared attributes and colour segments in COFD_Shading::Load, after which the radial and
 * Gouraud kinds read their own attributes and points. Clone follows the same layers: a new object
 * of the same kind, CopyFrom for the shared part, then the fields the kind adds. Cell content and
 * colours belong to the object holding them, so copies clone them. SetColorSpace has to precede
 * Load, because segment colours receive the space while they are read.
 */
#include "ofd/cofd_shading.h"

#include "ofd/cofd_color.h"
#include "ofd/cofd_page_object.h"
#include "ofd/ofd_codecs.h"

// ---- Pattern ---------------------------------------------------------------------

COFD_Pattern::~COFD_Pattern() { COFD_PageObject::Release(m_cellContent); }

// A null element leaves the pattern as it was.
void COFD_Pattern::Load(COFD_ResourceContainer* owner, ICA_XMLNode* element) {
  if (!element) return;
  m_Width = element->GetAttributeFloat("Width", 0);
  m_Height = element->GetAttributeFloat("Height", 0);
  // A missing step falls back to the cell size: Width 10 without XStep gives a step of 10. Width
  // and Height must therefore be read first.
  m_XStep = element->GetAttributeFloat("XStep", m_Width);
  m_YStep = element->GetAttributeFloat("YStep", m_Height);
  const CCA_String reflect = element->GetAttribute("ReflectMethod");
  // An absent or unknown name gives 0, the normal tiling.
  m_ReflectMethod = reflect == "Column" ? 1 : reflect == "Row" ? 2 : reflect == "RowAndColumn" ? 3 : 0;
  m_RelativeTo = element->GetAttribute("RelativeTo") == "Page" ? 1 : 0;
  const CCA_String ctm = element->GetAttribute("CTM");
  if (!ctm.IsEmpty()) m_CTM = ParseCTM(ctm);
  // The new block goes straight to SetCellContent, which makes the pattern its owner.
  if (ICA_XMLNode* cell = element->GetChild("CellContent"))
    SetCellContent(COFD_PageBlock::CreateFromXml(owner, cell, nullptr));
}

// Takes ownership of block and releases the one held before; null just clears the content.
void COFD_Pattern::SetCellContent(COFD_PageBlock* block) {
  // Without this test, setting the same block again would release it and keep a dangling pointer.
  if (block == m_cellContent) return;
  COFD_PageObject::Release(m_cellContent);
  m_cellContent = block;
}

// The copy gets its own clone of the cell content, so either pattern can be destroyed or changed
// without touching the other.
void COFD_Pattern::CopyFrom(const COFD_Pattern& other) {
  if (&other == this) return;
  m_Width = other.m_Width;
  m_Height = other.m_Height;
  m_XStep = other.m_XStep;
  m_YStep = other.m_YStep;
  m_ReflectMethod = other.m_ReflectMethod;
  m_RelativeTo = other.m_RelativeTo;
  m_CTM = other.m_CTM;
  SetCellContent(other.m_cellContent ? static_cast<COFD_PageBlock*>(other.m_cellContent->Clone()) : nullptr);
}

COFD_Pattern* COFD_Pattern::Clone() const {
  auto* copy = new COFD_Pattern();
  copy->CopyFrom(*this);
  return copy;
}

// ---- Shadings ----------------------------------------------------------------------

COFD_Shading::~COFD_Shading() {
  for (int i = 0; i < m_segments.GetSize(); ++i) delete m_segments[i].color;
}

// Segments are appended to those already present, so a second Load on the same object adds to the
// list instead of replacing it.
void COFD_Shading::Load(COFD_ResourceContainer* owner, ICA_XMLNode* element) {
  if (!element) return;
  const CCA_String map = element->GetAttribute("MapType");
  // Any other text, Direct included, leaves m_MapType unchanged, which is 0 on a new object.
  if (map == "Repeat") m_MapType = 1;
  else if (map == "Reflect") m_MapType = 2;
  m_MapUnit = element->GetAttributeFloat("MapUnit", -1);
  m_Extend = element->GetAttributeInt("Extend", 0);
  ParsePos(element->GetAttribute("StartPoint"), &m_StartPoint.x, &m_StartPoint.y);
  ParsePos(element->GetAttribute("EndPoint"), &m_EndPoint.x, &m_EndPoint.y);
  const int count = element->CountChildren("Segment");
  for (int i = 0; i < count; ++i) {
    ICA_XMLNode* segment = element->GetChild("Segment", i);
    COFD_ShadingSegment entry;
    // The -1 marks a missing position for the pass below; a segment without a Color child keeps a
    // null colour.
    entry.position = segment->GetAttributeFloat("Position", -1);
    if (ICA_XMLNode* color = segment->GetChild("Color")) {
      entry.color = new COFD_Color();
      entry.color->Load(owner, color, m_colorSpace);
    }
    m_segments.Add(entry);
  }
  const int n = m_segments.GetSize();
  // Gives segments without a position an even place by index: three segments with none get 0, 0.5
  // and 1. Given positions are kept. The minimum of two also keeps n - 1 from being zero; a lone
  // segment keeps its -1.
  if (n >= 2) {
    for (int i = 0; i < n; ++i) {
      if (m_segments[i].position >= 0) continue;
      m_segments[i].position = i == 0 ? 0.0f : i == n - 1 ? 1.0f : static_cast<float>(i) / static_cast<float>(n - 1);
    }
  }
}

// Takes ownership of color. An index past the end grows the list, so index 2 on an empty shading
// makes three segments, the first two at position 0 with no colour.
void COFD_Shading::SetSegment(int index, float position, COFD_Color* color) {
  if (index < 0) return;
  while (m_segments.GetSize() <= index) m_segments.Add(COFD_ShadingSegment());
  // Passing the colour already held only moves the segment; deleting it here would leave the
  // stored pointer dangling.
  if (m_segments[index].color != color) delete m_segments[index].color;
  m_segments[index].position = position;
  m_segments[index].color = color;
}

// Replaces the shared part only. Fields of the derived kinds are added by their Clone methods.
void COFD_Shading::CopyFrom(const COFD_Shading& other) {
  if (&other == this) return;
  // The array holds plain pointers, so the colours must be deleted before the entries go.
  for (int i = 0; i < m_segments.GetSize(); ++i) delete m_segments[i].color;
  m_segments.RemoveAll();
  m_kind = other.m_kind;
  m_MapType = other.m_MapType;
  m_MapUnit = other.m_MapUnit;
  m_Extend = other.m_Extend;
  m_StartPoint = other.m_StartPoint;
  m_EndPoint = other.m_EndPoint;
  for (int i = 0; i < other.m_segments.GetSize(); ++i) {
    COFD_ShadingSegment entry;
    entry.position = other.m_segments[i].position;
    entry.color = other.m_segments[i].color ? other.m_segments[i].color->Clone() : nullptr;
    m_segments.Add(entry);
  }
}

COFD_Shading* COFD_AxialShading::Clone() const {
  auto* copy = new COFD_AxialShading();
  copy->CopyFrom(*this);
  return copy;
}

// The null test follows the base call, which does its own, and protects the reads below.
void COFD_RadialShading::Load(COFD_ResourceContainer* owner, ICA_XMLNode* element) {
  COFD_Shading::Load(owner, element);
  if (!element) return;
  m_Eccentricity = element->GetAttributeFloat("Eccentricity", 0);
  m_Angle = element->GetAttributeFloat("Angle", 0);
  m_StartRadius = element->GetAttributeFloat("StartRadius", 0);
  m_EndRadius = element->GetAttributeFloat("EndRadius", 0);
}

COFD_Shading* COFD_RadialShading::Clone() const {
  auto* copy = new COFD_RadialShading();
  copy->CopyFrom(*this);
  copy->m_Eccentricity = m_Eccentricity;
  copy->m_Angle = m_Angle;
  copy->m_StartRadius = m_StartRadius;
  copy->m_EndRadius = m_EndRadius;
  return copy;
}

// Frees the points' colours and the back colour; the segments' colours go in the base destructor.
COFD_GouraudBase::~COFD_GouraudBase() {
  for (int i = 0; i < m_points.GetSize(); ++i) delete m_points[i].color;
  delete m_backColor;
}

// Takes ownership of color, which may be null.
void COFD_GouraudBase::AddPoint(float x, float y, int edgeFlag, COFD_Color* color) {
  COFD_ShadingPoint point;
  point.x = x;
  point.y = y;
  point.edgeFlag = edgeFlag;
  point.color = color;
  m_points.Add(point);
}

void COFD_GouraudBase::SetBackColor(COFD_Color* color) {
  if (color == m_backColor) return;
  delete m_backColor;
  m_backColor = color;
}

// Expects a non-null element, which both callers have checked. Points are appended in document
// order.
void COFD_GouraudBase::LoadPoints(COFD_ResourceContainer* owner, ICA_XMLNode* element) {
  const int count = element->CountChildren("Point");
  for (int i = 0; i < count; ++i) {
    ICA_XMLNode* point = element->GetChild("Point", i);
    COFD_Color* color = nullptr;
    if (ICA_XMLNode* c = point->GetChild("Color")) {
      color = new COFD_Color();
      color->Load(owner, c, nullptr);
    }
    AddPoint(point->GetAttributeFloat("X", 0), point->GetAttributeFloat("Y", 0), point->GetAttributeInt("EdgeFlag", 0),
             color);
  }
  if (ICA_XMLNode* back = element->GetChild("BackColor")) {
    auto* color = new COFD_Color();
    color->Load(owner, back, nullptr);
    SetBackColor(color);
  }
}

// Appends clones of the other object's points without clearing first, so it suits the fresh
// objects the Clone methods make.
void COFD_GouraudBase::CopyPoints(const COFD_GouraudBase& other) {
  m_GouraudExtend = other.m_GouraudExtend;
  for (int i = 0; i < other.m_points.GetSize(); ++i) {
    const COFD_ShadingPoint& p = other.m_points[i];
    AddPoint(p.x, p.y, p.edgeFlag, p.color ? p.color->Clone() : nullptr);
  }
  SetBackColor(other.m_backColor ? other.m_backColor->Clone() : nullptr);
}

void COFD_GouraudShd::Load(COFD_ResourceContainer* owner, ICA_XMLNode* element) {
  COFD_Shading::Load(owner, element);
  if (!element) return;
  // Read as a float and cut to an integer, so 1.0 gives 1.
  m_GouraudExtend = static_cast<int>(element->GetAttributeFloat("Extend", 0));
  LoadPoints(owner, element);
}

COFD_Shading* COFD_GouraudShd::Clone() const {
  auto* copy = new COFD_GouraudShd();
  copy->CopyFrom(*this);
  copy->CopyPoints(*this);
  return copy;
}

void COFD_LaGouraudShd::Load(COFD_ResourceContainer* owner, ICA_XMLNode* element) {
  COFD_Shading::Load(owner, element);
  if (!element) return;
  m_VerticesPerRow = element->GetAttributeInt("VerticesPerRow", 0);
  m_GouraudExtend = element->GetAttributeInt("Extend", 0);
  LoadPoints(owner, element);
}

COFD_Shading* COFD_LaGouraudShd::Clone() const {
  auto* copy = new COFD_LaGouraudShd();
  copy->CopyFrom(*this);
  copy->CopyPoints(*this);
  copy->m_VerticesPerRow = m_VerticesPerRow;
  return copy;
}
