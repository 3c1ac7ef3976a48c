// A converted page's annotations: each PDF annotation becomes an OFD
// annotation with its appearance (the appearance form, else its border,
// else for links an invisible rectangle carrying the link's actions), and
// file attachments put their file into the document's attachments.
#include "pdf/pdf_annots.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "base/ca_charset.h"
#include "base/ca_date_time.h"
#include "base/cca_memory_stream_reader.h"
#include "ofd/cofd_action.h"
#include "ofd/cofd_annot.h"
#include "ofd/cofd_annotations.h"
#include "ofd/cofd_attachments.h"
#include "ofd/cofd_color.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_signatures.h"
#include "pdf/engine/pdf_annot.h"
#include "pdf/engine/pdf_signature_field.h"
#include "pdf/pdf_actions.h"
#include "pdf/pdf_reader.h"
#include "pdf/pdf_signature_convert.h"

namespace {

// PDF user space has 72 units to the inch and an inch is 25.4 mm, so a border width of 2 points
// comes out as about 0.706 mm.
constexpr double kPointToMm = 25.4 / 72;

struct KindRow {
  const char* pdf;
  int type;
  const char* subtype;  // null: the PDF name, "": the default
};

// PdfAnnotKindOf takes the first row whose name matches exactly. Popup has type 0, which makes
// CreateAnnot return null, so no OFD annotation comes of it. Screen shares the link type, so its
// actions are converted as a link's are.
const KindRow kKinds[] = {
    {"Text", OFD_ANNOT_STAMP, "Text"},
    {"Link", OFD_ANNOT_LINK, ""},
    {"FreeText", OFD_ANNOT_STAMP, nullptr},
    {"Caret", OFD_ANNOT_STAMP, nullptr},
    {"Sound", OFD_ANNOT_STAMP, nullptr},
    {"Movie", OFD_ANNOT_STAMP, nullptr},
    {"3D", OFD_ANNOT_STAMP, nullptr},
    {"Stamp", OFD_ANNOT_STAMP, ""},
    {"Line", OFD_ANNOT_PATH, nullptr},
    {"Square", OFD_ANNOT_PATH, nullptr},
    {"Circle", OFD_ANNOT_PATH, nullptr},
    {"Polygon", OFD_ANNOT_PATH, nullptr},
    {"PolyLine", OFD_ANNOT_PATH, nullptr},
    {"Ink", OFD_ANNOT_PATH, nullptr},
    {"Highlight", OFD_ANNOT_HIGHLIGHT, nullptr},
    {"Underline", OFD_ANNOT_HIGHLIGHT, nullptr},
    {"Squiggly", OFD_ANNOT_HIGHLIGHT, nullptr},
    {"StrikeOut", OFD_ANNOT_HIGHLIGHT, nullptr},
    {"FileAttachment", OFD_ANNOT_WATERMARK, nullptr},
    {"PrinterMark", OFD_ANNOT_WATERMARK, nullptr},
    {"TrapNet", OFD_ANNOT_WATERMARK, nullptr},
    {"Watermark", OFD_ANNOT_WATERMARK, ""},
    {"Widget", OFD_ANNOT_STAMP, "Stamp"},
    {"Screen", OFD_ANNOT_LINK, "link"},
    {"Popup", 0, ""},
};

std::string Utf8(const std::wstring& text) {
  const CCA_WString wide = CA_WCharToWide(text.c_str(), static_cast<int>(text.size()));
  return CA_WideToUTF8(wide.GetCStr()).GetCStr();
}

CCA_WString Wide(const std::wstring& text) { return CA_WCharToWide(text.c_str(), static_cast<int>(text.size())); }

// PDF's y axis points up, so a rectangle's top is normally the larger y. The smaller y goes in
// second and the larger fourth: bottom 700 and top 720 give 700 and 720 in that order. Left and
// right are passed as they come.
CCA_RectF ToRectF(const pdf_engine::Rect& r) {
  return CCA_RectF(static_cast<float>(r.left), static_cast<float>(std::min(r.top, r.bottom)),
                   static_cast<float>(r.right), static_cast<float>(std::max(r.top, r.bottom)));
}

CCA_Matrix ToCca(const pdf_engine::Matrix& m) {
  return CCA_Matrix(static_cast<float>(m.a), static_cast<float>(m.b), static_cast<float>(m.c),
                    static_cast<float>(m.d), static_cast<float>(m.e), static_cast<float>(m.f));
}

// Width, style and dashes of the border an annotation without appearance
// draws; width 0 draws none.
struct Border {
  // In PDF points; MakeAnnotAppearance scales it to millimetres when it draws.
  double width = 0;
  // The PDF border style letter. Only 'D' is treated specially, by drawing with the dash pattern;
  // other letters give a plain stroke.
  char style = 'S';
  std::vector<double> dash;
};

// A border style dictionary (has_bs) takes precedence over the older border array. With neither,
// the width stays 0 and no border is drawn.
Border BorderOf(const pdf_engine::Annotation& annot) {
  Border border;
  if (!annot.has_bs && !annot.has_border) return border;
  const std::vector<double>& b = annot.border;
  bool anyDash = false;
  // The cast drops the fraction, so an entry of 0.5 counts as zero here.
  for (double v : annot.border_dash) anyDash = anyDash || static_cast<long>(v) != 0;
  if (annot.has_bs) {
    // A negative bs_width stands for a width that was not given: the third number of the border
    // array is used then, or 1 without one. So bs_width -1 with a border of {0, 0, 2} gives 2.
    border.width = annot.bs_width >= 0 ? annot.bs_width : (b.size() > 2 ? b[2] : 1);
    if (annot.bs_style) border.style = annot.bs_style;
    border.dash = annot.bs_dash;
  } else {
    border.width = b.size() > 2 ? b[2] : 0;
    if (annot.border_has_dash) {
      // A dash array with only zeros draws no border at all.
      if (!anyDash) return Border();
      border.style = 'D';
      border.dash = annot.border_dash;
    }
  }
  if (border.style == 'D') {
    // A dashed style needs a pattern that draws something, so an empty one becomes 3 on, 3 off.
    if (border.dash.empty()) border.dash = {3, 3};
    // Dashes and gaps come in pairs, so an odd count is made even by repeating the last entry: {4}
    // becomes {4, 4}.
    if (border.dash.size() % 2) border.dash.push_back(border.dash.back());
  }
  // Written as a negated comparison so that a NaN width ends up as 0 together with the negative
  // ones.
  if (!(border.width > 0)) border.width = 0;
  return border;
}

// Each component is clamped to 0..1 and its product with 255 is truncated, not rounded: {1, 0.5,
// 0} gives 0xFFFF7F00. Fewer than three components give opaque black.
uint32_t BorderArgb(const std::vector<double>& c) {
  if (c.size() < 3) return 0xFF000000u;
  auto channel = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255); };
  return 0xFF000000u | channel(c[0]) << 16 | channel(c[1]) << 8 | channel(c[2]);
}

}  // namespace

