// The device's bitmap, clip state and outline operations.
#include "base/raster/cca_device.h"

#include <agg_gamma_functions.h>

#include <cmath>

#include "base/cca_clip_rgn.h"
#include "base/cca_dib.h"
#include "base/cca_matrix.h"
#include "base/cca_path.h"
#include "base/raster/ca_coverage_mask.h"
#include "base/raster/ca_rasterizer.h"
#include "base/raster/ca_span_compositor.h"
#include "base/raster/ca_stroke.h"
#include "base/raster/cca_graph_state.h"

// A device starts with no bitmap and no clip; Create or Attach supplies both, once, and the
// drawing methods below return 0 until then. Clip calls narrow m_clip in place, so a wider area
// comes back through a SaveState made before them and a RestoreState after. Outlines go through a
// CA_Rasterizer made for that one call, whose coverage is then either drawn on the bitmap or
// folded into the clip.
CCA_Device::CCA_Device() = default;

CCA_Device::~CCA_Device() {
  // An attached bitmap belongs to the caller. The clip and the saved copies are the device's own
  // in both cases; a saved entry may be null, which delete accepts.
  if (!m_attached) delete m_bitmap;
  delete m_clip;
  for (int i = 0; i < m_saved.GetSize(); ++i) delete m_saved[i];
}

int CCA_Device::Create(int width, int height, int format) {
  if (m_bitmap) return 0;
  CCA_Dib* bitmap = new CCA_Dib();
  if (!bitmap->Create(width, height, format)) {
    delete bitmap;
    return 0;
  }
  // The bitmap is stored only once it has been made, so a failed Create leaves the device empty
  // and ready for another try. It must be set before the clip, since BitmapRect reads its size
  // from m_bitmap.
  m_bitmap = bitmap;
  m_attached = false;
  m_clip = new CCA_ClipRgn(BitmapRect());
  return 1;
}

int CCA_Device::Attach(CCA_Dib* bitmap) {
  if (!bitmap || m_bitmap) return 0;
  m_bitmap = bitmap;
  m_attached = true;
  m_clip = new CCA_ClipRgn(BitmapRect());
  return 1;
}

int CCA_Device::GetWidth() const { return m_bitmap ? m_bitmap->GetWidth() : 0; }
int CCA_Device::GetHeight() const { return m_bitmap ? m_bitmap->GetHeight() : 0; }
int CCA_Device::GetBpp() const { return m_bitmap ? m_bitmap->GetBPP() : 0; }
CCA_Dib* CCA_Device::GetBitmap() const { return m_bitmap; }

CCA_Rect CCA_Device::BitmapRect() const {
  return m_bitmap ? CCA_Rect(0, 0, m_bitmap->GetWidth(), m_bitmap->GetHeight()) : CCA_Rect();
}

bool CCA_Device::EnsureClip() {
  if (!m_bitmap) return false;
  if (!m_clip) m_clip = new CCA_ClipRgn(BitmapRect());
  return true;
}

int CCA_Device::SaveState() {
  // Without a clip a null is pushed, so that each save still has its own entry for RestoreState to
  // pop.
  CCA_ClipRgn* copy = m_clip ? new CCA_ClipRgn(*m_clip) : nullptr;
  if (m_saved.Add(copy) < 0) {
    delete copy;
    return 0;
  }
  return 1;
}

int CCA_Device::RestoreState() {
  const int n = m_saved.GetSize();
  if (n == 0) return 1;
  delete m_clip;
  // The saved copy itself becomes the current clip. Ownership moves with the pointer, so the entry
  // is removed from the stack without being deleted.
  m_clip = m_saved[n - 1];
  m_saved.RemoveAt(n - 1);
  return 1;
}

int CCA_Device::CreateCompatibleBitmap(CCA_Dib* bitmap, int width, int height) {
  if (!bitmap || !m_bitmap) return 0;
  return bitmap->Create(width, height, m_bitmap->GetFormat());
}

int CCA_Device::GetClipBox(CCA_Rect* box) const {
  if (!box) return 0;
  *box = m_clip ? m_clip->GetBox() : CCA_Rect();
  return 1;
}

int CCA_Device::IntersectClipRect(const CCA_RectF& rect) {
  if (!EnsureClip()) return 0;
  m_clip->IntersectRect(rect.GetOuterRect());
  return 1;
}

template <class Rasterizer>
void CCA_Device::IntersectCoverage(Rasterizer& ras) {
  CCA_Point origin;
  // Coverage is rendered for the clip's box alone, as pixels outside it are already excluded. The
  // clip must exist by now; both callers run EnsureClip first.
  CCA_Dib* mask = CA_RenderCoverageMask(ras, m_clip->GetBox(), &origin);
  if (!mask) {
    m_clip->SetRect(CCA_Rect());  // the outline covers nothing inside the clip
    return;
  }
  m_clip->IntersectMask(origin.x, origin.y, mask);
  delete mask;
}

