// Render context, progressive render, visibility and clip test, page
// blocks, composite units and the blended path.
#include "render/crf_render_context.h"

#include <memory>

#include "base/cca_clip_rgn.h"
#include "base/cca_dib.h"
#include "base/cca_path.h"
#include "base/raster/cca_device.h"
#include "base/raster/cca_graph_state.h"
#include "ofd/cofd_clips.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_text_object.h"

namespace {

// Templates, blocks and composite units nested deeper than this (or that
// contain themselves) are not drawn further.
constexpr int kMaxDepth = 32;

// Concat appends, so a point passes through `first` and then `then`; swapping the two arguments
// gives a different placement.
CCA_Matrix Product(const CCA_Matrix& first, const CCA_Matrix& then) {
  CCA_Matrix m = first;
  m.Concat(then);
  return m;
}

// The object's own coordinates reach device pixels in three steps whose order matters: its CTM,
// the move to its Boundary corner, then the render matrix. With an identity CTM and a Boundary at
// (10, 20), the point (1, 2) enters the render matrix as (11, 22).
CCA_Matrix ObjectPlacement(const COFD_PageObject* object, const CCA_Matrix& render) {
  CCA_Matrix m = object->m_CTM;
  m.Concat(1, 0, 0, 1, object->m_Boundary.left, object->m_Boundary.top);
  m.Concat(render);
  return m;
}

// A clip path (path object in an Area) joins the region.
void AddClipPath(COFD_PathObject* path, const CCA_Matrix& area, CCA_ClipRgn& region, const CCA_RectF& limit) {
  if (!path || path->m_path.IsEmpty()) return;
  const CCA_Matrix matrix = ObjectPlacement(path, area);
  CCA_RectF cut = limit;
  CCA_RectF mapped = area.TransformRect(path->m_Boundary);
  mapped.Normalize();
  // A Boundary that maps to an empty rectangle is ignored and the limit alone applies; one that
  // lies wholly outside the limit drops the path.
  if (!mapped.IsEmpty() && !cut.Intersect(mapped)) return;
  if (path->m_Stroke) {
    const CCA_GraphState state = ObjectGraphState(path, path->m_LineWidth);
    region.UnionPathStroke(&path->m_path, &matrix, &state, &cut);
  }
  if (path->m_Fill) region.UnionPath(&path->m_path, &matrix, &cut, path->m_Rule == 1);
}

}  // namespace

CCA_GraphState ObjectGraphState(const COFD_PageObject* object, float lineWidth) {
  CCA_GraphState state;
  state.m_LineWidth = lineWidth;
  // Cap and join codes other than 1 and 2 become 0, so the device gets no value outside 0 to 2.
  state.m_LineCap = object->m_Cap == 1 || object->m_Cap == 2 ? object->m_Cap : 0;
  state.m_LineJoin = object->m_Join == 1 || object->m_Join == 2 ? object->m_Join : 0;
  state.m_MiterLimit = object->m_MiterLimit;
  state.m_DashOffset = object->m_DashOffset;
  state.m_DashArray.Copy(object->m_DashPattern);
  return state;
}

void CRF_RenderContext::AppendPage(COFD_Page* page, const CCA_Matrix* matrix, bool withTemplates) {
  AppendPageGuarded(page, matrix, withTemplates, 0);
}

void CRF_RenderContext::AppendPageGuarded(COFD_Page* page, const CCA_Matrix* matrix, bool withTemplates, int depth) {
  if (!page || depth > kMaxDepth) return;
  // Each pass handles one z-order value. Templates of that order are added before the page's own
  // layers, so they lie beneath them. A template goes in whole, with three passes of its own, at
  // the place its order gives it. Layers and templates with an order outside 0 to 2 are not added.
  for (int order = 0; order < 3; ++order) {
    if (withTemplates) {
      for (int i = 0; i < page->GetTemplateCount(); ++i) {
        COFD_TemplatePage* tpl = page->GetTemplate(i);
        if (tpl && tpl != page && page->GetTemplateZOrder(i) == order)
          AppendPageGuarded(tpl, matrix, withTemplates, depth + 1);
      }
    }
    for (int i = 0; i < page->GetLayerCount(); ++i) {
      COFD_Layer* layer = page->GetLayer(i);
      if (layer && layer->GetLayerType() == order) AppendPageBlock(layer, matrix, nullptr);
    }
  }
}

