/*
 * Builds, copies and frees a three-level tree of clips, areas, and the path or text that bounds an
 * area. Each level owns the one below, and loading drops areas and clips that turn out empty.
 * Paths and texts are given up through COFD_PageObject::Release, while clips and areas are deleted
 * directly.
 */
#include "ofd/cofd_clips.h"

#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource_container.h"
#include "ofd/cofd_text_object.h"
#include "ofd/ofd_codecs.h"

COFD_ClipArea::~COFD_ClipArea() {
  COFD_PageObject::Release(m_path);
  COFD_PageObject::Release(m_text);
}

void COFD_ClipArea::SetPath(COFD_PathObject* path) {
  // Setting the object already held must do nothing, or it would be released and then kept.
  if (path == m_path) return;
  COFD_PageObject::Release(m_path);
  m_path = path;
  if (path) path->SetID(0);
}

void COFD_ClipArea::SetText(COFD_TextObject* text) {
  if (text == m_text) return;
  COFD_PageObject::Release(m_text);
  m_text = text;
  if (text) text->SetID(0);
}

bool COFD_ClipArea::Load(COFD_ResourceContainer* container, ICA_XMLNode* element) {
  if (!element) return false;
  const int drawParamID = element->GetAttributeInt("DrawParam", 0);
  // The area's DrawParam is looked up once and handed to both its path and its text; it is null
  // for ID 0 or without a container.
  ICA_XMLNode* drawParam = container && drawParamID ? container->FindResourceElement(drawParamID) : nullptr;
  m_CTM = ParseCTM(element->GetAttribute("CTM"));
  if (ICA_XMLNode* path = element->GetChild("Path")) {
    auto* object = new COFD_PathObject();
    object->Load(container, path, drawParam);
    SetPath(object);
  }
  if (ICA_XMLNode* text = element->GetChild("Text")) {
    auto* object = new COFD_TextObject();
    object->Load(container, text, drawParam);
    SetText(object);
  }
  return m_path || m_text;
}

COFD_ClipArea* COFD_ClipArea::Clone() const {
  auto* copy = new COFD_ClipArea();
  copy->m_CTM = m_CTM;
  // Copies go through the setters, so they end up with ID 0 just as loaded objects do.
  if (m_path) copy->SetPath(static_cast<COFD_PathObject*>(m_path->Clone()));
  if (m_text) copy->SetText(static_cast<COFD_TextObject*>(m_text->Clone()));
  return copy;
}

COFD_Clip::~COFD_Clip() {
  for (int i = 0; i < m_areas.GetSize(); ++i) delete m_areas[i];
}

void COFD_Clip::Load(COFD_ResourceContainer* container, ICA_XMLNode* element) {
  const int count = element ? element->CountChildren("Area") : 0;
  for (int i = 0; i < count; ++i) {
    auto* area = new COFD_ClipArea();
    // An area with neither path nor text is freed at once, so indexes here can differ from those
    // of the Area elements.
    if (area->Load(container, element->GetChild("Area", i))) m_areas.Add(area);
    else delete area;
  }
}

COFD_Clip* COFD_Clip::Clone() const {
  auto* copy = new COFD_Clip();
  // Areas are cloned and not shared, since each clip deletes its own.
  for (int i = 0; i < m_areas.GetSize(); ++i) copy->m_areas.Add(m_areas[i]->Clone());
  return copy;
}

COFD_Clips::~COFD_Clips() {
  for (int i = 0; i < m_clips.GetSize(); ++i) delete m_clips[i];
}

void COFD_Clips::Load(COFD_ResourceContainer* container, ICA_XMLNode* element) {
  if (!element) return;
  // A missing attribute counts as true.
  m_TransFlag = element->GetAttributeBool("TransFlag", true);
  const int count = element->CountChildren("Clip");
  for (int i = 0; i < count; ++i) {
    auto* clip = new COFD_Clip();
    clip->Load(container, element->GetChild("Clip", i));
    // Clips left without areas are dropped: of three Clip elements, one of them empty, two are
    // kept. Loading adds to the clips already present.
    if (clip->GetAreaCount()) m_clips.Add(clip);
    else delete clip;
  }
}

COFD_Clips* COFD_Clips::Clone() const {
  auto* copy = new COFD_Clips();
  for (int i = 0; i < m_clips.GetSize(); ++i) copy->m_clips.Add(m_clips[i]->Clone());
  return copy;
}
