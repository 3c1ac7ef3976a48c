/*
 * Reads line attributes from an XML element over values the caller already holds, and collects the
 * elements linked by Relative. Both functions work only on their arguments and keep no state.
 */
#include "ofd/ofd_draw_attributes.h"

#include "ofd/cofd_resource_container.h"
#include "ofd/ofd_codecs.h"

// The members of out are references, so the caller's own variables change although out is const.
bool OFD_ReadLineAttributes(ICA_XMLNode* element, const OFD_LineAttributes& out) {
  const float width = element->GetAttributeFloat("LineWidth", out.width);
  if (width > -0.0001f) out.width = width;
  CCA_String text;
  // An absent attribute keeps the current value, while a present but unrecognised one sets 0; Cap
  // works the same way.
  if (element->TryGetAttribute("Join", text)) out.join = text == "Round" ? 1 : text == "Bevel" ? 2 : 0;
  if (element->TryGetAttribute("Cap", text)) out.cap = text == "Round" ? 1 : text == "Square" ? 2 : 0;
  out.dashOffset = element->GetAttributeFloat("DashOffset", out.dashOffset);
  bool dashed = false;
  if (element->TryGetAttribute("DashPattern", text)) {
    const CCA_ArrayTemplate<float> pattern = ParseFloatArray(text, false);
    // One step above 0.0001 is enough: "3 0" is taken, "0 0" is not.
    for (int i = 0; i < pattern.GetSize() && !dashed; ++i) dashed = pattern[i] > 0.0001f;
    if (dashed) out.dashPattern = pattern;
  }
  out.miterLimit = element->GetAttributeFloat("MiterLimit", out.miterLimit);
  return dashed;
}

void OFD_RelativeChain(COFD_ResourceContainer* container, ICA_XMLNode* element,
                       CCA_ArrayTemplate<ICA_XMLNode*>& chain) {
  chain.RemoveAll();
  if (!element) return;
  chain.Add(element);
  // Without a container no ID can be looked up, so the chain holds just the element.
  for (ICA_XMLNode* node = element; container;) {
    const int relative = node->GetAttributeInt("Relative", 0);
    node = relative ? container->FindResourceElement(relative) : nullptr;
    bool seen = false;
    // Compares node pointers; without this check, two elements naming each other would loop
    // forever.
    for (int i = 0; node && i < chain.GetSize() && !seen; ++i) seen = chain[i] == node;
    if (!node || seen) break;
    chain.Add(node);
  }
}
