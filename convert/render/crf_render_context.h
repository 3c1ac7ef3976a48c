// The page renderer: an ordered list of page blocks to draw (layers of a
// page and its templates, or single blocks such as an annotation's
// appearance), and the walker that draws them object by object onto a
// render device.
#pragma once

#include "base/cca_array_template.h"
#include "base/cca_matrix.h"
#include "base/cca_rect_f.h"

class CCA_Device;
class CCA_Dib;
class COFD_OESPlugin;
class COFD_Page;
class COFD_PageBlock;
class COFD_PageObject;
class COFD_MultiMedia;

struct CRF_RenderEntry {
  COFD_PageBlock* block = nullptr;
  CCA_RectF clip;  // in the block's millimetres; empty = no clip
  CCA_Matrix matrix;
};

class CRF_RenderContext {
 public:
  explicit CRF_RenderContext(int option = 0) : m_option(option) {}
  // Layers of the page (and with templates, of its template pages) in
  // z-order: Background, Body, Foreground.
  void AppendPage(COFD_Page* page, const CCA_Matrix* matrix, bool withTemplates);
  int AppendPageBlock(COFD_PageBlock* block, const CCA_Matrix* matrix, const CCA_RectF* clip);
  int GetEntryCount() const { return m_entries.GetSize(); }
  const CRF_RenderEntry& GetEntry(int index) const { return m_entries[index]; }

 private:
  void AppendPageGuarded(COFD_Page* page, const CCA_Matrix* matrix, bool withTemplates, int depth);
  CCA_ArrayTemplate<CRF_RenderEntry> m_entries;
  int m_option = 0;
};

class CRF_ProgressiveRender {
 public:
  explicit CRF_ProgressiveRender(COFD_Page* page, int option = 0) : m_page(page), m_option(option) {}
  void SetSealOptions(int sealIndex) { m_sealIndex = sealIndex; }
  void SetSealPlugin(COFD_OESPlugin* plugin) { m_plugin = plugin; }
  int GetSealIndex() const { return m_sealIndex; }
  COFD_OESPlugin* GetSealPlugin() const { return m_plugin; }
  CCA_Device* GetDevice() const { return m_device; }
  COFD_Page* GetPage() const { return m_page; }

  void Start(const CRF_RenderContext* context, CCA_Device* device);
  // Draws the next object: 1, or 0 when everything is drawn.
  int Continue();
  // One object with its visibility test and clipping.
  void DrawObject(COFD_PageObject* object, const CCA_Matrix& matrix);

 private:
  friend class CRF_ObjectDrawer;
  bool PassesVisibilityAndClip(COFD_PageObject* object, const CCA_Matrix& matrix);
  void Dispatch(COFD_PageObject* object, const CCA_Matrix& matrix);
  void DrawPageBlock(COFD_PageBlock* block, const CCA_Matrix& matrix);
  void DrawComposite(COFD_PageObject* object, const CCA_Matrix& matrix);
  void DrawBlended(COFD_PageObject* object, const CCA_Matrix& matrix);

  const CRF_RenderContext* m_context = nullptr;
  CCA_Device* m_device = nullptr;
  int m_entry = 0;
  int m_object = 0;
  COFD_Page* m_page = nullptr;
  int m_option = 0;
  int m_sealIndex = -1;
  COFD_OESPlugin* m_plugin = nullptr;
  // Blocks and units being drawn, so that one containing itself stops.
  int m_depth = 0;
};

// Clips the device to the page's ApplicationBox (PhysicalBox when that is
// empty) mapped by the matrix, as whole pixels.
void ClipDeviceToPageBox(CCA_Device* device, COFD_Page* page, const CCA_Matrix* matrix);

// The drawers of the page object types (render matrix: the enclosing
// block's space to device pixels).
void DrawPathObject(CRF_ProgressiveRender* render, COFD_PageObject* object, const CCA_Matrix& matrix);
void DrawImageObject(CRF_ProgressiveRender* render, COFD_PageObject* object, const CCA_Matrix& matrix);
void DrawVideoObject(CRF_ProgressiveRender* render, COFD_PageObject* object, const CCA_Matrix& matrix);
void DrawObjectBorder(CRF_ProgressiveRender* render, COFD_PageObject* object, const CCA_Matrix& matrix);
void DrawTextObject(CRF_ProgressiveRender* render, COFD_PageObject* object, const CCA_Matrix& matrix);
class CCA_ClipRgn;
// The text drawn, or with asClip its glyph outlines joined to the region
// (cut to the limit).
void DrawTextRun(CRF_ProgressiveRender* render, COFD_PageObject* object, const CCA_Matrix& matrix, bool asClip,
                 CCA_ClipRgn* region, const CCA_RectF* limit);
class CCA_Path;
class COFD_Border;
void BuildBorderPath(const COFD_Border& border, const CCA_RectF& rect, CCA_Path& path);
// Pattern and shading paints of a path's fill (or, with stroke, of its
// stroke), painted inside the path's area.
void ClipDeviceToPathArea(CCA_Device* device, COFD_PageObject* object, const CCA_Matrix& matrix, bool stroke);
void DrawShading(CRF_ProgressiveRender* render, COFD_PageObject* object, const CCA_Matrix& matrix, bool stroke);
void DrawTilingPattern(CRF_ProgressiveRender* render, COFD_PageObject* object, const CCA_Matrix& matrix,
                       bool stroke);
class CCA_Rect;
// A 32-bit layer the size of the device's clip box (whole pixels, box
// set), cleared to `clear`, with onLayer drawing on it; false when the box
// is empty or no memory.
bool CreateClipLayer(CCA_Device* device, uint32_t clear, CCA_Rect* box, CCA_Dib* layer, CCA_Device* onLayer);
// Places the bitmap by the matrix with the blend code (0: plain).
void TransformWithBlend(CCA_Device* device, const CCA_Dib* bitmap, const CCA_Matrix& matrix, int blend);
// The picture of an "esl" seal through the render's seal plug-in (a picture
// held as OFD rendered at its mapped size); null without a plug-in or a
// picture. The caller owns the bitmap.
CCA_Dib* SealPicture(CRF_ProgressiveRender* render, COFD_MultiMedia* media, const CCA_Matrix& matrix);
class CCA_GraphState;
// The object's line attributes (width as given: callers map it when they
// stroke in device space).
CCA_GraphState ObjectGraphState(const COFD_PageObject* object, float lineWidth);
// The object's Alpha applied to a colour: the product of both alphas.
uint32_t ApplyObjectAlpha(uint32_t argb, int alpha);
