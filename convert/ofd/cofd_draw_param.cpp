#include "ofd/cofd_color.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_resource_container.h"
#include "ofd/ofd_codecs.h"
#include "ofd/ofd_draw_attributes.h"
#include "ofd/ofd_xml.h"

COFD_DrawParam* COFD_DrawParam::Create(COFD_ResourceContainer* owner, ICA_XMLNode* element) {
  if (!element) return nullptr;
  auto* param = new COFD_DrawParam(owner, element);
  param->LoadID();
  param->Load(element);
  return param;
}

COFD_DrawParam::~COFD_DrawParam() {
  delete m_fillColor;
  delete m_strokeColor;
}

void COFD_DrawParam::Load(ICA_XMLNode* element) {
  if (!element) return;
  // The Relative chain, nearest first; it ends at an unknown ID or at the
  // first DrawParam already on it.
  CCA_ArrayTemplate<ICA_XMLNode*> chain;
  OFD_RelativeChain(m_owner, element, chain);
  for (int i = chain.GetSize() - 1; i >= 0; --i) LoadOne(chain[i]);
}

void COFD_DrawParam::LoadOne(ICA_XMLNode* element) {
  const bool dashed = OFD_ReadLineAttributes(
      element, {m_lineWidth, m_join, m_cap, m_dashOffset, m_dashPattern, m_miterLimit});
  // The pattern is written again in the number form on the resource's own
  // element only.
  if (dashed && element == m_element) SetDashPattern(m_dashPattern);
  if (ICA_XMLNode* fill = element->GetChild("FillColor")) {
    delete m_fillColor;
    m_fillColor = new COFD_Color();
    m_fillColor->Load(m_owner, fill, nullptr);
  }
  if (ICA_XMLNode* stroke = element->GetChild("StrokeColor")) {
    delete m_strokeColor;
    m_strokeColor = new COFD_Color();
    m_strokeColor->Load(m_owner, stroke, nullptr);
  }
}

void COFD_DrawParam::SetDashPattern(const CCA_ArrayTemplate<float>& pattern) {
  m_dashPattern = pattern;
  if (!m_element) return;
  const CCA_String text = FormatFloatArray(pattern, false);
  // Rewriting an unchanged text would mark the file modified for nothing.
  if (m_element->GetAttribute("DashPattern") != text) m_element->SetAttribute("DashPattern", text);
}
