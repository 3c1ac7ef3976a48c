// Drawers of path, image and video objects, and the borders of images.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/ca_image_type.h"
#include "base/ca_stream.h"
#include "base/cca_dib.h"
#include "base/codec/ca_image_codec.h"
#include "base/cca_path.h"
#include "base/raster/cca_device.h"
#include "base/raster/cca_graph_state.h"
#include "ofd/cofd_color.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource.h"
#include "render/crf_pixel_edges.h"
#include "render/crf_render_context.h"

namespace {

CCA_Matrix ObjectMatrix(const COFD_PageObject* object, const CCA_Matrix& render) {
  CCA_Matrix m = object->m_CTM;
  m.Concat(1, 0, 0, 1, object->m_Boundary.left, object->m_Boundary.top);
  m.Concat(render);
  return m;
}

// A border's line: its width and dash, butt caps, miter joins.
CCA_GraphState BorderLineState(const COFD_Border& border) {
  CCA_GraphState state;
  state.m_LineWidth = border.m_LineWidth;
  state.m_DashOffset = border.m_DashOffset;
  state.m_DashArray.Copy(border.m_DashPattern);
  return state;
}

COFD_Document* DocumentOf(CRF_ProgressiveRender* render, COFD_PageObject* object) {
  COFD_Page* page = object->GetPage() ? object->GetPage() : render->GetPage();
  return page ? page->GetDocument() : nullptr;
}

bool Near(float a, float b) { return std::fabs(a - b) < 1e-3f; }

// Whether every drawn segment of the path is a straight line parallel to
// an axis of device space.
bool IsAxisParallelLines(const CCA_Path& path, const CCA_Matrix& m) {
  if (!Near(m.b, 0) || !Near(m.c, 0)) return false;
  float startX = 0, startY = 0, lastX = 0, lastY = 0;
  for (int i = 0; i < path.GetPointCount(); ++i) {
    const CCA_PathPoint& p = path.GetPoint(i);
    const int kind = p.Kind();
    if (kind != CA_PATH_MOVE && kind != CA_PATH_LINE) return false;
    if (kind == CA_PATH_MOVE) {
      startX = lastX = p.x;
      startY = lastY = p.y;
    } else if (!Near(p.x, lastX) && !Near(p.y, lastY)) {
      return false;
    }
    lastX = p.x;
    lastY = p.y;
    if (p.IsClosing() && !Near(startX, lastX) && !Near(startY, lastY)) return false;
  }
  return true;
}

bool IsUpright(const CCA_Matrix& m) { return Near(m.b, 0) && Near(m.c, 0) && m.a > 0 && m.d > 0; }

// An upright image (not turned, skewed or mirrored on the device) covers
// whole device pixels, from the pixel its top left corner lies in to the
// one its bottom right corner reaches, as other PDF and OFD viewers place
// images; without this its edges blur over a half-covered pixel. An image
// whose edges lie on pixel edges keeps its exact size, so one drawn at its
// own resolution stays one device pixel per image pixel.
void SnapUprightImage(int width, int height, CCA_Matrix* m) {
  if (!IsUpright(*m)) return;
  const float x0 = LeadingPixel(m->e), y0 = LeadingPixel(m->f);
  const float x1 = std::max(x0 + 1, TrailingPixel(m->e + m->a * width));
  const float y1 = std::max(y0 + 1, TrailingPixel(m->f + m->d * height));
  *m = CCA_Matrix((x1 - x0) / width, 0, 0, (y1 - y0) / height, x0, y0);
}

// The part (a rectangle of device pixels, from the image's top left) of a
// 1-bit bitmap sized to width x height device pixels the way viewers size
// stencil masks: source pixel s covers device pixels floor(s W / w) up to
// floor((s + 1) W / w), so every device pixel shows one whole source pixel
// and the edges stay sharp.
CCA_Dib* SizeOneBit(const CCA_Dib& bitmap, int width, int height, const CCA_Rect& part) {
  std::unique_ptr<CCA_Dib> out(new CCA_Dib());
  if (!out->Create(part.Width(), part.Height(), bitmap.GetFormat())) return nullptr;
  if (bitmap.GetPaletteTable()) out->SetPalette(bitmap.GetPaletteTable(), bitmap.GetPaletteSize());
  const int64_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
  std::vector<int> column(static_cast<size_t>(part.Width()));
  for (int x = 0; x < part.Width(); ++x) column[x] = static_cast<int>(((part.left + x + 1) * w - 1) / width);
  for (int y = 0; y < part.Height(); ++y) {
    const uint8_t* in = bitmap.GetScanline(static_cast<int>(((part.top + y + 1) * h - 1) / height));
    uint8_t* row = out->GetScanline(y);
    for (int x = 0; x < part.Width(); ++x) {
      const int s = column[x];
      if ((in[s >> 3] >> (7 - (s & 7))) & 1) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
  }
  return out.release();
}

// A 1-bit bitmap at the device size an upright, snapped image matrix gives
// it, only as far as it shows in the visible box, with the matrix left to
// move it there; null when nothing shows or that part cannot be made.
CCA_Dib* SizeUpright(const CCA_Dib& bitmap, const CCA_Rect& visible, CCA_Matrix* m) {
  const double width = std::round(double(m->a) * bitmap.GetWidth());
  const double height = std::round(double(m->d) * bitmap.GetHeight());
  const double left = std::max(double(visible.left), double(m->e)), top = std::max(double(visible.top), double(m->f));
  const double right = std::min(double(visible.right), m->e + width);
  const double bottom = std::min(double(visible.bottom), m->f + height);
  if (width > INT32_MAX || height > INT32_MAX || right <= left || bottom <= top) return nullptr;
  const CCA_Rect part(static_cast<int>(left - m->e), static_cast<int>(top - m->f), static_cast<int>(right - m->e),
                      static_cast<int>(bottom - m->f));
  if (!CA_DibSizeFits(part.Width(), part.Height(), bitmap.GetFormat())) return nullptr;
  CCA_Dib* sized = SizeOneBit(bitmap, static_cast<int>(width), static_cast<int>(height), part);
  if (sized) *m = CCA_Matrix(1, 0, 0, 1, static_cast<float>(left), static_cast<float>(top));
  return sized;
}

// Like other PDF and OFD viewers, strokes thinner than a device pixel are
// widened to one pixel, and thin lines along the axes are moved onto pixel
// centres, so that a hairline rule shows as one dark row or column rather
// than two grey ones. Returns true with the moved path in *adjusted when
// the path's points changed.
bool AdjustThinStroke(const CCA_Path& path, const CCA_Matrix& m, CCA_GraphState* state, CCA_Path* adjusted) {
  const float scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  if (scale <= 0 || state->m_LineWidth * scale >= 1.0f) return false;
  state->m_LineWidth = 1.0f / scale;
  if (!IsAxisParallelLines(path, m)) return false;
  // A coordinate across a line goes to the pixel centre; one along a line
  // only (a free end) to the nearest pixel edge.
  const int n = path.GetPointCount();
  std::vector<bool> onVertical(static_cast<size_t>(n), false), onHorizontal(static_cast<size_t>(n), false);
  int start = 0;
  for (int i = 0; i < n; ++i) {
    const CCA_PathPoint& p = path.GetPoint(i);
    if (p.Kind() == CA_PATH_MOVE) start = i;
    const int prev = p.Kind() == CA_PATH_MOVE ? -1 : i - 1;
    auto mark = [&](int a, int b) {
      const CCA_PathPoint& pa = path.GetPoint(a);
      const CCA_PathPoint& pb = path.GetPoint(b);
      if (Near(pa.x, pb.x) && Near(pa.y, pb.y)) return;
      if (Near(pa.x, pb.x)) onVertical[a] = onVertical[b] = true;
      if (Near(pa.y, pb.y)) onHorizontal[a] = onHorizontal[b] = true;
    };
    if (prev >= 0) mark(prev, i);
    if (p.IsClosing() && start != i) mark(i, start);
  }
  adjusted->Copy(&path);
  for (int i = 0; i < n; ++i) {
    const CCA_PathPoint& p = path.GetPoint(i);
    const float dx = p.x * m.a + m.e, dy = p.y * m.d + m.f;
    const float sx = onVertical[i] ? std::floor(dx) + 0.5f : std::round(dx);
    const float sy = onHorizontal[i] ? std::floor(dy) + 0.5f : std::round(dy);
    adjusted->SetPoint(i, (sx - m.e) / m.a, (sy - m.f) / m.d, p.flags);
  }
  return true;
}

// Whether an indexed bitmap's palette holds a see-through entry: a
// stencil mask's background, a PNG's transparent colours. The device
// composites indexed bitmaps opaque, so such a bitmap is drawn from its
// ARGB form.
bool HasPaletteAlpha(const CCA_Dib& bitmap) {
  const int format = bitmap.GetFormat();
  if ((format != CA_DIB_INDEX1 && format != CA_DIB_INDEX8) || !bitmap.GetPaletteTable()) return false;
  for (int i = 0; i < bitmap.GetPaletteSize(); ++i)
    if ((bitmap.GetPaletteEntry(i) >> 24) != 0xFF) return true;
  return false;
}

}  // namespace

// The seal's picture through the render's seal plug-in: a picture held
// as OFD rendered at its mapped size, any other type decoded; null
// without a plug-in or a picture.
CCA_Dib* SealPicture(CRF_ProgressiveRender* render, COFD_MultiMedia* media, const CCA_Matrix& matrix) {
  uint8_t* data = nullptr;
  int size = 0, typeLength = 0;
  char* type = nullptr;
  LONG width = 0, height = 0;
  const int index = render->GetSealIndex() < 0 ? 0 : render->GetSealIndex();
  if (!media->GetSealPicture(render->GetSealPlugin(), index, &data, &size, &type, &typeLength, &width, &height) ||
      !data || size <= 0)
    return nullptr;
  const std::string kind = type ? std::string(type, typeLength > 0 ? static_cast<size_t>(typeLength) : 0) : "";
  if (kind == "ofd") {
    const float w = width * matrix.a, h = height * matrix.d;
    const int pw = static_cast<int>(w < 0 ? w - 0.5f : w + 0.5f), ph = static_cast<int>(h < 0 ? h - 0.5f : h + 0.5f);
    if (pw <= 0 || ph <= 0 || pw > 16384 || ph > 16384) return nullptr;
    return COFD_MultiMedia::RenderOfdPicture(data, size, pw, ph);
  }
  std::unique_ptr<ICA_StreamReader> reader(CA_CreateMemoryStreamReader(data, size, false));
  if (!reader) return nullptr;
  const int imageType = CA_DetectImageType(reader.get());
  reader->SetPosition(0);
  return CA_DecodeImage(reader.get(), imageType);
}

void TransformWithBlend(CCA_Device* device, const CCA_Dib* bitmap, const CCA_Matrix& matrix, int blend) {
  if (blend == 0) {
    device->TransformDIBits(bitmap, &matrix, 0);
    return;
  }
  // The device blends placed bitmaps only: the image is placed on a clear
  // layer over the clip box first.
  CCA_Rect box;
  CCA_Dib layer;
  CCA_Device onLayer;
  if (!CreateClipLayer(device, 0, &box, &layer, &onLayer)) return;
  CCA_Matrix m = matrix;
  m.Concat(1, 0, 0, 1, static_cast<float>(-box.left), static_cast<float>(-box.top));
  onLayer.TransformDIBits(bitmap, &m, 0);
  device->SetDIBits(&layer, box.left, box.top, blend);
}

bool CreateClipLayer(CCA_Device* device, uint32_t clear, CCA_Rect* box, CCA_Dib* layer, CCA_Device* onLayer) {
  device->GetClipBox(box);
  if (box->IsEmpty() || !layer->Create(box->Width(), box->Height(), 7)) return false;
  layer->Clear(clear);
  return onLayer->Attach(layer) != 0;
}

uint32_t ApplyObjectAlpha(uint32_t argb, int alpha) {
  const uint32_t a = argb >> 24;
  const uint32_t product = (a * static_cast<uint32_t>(alpha & 0xFF) + 127) / 255;
  return (product << 24) | (argb & 0x00FFFFFF);
}

void DrawPathObject(CRF_ProgressiveRender* render, COFD_PageObject* object, const CCA_Matrix& matrix) {
  auto* path = static_cast<COFD_PathObject*>(object);
  if ((!path->m_Fill && !path->m_Stroke) || path->m_path.IsEmpty()) return;
  CCA_Device* device = render->GetDevice();
  COFD_Color* fill = path->m_Fill ? path->GetFillColor() : nullptr;
  COFD_Color* stroke = path->m_Stroke ? path->GetStrokeColor() : nullptr;
  bool fillPending = path->m_Fill;
  if (fill && fill->GetPattern()) {
    DrawTilingPattern(render, object, matrix, false);
    fillPending = false;
  } else if (fill && fill->GetShading()) {
    DrawShading(render, object, matrix, false);
    fillPending = false;
  }
  const uint32_t fillArgb = fillPending && fill ? ApplyObjectAlpha(fill->GetARGB(), path->m_Alpha) : 0;
  const CCA_Matrix m = ObjectMatrix(path, matrix);
  const CCA_GraphState state = ObjectGraphState(path, path->m_LineWidth);
  const int evenOdd = path->m_Rule == 1 ? 1 : 0;
  if (stroke && (stroke->GetPattern() || stroke->GetShading())) {
    if (fillArgb >> 24) device->DrawPath(&path->m_path, &m, &state, fillArgb, 0, evenOdd, path->GetBlendMode(), 0);
    if (stroke->GetPattern())
      DrawTilingPattern(render, object, matrix, true);
    else
      DrawShading(render, object, matrix, true);
    return;
  }
  const uint32_t strokeArgb = stroke ? ApplyObjectAlpha(stroke->GetARGB(), path->m_Alpha) : 0;
  CCA_GraphState strokeState = state;
  CCA_Path adjusted;
  if ((strokeArgb >> 24) && AdjustThinStroke(path->m_path, m, &strokeState, &adjusted)) {
    // The fill keeps the exact outline; only the stroke moves.
    if (fillArgb >> 24) device->DrawPath(&path->m_path, &m, &state, fillArgb, 0, evenOdd, path->GetBlendMode(), 0);
    device->DrawPath(&adjusted, &m, &strokeState, 0, strokeArgb, evenOdd, path->GetBlendMode(), 0);
    return;
  }
  device->DrawPath(&path->m_path, &m, &strokeState, fillArgb, strokeArgb, evenOdd, path->GetBlendMode(), 0);
}

void BuildBorderPath(const COFD_Border& border, const CCA_RectF& rect, CCA_Path& path) {
  const float l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  float rx = border.m_HorizonalCornerRadius, ry = border.m_VerticalCornerRadius;
  path.Clear();
  if (rx > 0 && ry > 0) {
    rx = std::min(rx, std::fabs(r - l) / 2);
    ry = std::min(ry, std::fabs(b - t) / 2);
    path.MoveTo(l + rx, t);
    path.LineTo(r - rx, t);
    path.ArcTo(rx, ry, 0, 0, 1, r, t + ry);
    path.LineTo(r, b - ry);
    path.ArcTo(rx, ry, 0, 0, 1, r - rx, b);
    path.LineTo(l + rx, b);
    path.ArcTo(rx, ry, 0, 0, 1, l, b - ry);
    path.LineTo(l, t + ry);
    path.ArcTo(rx, ry, 0, 0, 1, l + rx, t);
    path.ClosePath();
  } else {
    path.AppendRect(rect);
  }
}

void DrawObjectBorder(CRF_ProgressiveRender* render, COFD_PageObject* object, const CCA_Matrix& matrix) {
  auto* image = static_cast<COFD_ImageObject*>(object);
  COFD_Border* border = image->GetBorder();
  if (!border || !border->m_BorderColor) return;
  if (border->m_BorderColor->GetPattern() || border->m_BorderColor->GetShading()) {
    // The border path in the block's space, stroked with the paint.
    COFD_PathObject line;
    BuildBorderPath(*border, object->m_Boundary, line.m_path);
    line.m_Stroke = true;
    line.m_Fill = false;
    line.SetStrokeColor(border->m_BorderColor->Clone());
    line.m_Boundary = object->m_Boundary;
    line.m_LineWidth = border->m_LineWidth;
    line.m_DashOffset = border->m_DashOffset;
    line.m_DashPattern.Copy(border->m_DashPattern);
    line.m_Alpha = object->m_Alpha;
    line.m_CTM = CCA_Matrix(1, 0, 0, 1, -object->m_Boundary.left, -object->m_Boundary.top);
    if (border->m_BorderColor->GetPattern())
      DrawTilingPattern(render, &line, matrix, true);
    else
      DrawShading(render, &line, matrix, true);
    return;
  }
  const uint32_t argb = ApplyObjectAlpha(border->m_BorderColor->GetARGB(), object->m_Alpha);
  if ((argb >> 24) == 0) return;
  CCA_Path path, adjusted;
  BuildBorderPath(*border, object->m_Boundary, path);
  CCA_GraphState state = BorderLineState(*border);
  const bool moved = AdjustThinStroke(path, matrix, &state, &adjusted);
  render->GetDevice()->DrawPath(moved ? &adjusted : &path, &matrix, &state, 0, argb, 0, 0, 0);
}

void DrawImageObject(CRF_ProgressiveRender* render, COFD_PageObject* object, const CCA_Matrix& matrix) {
  auto* image = static_cast<COFD_ImageObject*>(object);
  CCA_Device* device = render->GetDevice();
  CCA_Path borderPath;
  if (image->GetBorder()) {
    BuildBorderPath(*image->GetBorder(), image->m_Boundary, borderPath);
    device->ClipPath(&borderPath, &matrix, 0);
  }
  COFD_MultiMedia* media = image->GetResource() ? image->GetResource() : image->m_Substitution;
  if (!media) return;
  // Seal pictures come from the seal plug-in; without one (or without a
  // picture) neither the image nor its border is drawn.
  const bool seal = media->GetFormat() == "esl";
  COFD_Document* document = DocumentOf(render, object);
  std::unique_ptr<CCA_Dib> owned;
  const CCA_Dib* cached = nullptr;
  if (seal) {
    owned.reset(SealPicture(render, media, matrix));
    cached = owned.get();
  } else {
    cached = media->GetBitmap(document);
  }
  if (!cached || cached->GetWidth() <= 0 || cached->GetHeight() <= 0) return;
  // Drawn whole: sampled at pixel centres, even a strip of a few rows
  // finer than the device shows each of its rows where it lies.
  const CCA_Dib* bitmap = cached;
  CCA_Matrix m(1.0f / bitmap->GetWidth(), 0, 0, 1.0f / bitmap->GetHeight(), 0, 0);
  m.Concat(ObjectMatrix(image, matrix));
  SnapUprightImage(bitmap->GetWidth(), bitmap->GetHeight(), &m);
  const bool paletteAlpha = HasPaletteAlpha(*bitmap);
  if (paletteAlpha && !image->m_ImageMask && bitmap->GetFormat() == CA_DIB_INDEX1 && IsUpright(m)) {
    // Sized while still 1-bit, so that its pixels keep sharp edges rather
    // than blur once in the ARGB form.
    CCA_Rect visible;
    device->GetClipBox(&visible);
    std::unique_ptr<CCA_Dib> sized(SizeUpright(*bitmap, visible, &m));
    if (sized) {
      owned = std::move(sized);
      bitmap = owned.get();
    }
  }
  if (image->m_Alpha != 255 || image->m_ImageMask || paletteAlpha) {
    std::unique_ptr<CCA_Dib> faded(bitmap->CloneConvert(7));
    if (!faded) return;
    if (image->m_Alpha != 255) faded->MultiplyAlpha(image->m_Alpha);
    if (image->m_ImageMask) {
      CCA_Dib* mask = image->m_ImageMask->GetBitmap(document);
      if (mask) {
        std::unique_ptr<CCA_Dib> grey;
        if (mask->GetBPP() > 8) grey.reset(mask->CloneConvert(3));
        faded->MultiplyAlphaByMask(grey ? grey.get() : mask);
      }
    }
    owned = std::move(faded);
    bitmap = owned.get();
  }
  TransformWithBlend(device, bitmap, m, seal || render->GetSealIndex() >= 0 ? 30 : 0);
  DrawObjectBorder(render, object, matrix);
}

void DrawVideoObject(CRF_ProgressiveRender* render, COFD_PageObject* object, const CCA_Matrix& matrix) {
  auto* video = static_cast<COFD_VideoObject*>(object);
  CCA_Device* device = render->GetDevice();
  CCA_Path borderPath;
  if (video->m_hasVideoBorder) {
    BuildBorderPath(video->m_videoBorder, video->m_Boundary, borderPath);
    device->ClipPath(&borderPath, &matrix, 0);
  }
  COFD_MultiMedia* media = video->GetResource();
  const CCA_Dib* bitmap = media ? media->GetBitmap(DocumentOf(render, object)) : nullptr;
  if (bitmap && bitmap->GetWidth() > 0 && bitmap->GetHeight() > 0) {
    CCA_Matrix m(1.0f / bitmap->GetWidth(), 0, 0, 1.0f / bitmap->GetHeight(), 0, 0);
    if (video->m_CTM.IsIdentity())
      m.Concat(video->m_Boundary.Width(), 0, 0, video->m_Boundary.Height(), 0, 0);
    else
      m.Concat(video->m_CTM);
    m.Concat(1, 0, 0, 1, video->m_Boundary.left, video->m_Boundary.top);
    m.Concat(matrix);
    device->TransformDIBits(bitmap, &m, 0);
  }
  if (video->m_hasVideoBorder) {
    const COFD_Border& border = video->m_videoBorder;
    const uint32_t colour = border.m_BorderColor && !border.m_BorderColor->GetPattern() &&
                                    !border.m_BorderColor->GetShading()
                                ? border.m_BorderColor->GetARGB()
                                : 0xFF000000;
    const uint32_t argb = ApplyObjectAlpha(colour, video->m_Alpha);
    if ((argb >> 24) == 0) return;
    const CCA_GraphState state = BorderLineState(border);
    device->DrawPath(&borderPath, &matrix, &state, 0, argb, 0, 0, 0);
  }
}