int CRF_RenderContext::AppendPageBlock(COFD_PageBlock* block, const CCA_Matrix* matrix, const CCA_RectF* clip) {
  CRF_RenderEntry entry;
  entry.block = block;
  if (clip) entry.clip = *clip;
  if (matrix) entry.matrix = *matrix;
  return m_entries.Add(entry);
}

void CRF_ProgressiveRender::Start(const CRF_RenderContext* context, CCA_Device* device) {
  m_context = context;
  m_device = device;
  m_entry = 0;
  m_object = 0;
}

// m_entry and m_object mark the next object, so a call draws at most one and the caller may pause
// between calls. Hidden and fully transparent objects use up a call as well and return 1; 0 is
// kept for the end of the list.
int CRF_ProgressiveRender::Continue() {
  if (!m_context || !m_device) return 0;
  const int count = m_context->GetEntryCount();
  if (m_entry >= count) return 0;
  const CRF_RenderEntry* entry = &m_context->GetEntry(m_entry);
  if (!entry->block || m_object >= entry->block->GetObjectCount()) {
    // Skips the finished entry and those without a block or objects, so that m_object = 0 is a
    // valid index below.
    do {
      ++m_entry;
    } while (m_entry < count && (!m_context->GetEntry(m_entry).block ||
                                 m_context->GetEntry(m_entry).block->GetObjectCount() == 0));
    if (m_entry >= count) return 0;
    m_object = 0;
    entry = &m_context->GetEntry(m_entry);
  }
  COFD_PageObject* child = entry->block->GetObjectAt(m_object);
  if (child && child->m_Visible && child->m_Alpha != 0) {
    if (entry->clip.IsEmpty()) {
      DrawObject(child, entry->matrix);
    } else {
      m_device->SaveState();
      CCA_RectF box = entry->matrix.TransformRect(entry->clip);
      box.Normalize();
      m_device->IntersectClipRect(box);
      // With a clip, the block's origin is placed at the clip's corner: a clip starting at (30,
      // 40) moves the block's point (0, 0) to (30, 40) before the entry's matrix applies. The clip
      // rectangle itself goes through the entry's matrix alone.
      CCA_Matrix m(1, 0, 0, 1, entry->clip.left, entry->clip.top);
      m.Concat(entry->matrix);
      DrawObject(child, m);
      m_device->RestoreState();
    }
  }
  ++m_object;
  return 1;
}

void CRF_ProgressiveRender::DrawObject(COFD_PageObject* object, const CCA_Matrix& matrix) {
  if (!object || !m_device) return;
  m_device->SaveState();
  // A block skips the test; its children are tested one by one when DrawPageBlock sends them back
  // here. The test leaves its clipping on the device, and the surrounding save and restore undo
  // it.
  if (object->GetType() == OFD_OBJ_BLOCK || PassesVisibilityAndClip(object, matrix)) {
    if (object->GetBlendMode() != 0 && m_device->GetBitmap())
      DrawBlended(object, matrix);
    else
      Dispatch(object, matrix);
  }
  m_device->RestoreState();
}

// Besides answering, this narrows the device clip to the Boundary and the object's clips, so it
// must run between SaveState and RestoreState. True means that the Boundary reaches the clip box;
// the clips may still leave nothing to paint.
bool CRF_ProgressiveRender::PassesVisibilityAndClip(COFD_PageObject* object, const CCA_Matrix& matrix) {
  if (object->m_Boundary.IsEmpty()) return false;
  CCA_RectF mapped = matrix.TransformRect(object->m_Boundary);
  mapped.Normalize();
  CCA_Rect clipBox;
  m_device->GetClipBox(&clipBox);
  CCA_RectF limit(static_cast<float>(clipBox.left), static_cast<float>(clipBox.top),
                  static_cast<float>(clipBox.right), static_cast<float>(clipBox.bottom));
  if (!limit.Intersect(mapped) || limit.IsEmpty()) return false;
  m_device->IntersectClipRect(limit);
  COFD_Clips* clips = object->GetClips();
  if (!clips || clips->GetClipCount() == 0) return true;

  // With the flag set the clips follow the object's CTM like its content does; without it they are
  // placed relative to the Boundary corner only.
  CCA_Matrix base = clips->m_TransFlag ? object->m_CTM : CCA_Matrix();
  base.Concat(1, 0, 0, 1, object->m_Boundary.left, object->m_Boundary.top);
  base.Concat(matrix);
  const CCA_Rect outer = limit.GetOuterRect();
  CCA_ClipRgn running(outer);
  for (int c = 0; c < clips->GetClipCount(); ++c) {
    COFD_Clip* clip = clips->GetClip(c);
    // Areas within one clip are joined, while the clips are intersected with each other. As the
    // region starts empty, a clip that yields no area empties the running region and the object
    // paints nothing.
    CCA_ClipRgn region(CCA_Rect(0, 0, 0, 0));
    for (int a = 0; clip && a < clip->GetAreaCount(); ++a) {
      COFD_ClipArea* area = clip->GetArea(a);
      if (!area) continue;
      const CCA_Matrix areaMatrix = Product(area->m_CTM, base);
      if (area->GetPath()) {
        AddClipPath(area->GetPath(), areaMatrix, region, limit);
      } else if (COFD_PageObject* text = area->GetText()) {
        CCA_RectF textBox = areaMatrix.TransformRect(text->m_Boundary);
        textBox.Normalize();
        if (textBox.Intersect(limit)) DrawTextRun(this, text, areaMatrix, true, &region, &textBox);
      }
    }
    running.IntersectRgn(region);
  }
  m_device->IntersectClipRgn(&running);
  return true;
}

