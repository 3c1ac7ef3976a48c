// The page walk: every PDF object of a page, in paint order, becomes an OFD
// object of the page's first layer; and the conversion of path objects.
#include "pdf/pdf_page_content.h"

#include <cmath>
#include <memory>
#include <vector>

#include "ofd/cofd_color.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_page_object.h"
#include "pdf/pdf_graph_state.h"
#include "pdf/pdf_reader.h"
#include "pdf/pdf_shadings.h"
#include "pdf/pdf_tile_merger.h"

namespace pdf_content {

Placement PlaceObject(const pdf_engine::Rect& objectBox, const pdf_engine::Matrix& objectMatrix,
                      const pdf_engine::Matrix* outer, double pageHeight) {
  Placement out;
  const pdf_engine::Matrix o = OrIdentity(outer);
  out.box = pdf_engine::TransformRect(o, objectBox);
  out.boundary = CCA_RectF(static_cast<float>(out.box.left), static_cast<float>(pageHeight - out.box.top),
                           static_cast<float>(out.box.right), static_cast<float>(pageHeight - out.box.bottom));
  const pdf_engine::Matrix m = pdf_engine::Concat(objectMatrix, o);
  const pdf_engine::Matrix turned = {m.a, -m.b, -m.c, m.d, m.e, m.f};
  // Page space (y up) to the boundary's top-left corner, y down.
  const pdf_engine::Matrix toBoundary = {1, 0, 0, -1, -out.box.left, out.box.top};
  out.geometry = pdf_engine::Concat(m, toBoundary);
  pdf_engine::Matrix inverse;
  if (pdf_engine::Invert(turned, &inverse)) {
    out.ctm = ToCca(turned);
    out.geometry = pdf_engine::Concat(out.geometry, inverse);
  }
  return out;
}

bool IsDegenerateBox(const pdf_engine::Rect& box) {
  return std::fabs(std::fabs(box.Width()) - 0.00001) <= 0.0001 || std::fabs(std::fabs(box.Height()) - 0.00001) <= 0.0001;
}

}  // namespace pdf_content

using namespace pdf_content;

namespace {
PdfConversionLog g_conversionLog = nullptr;
}  // namespace

void PdfSetConversionLog(PdfConversionLog log) { g_conversionLog = log; }

void COFD_PdfReader::NoteLeftOut(const pdf_engine::PageObject& object) {
  if (!object.blend_mode.empty()) m_leftOut.insert("blend mode " + object.blend_mode);
  if (object.soft_mask) m_leftOut.insert("soft mask");
}

void COFD_PdfReader::LogLeftOut(int index) {
  if (g_conversionLog)
    for (const std::string& construct : m_leftOut)
      g_conversionLog("page " + std::to_string(index + 1) + ": " + construct + " not converted");
  m_leftOut.clear();
}

namespace {
// Images this many pixels wide or high, or fewer, are offered as tiles.
constexpr int kTileLimit = 100;

// A merged tile carries neither visibility nor alpha: an image in hidden
// optional content or painted see-through is converted alone, so it keeps
// both.
bool MayBeTile(const pdf_engine::PageObject& object, const pdf_engine::Image& image) {
  if (!object.visible || (object.fill_alpha && *object.fill_alpha < 1)) return false;
  // Tiles carry a plain colour: a stencil painted with a pattern keeps its own object.
  if (pdf_engine::ImageIsStencil(image) && pdf_content::PaintsWithPattern(object)) return false;
  return (image.width() <= kTileLimit || image.height() <= kTileLimit) && !COFD_PdfReader::IsRotated(object.matrix);
}
}  // namespace

