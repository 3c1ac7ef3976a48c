// Writes in-memory page objects back as OFD content XML: a page's Content
// with its layers, blocks, objects, colours, clips and actions. Attributes
// are written only where they differ from what a reader would apply (the
// default, or the DrawParam the object names).
#pragma once

#include "base/cca_string.h"
#include "base/cca_wstring.h"
#include "base/ica_xml_node.h"
#include "ofd/cofd_action.h"

class COFD_Page;
class COFD_PageObject;
class COFD_PageBlock;
class COFD_ImageObject;
class COFD_PathObject;
class COFD_TextObject;
class COFD_VideoObject;
class COFD_Border;
class COFD_Color;
class COFD_Shading;
class COFD_Pattern;
class COFD_Clips;

class COFD_ContentWriter {
 public:
  COFD_ContentWriter() : m_version(u"1.1") {}
  void SetVersion(const CCA_WString& version) { m_version = version; }
  void SetCompressDeltas(bool on) { m_compress = on; }

  // New detached elements (prefix "ofd"), owned by the caller.
  ICA_XMLNode* WriteContent(COFD_Page* page);
  ICA_XMLNode* WriteBlockElement(COFD_PageBlock* block, const char* name);

  void WriteBlockChildren(COFD_PageBlock* block, ICA_XMLNode* element);
  void WriteImageObject(COFD_ImageObject* object, ICA_XMLNode* element);
  void WritePathObject(COFD_PathObject* object, ICA_XMLNode* element);
  void WriteTextObject(COFD_TextObject* object, ICA_XMLNode* element);
  void WriteVideoObject(COFD_VideoObject* object, ICA_XMLNode* element);
  void WriteObjectCommon(COFD_PageObject* object, ICA_XMLNode* element);
  void WriteGraphicAttributes(COFD_PageObject* object, ICA_XMLNode* element);
  void WriteBorder(const COFD_Border& border, ICA_XMLNode* element);

  // Plain mode (reference null): element is the colour element. Reference
  // mode: element is the object element and only differences are written.
  void WriteColor(COFD_Color* color, ICA_XMLNode* element, bool fill, COFD_Color* reference);
  ICA_XMLNode* WriteColorElement(ICA_XMLNode* parent, bool fill);
  void WriteShading(COFD_Shading* shading, ICA_XMLNode* element);
  void WritePattern(COFD_Pattern* pattern, ICA_XMLNode* element);
  void WriteClips(COFD_Clips* clips, ICA_XMLNode* element);

  void WriteActions(const COFD_ActionArray* actions, ICA_XMLNode* element);
  void WriteGoto(const COFD_ActionGoto* action, ICA_XMLNode* element);
  void WriteURI(const COFD_ActionURI* action, ICA_XMLNode* element);
  void WriteSound(const COFD_ActionSound* action, ICA_XMLNode* element);
  void WriteMovie(const COFD_ActionMovie* action, ICA_XMLNode* element);

 private:
  struct LineDefaults {
    float width = 0.353f;
    int cap = 0;
    int join = 0;
    float miterLimit = 3.528f;
    float dashOffset = 0;
    CCA_String dash;
  };
  // The line attributes of the DrawParam the object names; false when the
  // page cannot resolve it.
  bool DrawParamLines(COFD_PageObject* object, LineDefaults* out);
  void WriteColors(COFD_PageObject* object, ICA_XMLNode* element);
  void WriteColorIn(COFD_Color* color, ICA_XMLNode* element, bool fill, COFD_Color* reference, bool referenceMode);
  void WriteObjectClips(COFD_PageObject* object, ICA_XMLNode* element);
  void WriteBorderColor(const COFD_Border& border, ICA_XMLNode* element);
  void WriteShadingElement(COFD_Shading* shading, ICA_XMLNode* parent);

  bool m_compress = false;
  CCA_WString m_version;
};
