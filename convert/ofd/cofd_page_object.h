// The graphic content of a page: page objects with their common draw
// attributes, the kinds other than text, page blocks and layers. A block
// owns its children; resources belong to their container.
#pragma once

#include "base/cca_array_template.h"
#include "base/cca_matrix.h"
#include "base/cca_object.h"
#include "base/cca_path.h"
#include "base/cca_rect_f.h"
#include "base/cca_wstring.h"
#include "base/ica_xml_node.h"
#include "ofd/cofd_action.h"

class COFD_Page;
class COFD_ResourceContainer;
class COFD_MultiMedia;
class COFD_CompositeGraphicUnit;
class COFD_Color;
class COFD_Clips;

// These codes are what m_type holds: the constructor of each kind shown with an inline body stores
// its own, and Release chooses by it. A layer sets none, so it carries OFD_OBJ_BLOCK like a plain
// block.
enum {
  OFD_OBJ_IMAGE = 1,
  OFD_OBJ_PATH = 2,
  OFD_OBJ_TEXT = 3,
  OFD_OBJ_VIDEO = 4,
  OFD_OBJ_COMPOSITE = 5,
  OFD_OBJ_SVG = 6,
  OFD_OBJ_BLOCK = 7,
};

// Holds its colour through a raw pointer, hence the declared copy constructor, assignment and
// destructor. Image and video objects keep borders by value and rely on these when a border is
// copied or dropped.
class COFD_Border {
 public:
  COFD_Border() = default;
  COFD_Border(const COFD_Border& other);
  COFD_Border& operator=(const COFD_Border& other);
  ~COFD_Border();
  void SetBorderColor(COFD_Color* color);
  void Load(COFD_ResourceContainer* container, ICA_XMLNode* element);

  float m_LineWidth = 0.353f;
  float m_HorizonalCornerRadius = 0;
  float m_VerticalCornerRadius = 0;
  float m_DashOffset = 0;
  CCA_ArrayTemplate<float> m_DashPattern;
  COFD_Color* m_BorderColor = nullptr;
};

// Copying is deleted because colours, clips and actions are raw pointers the object takes over,
// and a memberwise copy would free them twice. Duplicates come from Clone, which each kind
// overrides.
class COFD_PageObject : public CCA_Object {
 public:
  COFD_PageObject() = default;
  ~COFD_PageObject() override;
  COFD_PageObject(const COFD_PageObject&) = delete;
  COFD_PageObject& operator=(const COFD_PageObject&) = delete;

  // A new object equal to this one; null for the bare base.
  virtual COFD_PageObject* Clone() const { return nullptr; }
  // Frees any object by its type code; other codes are left alone.
  static void Release(COFD_PageObject* object);

  // Identity, draw attributes (DrawParams, then the element's own), alpha,
  // actions and clips.
  void LoadCommon(COFD_ResourceContainer* container, ICA_XMLNode* element, ICA_XMLNode* drawParam);
  // Applies a DrawParam element or an object element's line attributes and
  // colours, following Relative chains (stopping at the first repeat).
  void ApplyDrawParam(COFD_ResourceContainer* container, ICA_XMLNode* element);
  // Copies the common part (not the blend mode).
  void CopyFrom(const COFD_PageObject& other);

  int GetType() const { return m_type; }
  unsigned GetID() const { return m_id; }
  void SetID(unsigned id) { m_id = id; }
  COFD_Page* GetPage() const { return m_page; }
  // Virtual, like SetBlendMode, because a block overrides both: a call through a base pointer must
  // reach the block's version.
  virtual void SetPage(COFD_Page* page) { m_page = page; }
  int GetBlendMode() const { return m_blendMode; }
  virtual void SetBlendMode(int mode) { m_blendMode = mode; }

  COFD_Color* GetFillColor() const { return m_fillColor; }
  COFD_Color* GetStrokeColor() const { return m_strokeColor; }
  // The object takes the colour; the old one is freed.
  void SetFillColor(COFD_Color* color);
  void SetStrokeColor(COFD_Color* color);
  COFD_Clips* GetClips() const { return m_clips; }
  void SetClips(COFD_Clips* clips);
  COFD_ActionArray* GetActions() const { return m_actions; }
  void SetActions(COFD_ActionArray* actions);