int COFD_PdfReader::ConvertPageContent(COFD_Document* document, int index, COFD_Page* page) {
  if (!m_pdfDoc) return 0;
  // The page's objects go into its first layer, made when it has none.
  if (page->GetLayerCount() == 0) page->AddLayer(COFD_Layer::Create(page));
  COFD_Layer* layer = page->GetLayer(0);
  // Loading a page's content again must not paint its objects twice.
  if (page->IsLoaded() || (layer && layer->GetObjectCount() > 0)) return 1;
  std::unique_ptr<pdf_engine::Page> pdfPage = pdf_engine::OpenPage(*m_pdfDoc, index);
  if (!pdfPage || !layer) return 0;
  m_nestedObjects = 0;
  m_leftOut.clear();
  const pdf_engine::Matrix& outer = pdfPage->page_matrix;
  const double height = pdfPage->size.height;
  for (const pdf_engine::ObjectRef& object : pdfPage->objects) {
    if (!object) continue;
    NoteLeftOut(*object);
    COFD_PageObject* converted = nullptr;
    switch (object->kind) {
      case pdf_engine::kKindPath:
        FlushTiles(*pdfPage, document, outer, layer);
        converted = ConvertPath(*object, document, height, &outer, nullptr);
        break;
      case pdf_engine::kKindImage: {
        if (!object->image || !object->image->image) break;
        const pdf_engine::Image& image = *object->image->image;
        // Small axis-aligned images wait for their neighbours: a mosaic
        // becomes a few large images.
        if (MayBeTile(*object, image)) {
          const COFD_PdfTileOffer offer = GetTileMerger()->OfferImage(
              *object, nullptr, [&] { FlushTiles(*pdfPage, document, outer, layer); });
          if (offer != kTileRefused) break;
        }
        // Tiles still waiting were painted before this image.
        FlushTiles(*pdfPage, document, outer, layer);
        converted = ConvertImage(*object, document, height, &outer, nullptr, nullptr);
        break;
      }
      case pdf_engine::kKindShading:
        FlushTiles(*pdfPage, document, outer, layer);
        converted = ConvertShadingObject(*object, document, height, &outer);
        break;
      case pdf_engine::kKindForm:
        FlushTiles(*pdfPage, document, outer, layer);
        // A form's objects land on the page itself.
        for (COFD_PageObject* placed : ConvertForm(*object, document, height, &outer, nullptr, true)) {
          TransformObject(placed, g_pdfPointToMm);
          layer->AddObject(placed);
        }
        break;
      case pdf_engine::kKindText:
        FlushTiles(*pdfPage, document, outer, layer);
        converted = ConvertTextObject(*object, document, height, &outer);
        break;
      default:
        FlushTiles(*pdfPage, document, outer, layer);
        break;
    }
    if (!converted) continue;
    TransformObject(converted, g_pdfPointToMm);
    layer->AddObject(converted);
  }
  FlushTiles(*pdfPage, document, outer, layer);
  MergeTextRuns(page);
  ConvertAnnots(*pdfPage, page);
  LogLeftOut(index);
  page->SetContentModified();
  document->Save();
  page->Save();
  return 1;
}

COFD_PageObject* COFD_PdfReader::ConvertObject(const pdf_engine::PageObject& object, COFD_Document* document,
                                               double pageHeight, const pdf_engine::Matrix* outer,
                                               const uint32_t* overrideArgb, const pdf_engine::FormInfo* owner) {
  if (IsDegenerateBox(object.box)) return nullptr;
  NoteLeftOut(object);
  switch (object.kind) {
    case pdf_engine::kKindPath: return ConvertPath(object, document, pageHeight, outer, overrideArgb);
    case pdf_engine::kKindImage: return ConvertImage(object, document, pageHeight, outer, overrideArgb, owner);
    case pdf_engine::kKindShading: return ConvertShadingObject(object, document, pageHeight, outer);
    case pdf_engine::kKindForm: {
      // Nested content keeps a form as one object.
      std::vector<COFD_PageObject*> made = ConvertForm(object, document, pageHeight, outer, overrideArgb, false);
      for (size_t i = 1; i < made.size(); ++i) COFD_PageObject::Release(made[i]);
      return made.empty() ? nullptr : made[0];
    }
    case pdf_engine::kKindText: return ConvertTextObject(object, document, pageHeight, outer);
    default: return nullptr;
  }
}

COFD_PathObject* COFD_PdfReader::ConvertPath(const pdf_engine::PageObject& object, COFD_Document* document,
                                             double pageHeight, const pdf_engine::Matrix* outer,
                                             const uint32_t* overrideArgb) {
  if (!object.path || object.path->path.empty()) return nullptr;
  const Placement place = PlaceObject(object.box, object.matrix, outer, pageHeight);
  CCA_Path path = ToCcaPath(object.path->path, place.geometry);
  if (path.IsEmpty()) return nullptr;
  COFD_PathObject* target = COFD_PathObject::Create(document);
  target->m_path = path;
  target->m_Boundary = place.boundary;
  target->m_CTM = place.ctm;

  // Colours are made opaque here; the state's alpha is applied once below.
  auto colorOf = [&](bool stroke) -> COFD_Color* {
    if (overrideArgb) return COFD_Color::CreateFromARGB(*overrideArgb);
    return MakePaintColour(object, document, pageHeight, stroke, outer);
  };
  target->m_Stroke = object.path->stroke;
  if (object.path->stroke) {
    ApplyGraphState(object, target);
    target->SetStrokeColor(colorOf(true));
  }
  if (object.path->fill_type != pdf_engine::kFillNone) {
    ApplyGraphState(object, target);
    target->m_Fill = true;
    target->m_Rule = object.path->fill_type == pdf_engine::kFillEvenOdd ? 1 : 0;
    target->SetFillColor(colorOf(false));
  }
  target->m_Visible = !object.marked || object.visible;
  ApplyClip(document, object, target, pageHeight, outer);
  ApplyAlpha(target, AlphaByte(object.stroke_alpha), AlphaByte(object.fill_alpha));
  return target;
}
