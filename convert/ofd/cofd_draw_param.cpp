#include "ofd/cofd_color.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_resource_container.h"
#include "ofd/ofd_codecs.h"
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
  chain.Add(element);
  for (ICA_XMLNode* node = element; m_owner;) {
    const int relative = node->GetAttributeInt("Relative", 0);
    node = relative ? m_owner->FindResourceElement(relative) : nullptr;
    bool seen = false;
    for (int i = 0; node && i < chain.GetSize() && !seen; ++i) seen = chain[i] == node;
    if (!node || seen) break;
    chain.Add(node);
  }
  for (int i = chain.GetSize() - 1; i >= 0; --i) LoadOne(chain[i]);
}

void COFD_DrawParam::LoadOne(ICA_XMLNode* element) {
  const float width = element->GetAttributeFloat("LineWidth", m_lineWidth);
  if (width > -0.0001f) m_lineWidth = width;
  CCA_String text;
  if (element->TryGetAttribute("Join", text)) m_join = text == "Round" ? 1 : text == "Bevel" ? 2 : 0;
  if (element->TryGetAttribute("Cap", text)) m_cap = text == "Round" ? 1 : text == "Square" ? 2 : 0;
  m_dashOffset = element->GetAttributeFloat("DashOffset", m_dashOffset);
  if (element->TryGetAttribute("DashPattern", text)) {
    const CCA_ArrayTemplate<float> pattern = ParseFloatArray(text, false);
    bool visible = false;
    for (int i = 0; i < pattern.GetSize() && !visible; ++i) visible = pattern[i] > 0.0001f;
    if (visible) {
      m_dashPattern = pattern;
      // Written again in the number form only on the resource's own element.
      if (element == m_element) SetDashPattern(pattern);
    }
  }
  m_miterLimit = element->GetAttributeFloat("MiterLimit", m_miterLimit);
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