  CCA_WString m_Name;
  bool m_Visible = true;
  // The line defaults here equal those of COFD_DrawParam (width 0.353, miter limit 3.528, cap,
  // join and dash offset 0). Changing them in one class only would make the two disagree about an
  // attribute nobody set.
  float m_LineWidth = 0.353f;
  int m_Cap = 0;
  int m_Join = 0;
  float m_MiterLimit = 3.528f;
  float m_DashOffset = 0;
  CCA_ArrayTemplate<float> m_DashPattern;
  // Eight bits wide, so a computed alpha has to be clamped to 0-255 before it is stored: 256 would
  // wrap to 0.
  uint8_t m_Alpha = 255;
  CCA_RectF m_Boundary;
  CCA_Matrix m_CTM;
  // 0 stands for no DrawParam; the containers never look up ID 0.
  unsigned m_DrawParamID = 0;

 protected:
  // The document's next unit ID for a new object of the container.
  static unsigned NewUnitID(COFD_ResourceContainer* container);
  // The default constructor sets the type code, then the new unit ID is stored. Nothing is
  // attached to a page or block here, so the caller holds the new object and must hand it on or
  // release it.
  template <class T>
  static T* CreateWithID(COFD_ResourceContainer* container) {
    T* object = new T();
    object->m_id = NewUnitID(container);
    return object;
  }
  // A new object for a block's child element; null for other elements.
  static COFD_PageObject* LoadChild(COFD_ResourceContainer* container, ICA_XMLNode* element, ICA_XMLNode* drawParam);
  static void LoadBorder(COFD_ResourceContainer* container, ICA_XMLNode* element, COFD_Border& border);
  static COFD_CompositeGraphicUnit* FindCompositeUnit(COFD_ResourceContainer* container, int id);
  void ApplyColors(COFD_ResourceContainer* container, ICA_XMLNode* element);
  void LoadClips(COFD_ResourceContainer* container, ICA_XMLNode* element);
  void CopyColorsAndClips(const COFD_PageObject& other);
  void SetDefaultPathColors();

  unsigned m_id = 0;
  COFD_Page* m_page = nullptr;
  // 0 in the bare base, which matches none of the codes above; derived constructors overwrite it.
  int m_type = 0;
  COFD_Color* m_fillColor = nullptr;
  COFD_Color* m_strokeColor = nullptr;
  COFD_Clips* m_clips = nullptr;
  COFD_ActionArray* m_actions = nullptr;
  int m_blendMode = 0;
};

class COFD_ImageObject : public COFD_PageObject {
 public:
  COFD_ImageObject() { m_type = OFD_OBJ_IMAGE; }
  static COFD_ImageObject* Create(COFD_ResourceContainer* container);
  void Load(COFD_ResourceContainer* container, ICA_XMLNode* element, ICA_XMLNode* drawParam);
  COFD_PageObject* Clone() const override;

  COFD_MultiMedia* GetResource() const { return m_ResourceID; }
  // Only the pointer changes. The former media is not freed, since it belongs to its container.
  void SetResource(COFD_MultiMedia* media) { m_ResourceID = media; }
  // Null until the flag is set, so callers can tell a missing border from one that merely has
  // default values.
  COFD_Border* GetBorder() { return m_hasBorder ? &m_border : nullptr; }
  void SetBorder(const COFD_Border& border) {
    m_border = border;
    m_hasBorder = true;
  }
  bool HasBorder() const { return m_hasBorder; }
  // Unlike GetBorder, this returns the stored border whether or not the flag is set, so ask
  // HasBorder first.
  const COFD_Border& Border() const { return m_border; }

  // A pointer to the media object, despite the name. The container owns it, so it must not be used
  // once that container is destroyed.
  COFD_MultiMedia* m_ResourceID = nullptr;
  COFD_MultiMedia* m_Substitution = nullptr;
  COFD_MultiMedia* m_ImageMask = nullptr;

 protected:
  void LoadImagePart(COFD_ResourceContainer* container, ICA_XMLNode* element);
  void CopyImagePart(const COFD_ImageObject& other);
  COFD_Border m_border;
  bool m_hasBorder = false;
};

// Reuses the image's media pointers and border and adds a title and a second border. Load is not
// virtual: through a COFD_ImageObject pointer, the image's version runs even for a video.
class COFD_VideoObject : public COFD_ImageObject {
 public:
  // The image constructor has already stored 1; this replaces it with 4. A test for OFD_OBJ_IMAGE
  // therefore does not match videos, although they derive from the image class.
  COFD_VideoObject() { m_type = OFD_OBJ_VIDEO; }
  static COFD_VideoObject* CreateFromXml(COFD_ResourceContainer* container, ICA_XMLNode* element,
                                         ICA_XMLNode* drawParam);
  void Load(COFD_ResourceContainer* container, ICA_XMLNode* element, ICA_XMLNode* drawParam);
  COFD_PageObject* Clone() const override;