PdfAnnotKind PdfAnnotKindOf(const std::string& subtype) {
  for (const KindRow& row : kKinds) {
    if (subtype != row.pdf) continue;
    return {row.type, row.subtype ? row.subtype : subtype};
  }
  return {OFD_ANNOT_WATERMARK, ""};  // Redact and names we do not know
}

void PdfApplyAnnotFlags(int flags, COFD_Annot* annot) {
  // All five flags are set here first, so the result depends on the PDF flags alone and not on
  // what the annotation held before.
  annot->m_Visible = true;
  annot->m_Print = false;
  annot->m_ReadOnly = false;
  annot->m_NoZoom = false;
  annot->m_NoRotate = false;
  // Bits 1 (Invisible) and 0x20 (NoView) both hide the annotation on screen; neither touches
  // Print.
  if (flags & 1 || flags & 0x20) annot->m_Visible = false;
  if (flags & 4) annot->m_Print = true;
  if (flags & 8) annot->m_NoZoom = true;
  if (flags & 0x10) annot->m_NoRotate = true;
  if (flags & 0x40) annot->m_ReadOnly = true;
  // Hidden has to be tested last because it overrides the bits above. Flags 6 (Hidden and Print)
  // first set m_Print to true, then this block clears it, hides the annotation and makes it
  // read-only.
  if (flags & 2) {
    annot->m_Visible = false;
    annot->m_Print = false;
    annot->m_ReadOnly = true;
  }
}