void CRF_ProgressiveRender::Dispatch(COFD_PageObject* object, const CCA_Matrix& matrix) {
  switch (object->GetType()) {
    case OFD_OBJ_IMAGE: DrawImageObject(this, object, matrix); break;
    case OFD_OBJ_PATH: DrawPathObject(this, object, matrix); break;
    case OFD_OBJ_TEXT: DrawTextObject(this, object, matrix); break;
    case OFD_OBJ_VIDEO: DrawVideoObject(this, object, matrix); break;
    case OFD_OBJ_COMPOSITE: DrawComposite(object, matrix); break;
    case OFD_OBJ_BLOCK: DrawPageBlock(static_cast<COFD_PageBlock*>(object), matrix); break;
    default: break;  // SVG objects are not drawn
  }
}

void CRF_ProgressiveRender::DrawPageBlock(COFD_PageBlock* block, const CCA_Matrix& matrix) {
  if (m_depth >= kMaxDepth) return;
  ++m_depth;
  for (int i = 0; i < block->GetObjectCount(); ++i) {
    COFD_PageObject* child = block->GetObjectAt(i);
    if (!child || child == block) continue;
    // The block's alpha reaches a child through the child's own m_Alpha, which is changed for the
    // draw and then put back, or a second draw would fade it again. With both at 128 the child is
    // drawn at 128 * 128 / 255 = 64.
    const uint8_t own = child->m_Alpha;
    if (block->m_Alpha != 255) child->m_Alpha = static_cast<uint8_t>(own * block->m_Alpha / 255);
    DrawObject(child, matrix);
    child->m_Alpha = own;
  }
  --m_depth;
}