  CCA_WString m_Title;
  // Separate from the inherited m_border, with its own flag. GetBorder and HasBorder still answer
  // for the inherited one.
  COFD_Border m_videoBorder;
  bool m_hasVideoBorder = false;
};

class COFD_PathObject : public COFD_PageObject {
 public:
  COFD_PathObject();
  static COFD_PathObject* Create(COFD_ResourceContainer* container);
  void Load(COFD_ResourceContainer* container, ICA_XMLNode* element, ICA_XMLNode* drawParam);
  COFD_PageObject* Clone() const override;

  bool m_Stroke = true;
  bool m_Fill = false;
  int m_Rule = 0;
  CCA_Path m_path;
};

class COFD_CompositeObject : public COFD_PageObject {
 public:
  COFD_CompositeObject() { m_type = OFD_OBJ_COMPOSITE; }
  static COFD_CompositeObject* Create(COFD_ResourceContainer* container);
  static COFD_CompositeObject* CreateFromXml(COFD_ResourceContainer* container, ICA_XMLNode* element,
                                             ICA_XMLNode* drawParam);
  void Load(COFD_ResourceContainer* container, ICA_XMLNode* element, ICA_XMLNode* drawParam);
  COFD_PageObject* Clone() const override;

  // Shared, not owned: a change made to the unit shows in every composite object that points to
  // it.
  COFD_CompositeGraphicUnit* m_unit = nullptr;
};

// Adds no fields and no Load of its own, so only the type code and the common attributes
// distinguish an instance.
class COFD_SvgObject : public COFD_PageObject {
 public:
  COFD_SvgObject() { m_type = OFD_OBJ_SVG; }
  static COFD_SvgObject* CreateFromXml(COFD_ResourceContainer* container, ICA_XMLNode* element,
                                       ICA_XMLNode* drawParam);
  COFD_PageObject* Clone() const override;
};

class COFD_PageBlock : public COFD_PageObject {
 public:
  COFD_PageBlock() { m_type = OFD_OBJ_BLOCK; }
  ~COFD_PageBlock() override;
  static COFD_PageBlock* Create(COFD_ResourceContainer* container);
  static COFD_PageBlock* CreateFromXml(COFD_ResourceContainer* container, ICA_XMLNode* element,
                                       ICA_XMLNode* drawParam);
  void Load(COFD_ResourceContainer* container, ICA_XMLNode* element, ICA_XMLNode* drawParam);
  COFD_PageObject* Clone() const override;

  int GetObjectCount() const { return m_objects.GetSize(); }
  // Out-of-range indexes give null: with three children, 0 to 2 are valid while -1 and 3 return
  // null. Here -1 does not mean the last child, though InsertObject takes it as "append".
  COFD_PageObject* GetObjectAt(int index) const {
    return index >= 0 && index < m_objects.GetSize() ? m_objects[index] : nullptr;
  }
  // Goes through InsertObject so that appending and inserting share one path.
  void AddObject(COFD_PageObject* object) { InsertObject(-1, object); }
  // index -1 (or the count) appends.
  void InsertObject(int index, COFD_PageObject* object);
  void RemoveObject(int index);
  void RemoveAllObjects();
  void SetPage(COFD_Page* page) override;
  void SetBlendMode(int mode) override;

 protected:
  void CopyChildren(const COFD_PageBlock& other);
  void MarkModified();
  // Owning pointers, so an object may sit in one block only; in two it would be freed twice.
  // Children can be blocks themselves, which makes the content a tree.
  CCA_ArrayTemplate<COFD_PageObject*> m_objects;
};

// GetType still answers 7 for a layer, so the code alone cannot tell it from a block; background,
// body and foreground are kept apart in m_layerType. The two-argument Load hides the block's
// three-argument one for calls on a COFD_Layer.
class COFD_Layer : public COFD_PageBlock {
 public:
  enum { kBackground = 0, kBody = 1, kForeground = 2 };
  // A new Body layer; null when the container has no document.
  static COFD_Layer* Create(COFD_ResourceContainer* container);
  void Load(COFD_ResourceContainer* container, ICA_XMLNode* element);
  COFD_PageObject* Clone() const override;
  int GetLayerType() const { return m_layerType; }
  void SetLayerType(int type) { m_layerType = type; }

 private:
  int m_layerType = kBody;
};