// A signature widget carrying signing information becomes a document
// signature; when that fails it is neither a signature nor an annotation.
void COFD_PdfReader::ConvertSignatureWidgetHook(int pageIndex, const pdf_engine::Annotation& widget) {
  pdf_engine::SignatureField field;
  // The widget is looked up by its page and its index on that page, so widget.index must be the
  // one PageAnnotations gave it.
  if (!pdf_engine::ReadSignatureField(*m_pdfDoc, pageIndex, widget.index, &field) ||
      !pdf_signature::IsSealSignatureWidget(field))
    return;
  COFD_Signature* signature = pdf_signature::ConvertSignatureWidget(m_document, field, m_sourcePath);
  if (!signature) return;
  COFD_Signatures* signatures = m_document->GetOrCreateSignatures();
  // The signature is still owned here until the list takes it, so it is deleted when there is no
  // list.
  if (signatures) signatures->AddSignature(signature);
  else delete signature;
}

// The annotation returned is in no page list yet; the caller must add it to one or delete it.
COFD_Annot* COFD_PdfReader::CreateAnnot(const pdf_engine::Annotation& source) {
  const PdfAnnotKind kind = PdfAnnotKindOf(source.subtype);
  if (!kind.type || !m_document) return nullptr;
  COFD_Annot* annot = COFD_Annot::Create(m_document, kind.type);
  if (!annot) return nullptr;
  annot->SetSubtype(kind.subtype.c_str());
  // ConvertAnnots sends signature widgets with signing information to ConvertSignatureWidgetHook
  // before it calls this, so from there only the ones without it arrive here.
  if (source.subtype == "Widget" && source.field_type == "Sig")
    annot->SetParameter("userinfo.userid", "user_id_pemdar_pdf2ofd");
  return annot;
}

// Returns null instead of an empty array, so the caller can take a non-null result as at least one
// action. The caller owns the array and must hand it to an object or release it.
COFD_ActionArray* COFD_PdfReader::ConvertAnnotActions(const pdf_engine::Annotation& source) {
  auto actions = std::make_unique<COFD_ActionArray>();
  // The destination counts only when the annotation lists no actions; if it lists some and none
  // converts, the destination is not tried.
  if (!source.actions.empty()) {
    // The engine gives the /Next chain breadth first, each action once.
    for (const pdf_engine::Action& action : source.actions)
      if (COFD_Action* made = ConvertAction(action)) actions->Add(made);
  } else if (source.has_dest) {
    if (COFD_Action* made = ConvertGoto(source.dest)) actions->Add(made);
  }
  if (actions->GetSize() == 0) return nullptr;
  return actions.release();
}

COFD_Attachment* COFD_PdfReader::ConvertAttachment(const pdf_engine::Annotation& source) {
  // Only a named file whose bytes are embedded in the PDF is stored; a mere reference to an
  // outside file gives null.
  if (!source.has_file || source.file.name.empty() || !source.file.has_embedded || !m_document) return nullptr;
  COFD_Attachments* attachments = m_document->GetOrCreateAttachments();
  // The existing list is loaded before an entry is added, and a failed load adds nothing.
  if (!attachments || !attachments->Load()) return nullptr;
  COFD_Attachment* attachment = attachments->AddAttachment();
  if (!attachment) return nullptr;
  const pdf_engine::FileSpec& file = source.file;
  // The Name attribute keeps the PDF's name whole, while the stored file gets the cleaned base and
  // extension made below.
  attachment->GetElement()->SetAttributeW("Name", Wide(file.name).GetCStr());
  std::string base, extension;
  PdfAttachmentFileName(Utf8(file.name), &base, &extension);
  CCA_MemoryStreamReader reader(reinterpret_cast<const uint8_t*>(file.data.data()),
                                static_cast<int>(file.data.size()), false);
  attachment->SetFile(m_document, base.c_str(), extension.c_str(), &reader);
  if (!file.subtype.empty()) attachment->GetElement()->SetAttribute("Format", file.subtype.c_str());
  if (!file.creation_date.empty()) {
    const CCA_WString date = ConvertPdfDate(file.creation_date);
    // A date that ConvertPdfDate turns into nothing leaves the attribute out instead of writing it
    // empty.
    if (date.GetLength() > 0) attachment->GetElement()->SetAttributeW("CreationDate", date.GetCStr());
  }
  if (file.has_size) attachment->GetElement()->SetAttribute("Size", std::to_string(static_cast<long long>(file.size)).c_str());
  return attachment;
}