void CRF_ProgressiveRender::DrawComposite(COFD_PageObject* object, const CCA_Matrix& matrix) {
  auto* composite = static_cast<COFD_CompositeObject*>(object);
  COFD_CompositeGraphicUnit* unit = composite->m_unit;
  if (!unit || !unit->GetContent() || m_depth >= kMaxDepth) return;
  unit->GetContent()->SetBlendMode(object->GetBlendMode());
  const CCA_RectF& b = object->m_Boundary;
  CCA_RectF rect = matrix.TransformRect(CCA_RectF(b.left, b.top, b.left + unit->GetWidth(), b.top + unit->GetHeight()));
  rect.Normalize();
  if (rect.IsEmpty()) return;
  m_device->IntersectClipRect(rect);
  COFD_MultiMedia* thumb = unit->GetThumbnail();
  // A seal thumbnail comes from the seal plug-in; without a picture the
  // unit draws nothing.
  const bool seal = thumb && thumb->GetFormat() == "esl";
  std::unique_ptr<CCA_Dib> sealPicture;
  CCA_Dib* bitmap = nullptr;
  if (seal) {
    sealPicture.reset(SealPicture(this, thumb, matrix));
    if (!sealPicture) return;
    bitmap = sealPicture.get();
  } else if (thumb && m_page) {
    bitmap = thumb->GetBitmap(m_page->GetDocument());
  }
  // The picture replaces the content only when it has at least as many pixels as the unit covers,
  // so it is not enlarged. A unit 40 wide under a scale of 5 needs a bitmap 200 pixels wide; with
  // a smaller one the content below is drawn instead.
  if (bitmap && bitmap->GetWidth() > 0 && bitmap->GetHeight() > 0 &&
      unit->GetWidth() * matrix.a <= bitmap->GetWidth() && unit->GetHeight() * matrix.d <= bitmap->GetHeight()) {
    std::unique_ptr<CCA_Dib> faded;
    const CCA_Dib* source = bitmap;
    if (object->m_Alpha != 255) {
      // The fading is done on a copy, since a thumbnail's bitmap is not owned here and must keep
      // its pixels. If the copy fails, the picture is drawn unfaded.
      faded.reset(bitmap->CloneConvert(7));
      if (faded) {
        faded->MultiplyAlpha(object->m_Alpha);
        source = faded.get();
      }
    }
    // Bitmap pixels go to a unit square, then to the unit's size, then to the Boundary corner. For
    // a 200-pixel bitmap and a unit 40 wide, one pixel becomes 0.2 units before the render matrix.
    CCA_Matrix m(1.0f / bitmap->GetWidth(), 0, 0, 1.0f / bitmap->GetHeight(), 0, 0);
    m.Concat(unit->GetWidth(), 0, 0, unit->GetHeight(), 0, 0);
    m.Concat(1, 0, 0, 1, b.left, b.top);
    m.Concat(matrix);
    TransformWithBlend(m_device, source, m, seal || m_sealIndex >= 0 ? 30 : 0);
    return;
  }
  COFD_PageBlock* content = unit->GetContent();
  const CCA_Matrix m = ObjectPlacement(object, matrix);
  // The content belongs to the unit and not to this object, so the object's alpha is lent to it
  // for this draw only.
  const uint8_t own = content->m_Alpha;
  if (object->m_Alpha != 255) content->m_Alpha = object->m_Alpha;
  // DrawPageBlock counts a level too, so each composite nested in another uses up two of the
  // kMaxDepth levels.
  ++m_depth;
  DrawPageBlock(content, m);
  --m_depth;
  content->m_Alpha = own;
}

void CRF_ProgressiveRender::DrawBlended(COFD_PageObject* object, const CCA_Matrix& matrix) {
  CCA_Rect box;
  CCA_Dib layer;
  CCA_Device device;
  if (!CreateClipLayer(m_device, 0x00FFFFFF, &box, &layer, &device)) return;
  // The nested renderer inherits the seal settings and the depth; starting again from depth 0
  // would let blended objects nest past the limit.
  CRF_ProgressiveRender nested(m_page, m_option);
  nested.m_sealIndex = m_sealIndex;
  nested.m_plugin = m_plugin;
  nested.m_device = &device;
  nested.m_depth = m_depth + 1;
  if (nested.m_depth >= kMaxDepth) return;
  CCA_Matrix m = matrix;
  // Layer pixel (0, 0) is device pixel (box.left, box.top): with box.left at 100, device x 130
  // lands on layer x 30.
  m.Concat(1, 0, 0, 1, static_cast<float>(-box.left), static_cast<float>(-box.top));
  // Dispatch is called and not DrawObject, which would see the same blend mode and come back here.
  // The object's clipping is already on m_device.
  nested.Dispatch(object, m);
  CCA_Dib* target = m_device->GetBitmap();
  if (target) {
    // The backdrop under the box is copied, the layer is blended onto that copy, and the result is
    // written back with blend code 0, so the blend mode takes effect just once.
    CCA_Dib copy;
    if (!copy.Create(box.Width(), box.Height(), 7)) return;
    m_device->GetDIBits(&copy, box.left, box.top);
    CCA_Device over;
    over.Attach(&copy);
    over.SetDIBits(&layer, 0, 0, object->GetBlendMode());
    m_device->SetDIBits(&copy, box.left, box.top, 0);
  } else {
    m_device->SetDIBits(&layer, box.left, box.top, object->GetBlendMode());
  }
}

void ClipDeviceToPageBox(CCA_Device* device, COFD_Page* page, const CCA_Matrix* matrix) {
  if (!device || !page) return;
  CCA_RectF box = page->GetApplicationBox();
  if (box.IsEmpty()) box = page->GetPhysicalBox();
  // Without a matrix the box is used as device pixels as it stands. Rounding has to wait until
  // after the mapping, because before it the box is in page units.
  if (matrix) box = matrix->TransformRect(box);
  box.Normalize();
  const CCA_Rect whole = box.GetOuterRect();
  device->IntersectClipRect(CCA_RectF(static_cast<float>(whole.left), static_cast<float>(whole.top),
                                      static_cast<float>(whole.right), static_cast<float>(whole.bottom)));
}
