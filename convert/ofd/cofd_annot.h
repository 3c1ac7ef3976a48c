// One annotation of a page (an Annot element) or the seal annotation of a
// signature (a StampAnnot element): its attributes, parameters, referenced
// objects and appearance.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/cca_array_template.h"
#include "base/cca_rect_f.h"
#include "base/cca_string.h"
#include "base/cca_wstring.h"
#include "base/ica_xml_node.h"

class COFD_Document;
class COFD_PageAnnots;
class COFD_PageBlock;
class COFD_MultiMedia;
class COFD_ImageObject;

enum {
  OFD_ANNOT_UNKNOWN = 0,
  OFD_ANNOT_LINK = 1,
  OFD_ANNOT_PATH = 2,
  OFD_ANNOT_HIGHLIGHT = 3,
  OFD_ANNOT_STAMP = 4,
  OFD_ANNOT_WATERMARK = 5,
  OFD_ANNOT_UNDERLINE = 6,
  OFD_ANNOT_STRIKEOUT = 7,
  OFD_ANNOT_SQUIGGLY = 8,
  OFD_ANNOT_PRESEAL = 9,
  OFD_ANNOT_SEAL = 10,
  OFD_ANNOT_SIGNATUREPEN = 11,
  OFD_ANNOT_PENCIL = 12,
};

// The code of an Annot's Type text (exact case); "Seal" and texts not
// listed give 0.
int OFD_AnnotTypeFromText(const char* text);
// The Type text written for a code; empty for the seal and unknown codes.
CCA_String OFD_AnnotTypeText(int type);

class COFD_Annot {
 public:
  explicit COFD_Annot(int type = OFD_ANNOT_UNKNOWN) : m_type(type) {}
  ~COFD_Annot();
  COFD_Annot(const COFD_Annot&) = delete;
  COFD_Annot& operator=(const COFD_Annot&) = delete;

  // New annotations with the document's next unit ID.
  static COFD_Annot* Create(COFD_Document* document, int type);
  static COFD_Annot* CreateLink(COFD_Document* document) { return Create(document, OFD_ANNOT_LINK); }
  static COFD_Annot* CreatePath(COFD_Document* document) { return Create(document, OFD_ANNOT_PATH); }
  static COFD_Annot* CreateHighlight(COFD_Document* document) { return Create(document, OFD_ANNOT_HIGHLIGHT); }
  static COFD_Annot* CreateStamp(COFD_Document* document) { return Create(document, OFD_ANNOT_STAMP); }
  static COFD_Annot* CreateWatermark(COFD_Document* document) { return Create(document, OFD_ANNOT_WATERMARK); }
  // A seal whose ID is the next signature ID of the document.
  static COFD_Annot* CreateSeal(COFD_Document* document);
  static COFD_Annot* CreateFromStampAnnot(COFD_Document* document, const char* sealPath,
                                          const char* signedValuePath, ICA_XMLNode* element);

  void Load(COFD_PageAnnots* owner, COFD_Document* document, ICA_XMLNode* element);
  void LoadStampAnnot(COFD_Document* document, const char* sealPath, const char* signedValuePath,
                      ICA_XMLNode* element);

  // The seal's picture as the appearance: an image of the seal file (an
  // "esl" Image resource the annotation owns) filling the Boundary, blend
  // mode 18. The image is owned by the appearance block.
  COFD_ImageObject* MakeSealAppearance(COFD_Document* document, const char* sealPath, const char* signedValuePath);

  // Writes into an Annot element whose Type is set.
  void WriteXml(ICA_XMLNode* element);
  // A new StampAnnot element appended to parent.
  ICA_XMLNode* ToStampAnnotXml(ICA_XMLNode* parent);
  // A new Annot element of this annotation's type appended to parent.
  ICA_XMLNode* ToAnnotXml(ICA_XMLNode* parent);

  // The annotation takes the block (detached from any page).
  void SetAppearance(COFD_PageBlock* block);
  COFD_PageBlock* GetAppearance() const { return m_appearance; }
  void SetParameter(const char* name, const char* value);
  // Empty when not set.
  CCA_String GetParameter(const char* name) const;
  int GetParameterCount() const { return static_cast<int>(m_parameters.size()); }

  int GetType() const { return m_type; }
  // The Type text of an unrecognised annotation as read.
  const CCA_String& GetTypeText() const { return m_typeText; }
  int GetID() const { return m_id; }
  void SetID(int id) { m_id = id; }
  COFD_PageAnnots* GetOwner() const { return m_owner; }
  void SetOwner(COFD_PageAnnots* owner) { m_owner = owner; }
  CCA_ArrayTemplate<int> GetPageRefs() const;
  void AddPageRef(int id) { m_refs.Add(id); }
  const CCA_RectF& GetBoundary() const { return m_boundary; }
  void SetBoundary(const CCA_RectF& box) { m_boundary = box; }
  const CCA_RectF& GetClip() const { return m_clip; }
  void SetClip(const CCA_RectF& box) { m_clip = box; }
  const CCA_String& GetSubtype() const { return m_subtype; }
  void SetSubtype(const char* subtype) { m_subtype = subtype && *subtype ? subtype : "None"; }
  COFD_MultiMedia* GetSealMedia() const { return m_sealMedia.get(); }

  CCA_WString m_Creator;
  CCA_WString m_LastModDate;
  CCA_WString m_Remark;
  CCA_WString m_Vertices;
  bool m_Visible = true;
  bool m_Print = true;
  bool m_NoZoom = false;
  bool m_NoRotate = false;
  bool m_ReadOnly = true;

 private:
  void MarkModified();

  int m_id = 0;
  COFD_PageAnnots* m_owner = nullptr;
  int m_type;
  CCA_String m_typeText;
  // In the order first set; a repeated name keeps its place.
  std::vector<std::pair<std::string, std::string>> m_parameters;
  CCA_ArrayTemplate<int> m_refs;
  CCA_RectF m_boundary;
  COFD_PageBlock* m_appearance = nullptr;
  CCA_String m_subtype = "None";
  CCA_RectF m_clip;
  std::unique_ptr<COFD_MultiMedia> m_sealMedia;
};