// Builds the appearance with its origin at the annotation's own corner, not the page's;
// ConvertAnnots sets the place on the page through the annotation's boundary. Null means there is
// nothing to draw.
COFD_PageObject* COFD_PdfReader::MakeAnnotAppearance(const pdf_engine::Annotation& source) {
  const double rectW = source.rect.Width(), rectH = std::abs(source.rect.Height());
  const CCA_Matrix s = g_pdfPointToMm;
  if (source.appearance) {
    const pdf_engine::FormInfo& form = *source.appearance;
    // The size is taken after the form matrix, since a rotating matrix can swap width and height.
    const pdf_engine::Rect box = pdf_engine::TransformRect(form.form_matrix, form.bbox);
    const double w = box.Width(), h0 = std::abs(box.Height());
    // An empty box would divide by zero in the scale below. No border is drawn in its place.
    if (w <= 0 || h0 <= 0) return nullptr;
    std::vector<COFD_PageObject*> made =
        ConvertFormContent(form.objects, &form, m_document, h0, pdf_engine::Matrix{1, 0, 0, 1, -box.left, -box.bottom},
                           nullptr, true, false);
    // Only the first object is used; the others have no owner and are released here.
    for (size_t i = 1; i < made.size(); ++i) COFD_PageObject::Release(made[i]);
    if (made.empty() || !made[0]) return nullptr;
    // Stretches the form's box onto the annotation's rectangle before the change to millimetres: a
    // box 50 wide in a rectangle 100 wide is scaled by 2. Width and height scale independently.
    CCA_Matrix fit(static_cast<float>(rectW / w), 0, 0, static_cast<float>(rectH / h0), 0, 0);
    fit.Concat(s);
    // A single object can be transformed in place. A block is wrapped in a composite unit instead,
    // so its content stays in the form's own size and the matrix does the scaling.
    if (made[0]->GetType() != OFD_OBJ_BLOCK) {
      TransformObject(made[0], fit);
      return made[0];
    }
    COFD_CompositeGraphicUnit* unit = m_document->AddCompositeGraphicUnit();
    if (!unit) {
      // No unit has taken the block yet, so it must be released before leaving.
      COFD_PageObject::Release(made[0]);
      return nullptr;
    }
    unit->SetWidth(static_cast<float>(w));
    unit->SetHeight(static_cast<float>(h0));
    unit->SetContent(static_cast<COFD_PageBlock*>(made[0]));
    COFD_CompositeObject* composite = COFD_CompositeObject::Create(m_document);
    composite->m_unit = unit;
    composite->m_CTM = fit;
    // The corner (w, h0) goes to (rectW, rectH) and from there to millimetres, so the boundary
    // covers the whole annotation.
    composite->m_Boundary = fit.TransformRect(CCA_RectF(0, 0, static_cast<float>(w), static_cast<float>(h0)));
    return composite;
  }
  // A hidden annotation gets no border. One with an appearance form has already been converted
  // above, hidden or not.
  if (source.subtype == "Popup" || (source.flags & 2)) return nullptr;
  const Border border = BorderOf(source);
  if (border.width <= 0) return nullptr;
  const float k = static_cast<float>(kPointToMm);
  const float half = static_cast<float>(border.width / 2);
  COFD_PathObject* path = COFD_PathObject::Create(m_document);
  // A stroke lies half on each side of its path, so the path is moved in by half the width to keep
  // the border inside the rectangle. With a 100 by 50 rectangle and width 2 it runs from (1, 1) to
  // (99, 49) points, then is scaled.
  path->m_path.AppendRect(CCA_RectF(half * k, half * k, static_cast<float>(rectW - half) * k,
                                    static_cast<float>(rectH - half) * k));
  path->m_Stroke = true;
  path->m_Fill = false;
  path->m_LineWidth = static_cast<float>(border.width) * k;
  path->SetStrokeColor(COFD_Color::CreateFromARGB(BorderArgb(source.color)));
  if (border.style == 'D')
    for (double v : border.dash) path->m_DashPattern.Add(static_cast<float>(v) * k);
  path->m_Boundary = CCA_RectF(0, 0, static_cast<float>(rectW) * k, static_cast<float>(rectH) * k);
  return path;
}