int CCA_Device::ClipPath(const CCA_Path* path, const CCA_Matrix* matrix, int evenOdd) {
  if (!path || !EnsureClip()) return 0;
  const int n = path->GetPointCount();
  CCA_RectF rect;
  // An upright rectangle only shrinks the clip by whole pixels, which avoids rendering a coverage
  // mask.
  if ((n == 4 || n == 5) && path->IsRect(matrix, &rect)) {
    m_clip->IntersectRect(rect.GetOuterRect());
    return 1;
  }
  CA_Rasterizer ras;
  CA_SetClipBox(ras, BitmapRect());
  CA_AddPathFill(*path, matrix, evenOdd != 0, true, ras);
  IntersectCoverage(ras);
  return 1;
}

int CCA_Device::ClipPathStroke(const CCA_Path* path, const CCA_Matrix* matrix, const CCA_GraphState* state) {
  if (!path || !state || !EnsureClip()) return 0;
  CA_Rasterizer ras;
  CA_SetClipBox(ras, BitmapRect());
  CA_AddPathStroke(*path, matrix, *state, ras);
  IntersectCoverage(ras);
  return 1;
}

int CCA_Device::IntersectClipRgn(const CCA_ClipRgn* region) {
  if (!region || !EnsureClip()) return 0;
  m_clip->IntersectRgn(*region);
  return 1;
}

namespace {

// Outlines running only along the edges of their own box, drawn without
// rotation or shear, get whole-pixel edges.
bool SnapsToPixels(const CCA_Path& path, const CCA_Matrix* matrix) {
  if (!path.IsBoxOutline()) return false;
  // The sum leaves room for rounding noise in a matrix: b = 0.00005 with c = -0.00004 gives
  // 0.00009 and still snaps, while b = 0.001 does not.
  return !matrix || (matrix->b == 0 && matrix->c == 0) || std::fabs(matrix->b) + std::fabs(matrix->c) <= 0.0001f;
}

}  // namespace

int CCA_Device::DrawPath(const CCA_Path* path, const CCA_Matrix* matrix, const CCA_GraphState* state,
                         uint32_t fillArgb, uint32_t strokeArgb, int evenOdd, int /*blend*/, int noSnap) {
  if (!path || !m_bitmap) return 0;
  if (fillArgb >> 24) {
    CA_Rasterizer ras;
    CA_SetClipBox(ras, BitmapRect());
    // The threshold turns coverage below 0.01 into none and everything else into full, so an edge
    // pixel that is half covered is painted solid instead of blended. The stroke below has its own
    // rasteriser, so this never reaches it.
    if (!noSnap && SnapsToPixels(*path, matrix)) ras.gamma(agg::gamma_threshold(0.01));
    CA_AddPathFill(*path, matrix, evenOdd != 0, false, ras);
    CA_RenderSpans(ras, *m_bitmap, m_clip, fillArgb);
  }
  if (state && (strokeArgb >> 24)) {
    CA_Rasterizer ras;
    CA_SetClipBox(ras, BitmapRect());
    CA_AddPathStroke(*path, matrix, *state, ras);
    CA_RenderSpans(ras, *m_bitmap, m_clip, strokeArgb);
  }
  return 1;
}

int CCA_Device::SetPixel(int x, int y, uint32_t argb) {
  if (!m_bitmap || !m_clip) return 0;
  const CCA_Rect& box = m_clip->GetBox();
  if (!box.Contains(x, y)) return 1;
  if (const CCA_Dib* mask = m_clip->GetMask()) {
    // The mask starts at the corner of the clip box, not of the bitmap: with box.left 10, x = 12
    // reads column 2. Its value scales the alpha, so mask 128 and alpha 200 give 25600 / 255 =
    // 100.
    const uint32_t alpha = mask->GetScanline(y - box.top)[x - box.left] * (argb >> 24) / 255;
    argb = (alpha << 24) | (argb & 0xFFFFFF);
  }
  m_bitmap->SetPixel(x, y, argb);
  return 1;
}

int CCA_Device::FillRect(const CCA_Rect& rect, uint32_t argb) {
  if (!m_bitmap || !m_clip) return 0;
  const CCA_Rect& box = m_clip->GetBox();
  CCA_Rect r = box;
  if (!r.Intersect(rect)) return 1;
  if (const CCA_Dib* mask = m_clip->GetMask()) {
    // The offset finds r inside the mask, whose origin is the box corner. No clip region is passed
    // because this mask is itself the clip and r is already cut to its box.
    m_bitmap->CompositeMask(r, *mask, argb, CCA_Point(r.left - box.left, r.top - box.top), nullptr);
  } else {
    m_bitmap->BlendRect(&r, argb);
  }
  return 1;
}

int CCA_Device::DrawLine(float x1, float y1, float x2, float y2, uint32_t argb) {
  CCA_Path line;
  line.MoveTo(x1, y1);
  line.LineTo(x2, y2);
  // The default width of 0.353 is below one pixel, so the stroker's minimum makes the line one
  // pixel wide. The zero fill colour makes DrawPath skip its fill step.
  CCA_GraphState state;
  return DrawPath(&line, nullptr, &state, 0, argb, 0, 0, 0);
}