void COFD_PdfReader::ConvertAnnots(const pdf_engine::Page& page, COFD_Page* ofdPage) {
  if (!m_pdfDoc || !m_document || !ofdPage) return;
  const std::vector<pdf_engine::Annotation> annots = pdf_engine::PageAnnotations(*m_pdfDoc, page.index);
  if (annots.empty()) return;
  const double k = kPointToMm;
  // After the page matrix, y is flipped and scaled to millimetres measured from the top. On a page
  // 842 points high, y 842 becomes 0 and y 0 becomes about 297 mm.
  const CCA_Matrix toPage = ToCca(pdf_engine::Concat(
      page.page_matrix, pdf_engine::Matrix{k, 0, 0, -k, 0, page.size.height * k}));
  const int pageID = m_document->GetPageID(page.index);
  for (const pdf_engine::Annotation& source : annots) {
    // The file is stored before the annotation is made, so it is kept even if no annotation
    // results. The annotation itself is still converted below.
    if (source.subtype == "FileAttachment") ConvertAttachment(source);
    if (source.subtype == "Widget" && source.field_type == "Sig" && source.has_sign_info) {
      ConvertSignatureWidgetHook(page.index, source);
      continue;
    }
    COFD_Annot* annot = CreateAnnot(source);
    if (!annot) continue;
    PdfApplyAnnotFlags(source.flags, annot);
    annot->m_Creator = Wide(source.title);
    annot->m_LastModDate = ConvertPdfDate(source.modified);
    // Strict readers need a date on every annotation: one that the PDF
    // does not date takes the conversion's date, as the document's ModDate.
    if (annot->m_LastModDate.IsEmpty()) annot->m_LastModDate = CA_UTF8ToWide(CA_GetDateString().GetCStr());
    annot->m_Remark = Wide(source.contents);

    // The list and the page's entry are created only once there is an annotation to put in them,
    // so a page whose annotations are all dropped adds neither.
    COFD_Annotations* list = m_document->GetAnnotations();
    if (!list) list = m_document->CreateAnnotations();
    if (list) list->Load();
    COFD_PageAnnots* pageAnnots = list ? list->GetPageAnnots(pageID) : nullptr;
    if (list && !pageAnnots) pageAnnots = list->AddPage(pageID);
    if (!pageAnnots) {
      // No list has taken the annotation yet, so it is deleted here. After AddAnnot below it must
      // not be.
      delete annot;
      continue;
    }
    pageAnnots->AddAnnot(annot);
    const CCA_RectF rect = ToRectF(source.rect);
    const CCA_RectF boundary = toPage.TransformRect(rect);
    annot->SetBoundary(boundary);

    COFD_PageObject* object = MakeAnnotAppearance(source);
    // Only link annotations have their actions converted; other types keep just their appearance.
    if (annot->GetType() == OFD_ANNOT_LINK) {
      COFD_ActionArray* actions = ConvertAnnotActions(source);
      // Actions are attached to a page object, so a link that draws nothing needs this invisible
      // rectangle to carry them.
      if (actions && !object) {
        auto* link = COFD_PathObject::Create(m_document);
        link->m_path.AppendRect(CCA_RectF(0, 0, boundary.Width(), boundary.Height()));
        link->m_Boundary = boundary;
        link->m_Stroke = false;
        link->m_Fill = false;
        link->m_Visible = false;
        object = link;
      }
      if (object && actions) object->SetActions(actions);
      else if (actions) ReleaseActions(actions);
    }
    // With no object the appearance stays empty, but it is written: strict
    // readers refuse an annotation without one.
    COFD_PageBlock* block = COFD_PageBlock::Create(m_document);
    if (object) {
      block->AddObject(object);
      if (annot->GetType() == OFD_ANNOT_HIGHLIGHT) object->SetBlendMode(18);
    }
    annot->SetAppearance(block);
    // Marked once the boundary and appearance are both in place.
    pageAnnots->SetModified();
  }
}
