/*
 * Describes one A4 page as an ordered list of drawing steps in millimetres and writes it twice, as
 * a PDF through cairo and as a zipped OFD package. One list and one generated photo feed both
 * writers, which walk the list from front to back, so later steps cover earlier ones. A step kind
 * has its own branch in the cairo switch and in the one that builds the page XML, and a change to
 * either has to be repeated in the other. The OFD is written only after the PDF has succeeded.
 */
#include "test_page.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <minizip/zip.h>

#include <QImage>
#include <QBuffer>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace render_bench {
namespace {

constexpr double kPageW = 210, kPageH = 297;  // mm
constexpr int kPhotoW = 1200, kPhotoH = 800;

struct Rgb {
  int r, g, b;
};

// One drawing step, in millimetres on the page.
struct Op {
  // Shape and Text fill this struct by position, so a field that is added or moved has to be
  // followed there.
  enum Kind { kFill, kStroke, kDashed, kGradient, kText, kPhoto } kind;
  double x, y, w, h;       // rectangle, line (w or h 0), or text baseline (x, y)
  Rgb color{0, 0, 0};
  Rgb color2{0, 0, 0};     // gradient end
  double lineWidth = 0.25;
  std::string text;        // UTF-8
  bool chinese = false;
  double size = 4;         // text size, mm
};

Op Shape(Op::Kind kind, double x, double y, double w, double h, Rgb color, Rgb color2 = {0, 0, 0},
         double lineWidth = 0.25) {
  Op op{kind, x, y, w, h, color, color2, lineWidth, {}, false, 4};
  return op;
}

Op Text(double x, double y, Rgb color, const std::string& text, bool chinese, double size) {
  return Op{Op::kText, x, y, 0, 0, color, {0, 0, 0}, 0, text, chinese, size};
}

std::vector<Op> DrawingList() {
  std::vector<Op> ops;
  ops.push_back(Shape(Op::kDashed, 10, 10, 190, 277, {0, 0, 128}, {}, 0.5));
  ops.push_back(Shape(Op::kGradient, 20, 20, 170, 25, {200, 30, 30}, {30, 60, 220}));
  ops.push_back(Text(25, 36, {255, 255, 255}, "Quarterly Counter Report 2026", false, 8));
  const char* latin[] = {"Branch", "Deposits", "Withdrawals", "Accounts", "Scans"};
  const char* chinese[] = {"营业网点", "存款业务", "取款业务", "开户数量", "扫描件数"};
  // A ruled table: 12 rows by 5 columns.
  const double tx = 20, ty = 55, cw = 34, rh = 9;
  // Comes before the rules and labels so that it lies under them. The grid is 5 * 34 = 170 mm wide
  // and 12 * 9 = 108 mm high, so it ends at y = 163, above the photo at 170.
  ops.push_back(Shape(Op::kFill, tx, ty, 5 * cw, rh, {220, 230, 245}));
  for (int r = 0; r <= 12; ++r) ops.push_back(Shape(Op::kStroke, tx, ty + r * rh, 5 * cw, 0, {0, 0, 0}, {}, r == 1 ? 0.5 : 0.2));
  for (int c = 0; c <= 5; ++c) ops.push_back(Shape(Op::kStroke, tx + c * cw, ty, 0, 12 * rh, {0, 0, 0}, {}, 0.2));
  for (int c = 0; c < 5; ++c) ops.push_back(Text(tx + c * cw + 2, ty + 6.3, {0, 0, 0}, latin[c], false, 4));
  for (int r = 1; r < 12; ++r)
    for (int c = 0; c < 5; ++c) {
      // Numbers run from 1208 (r = 1, c = 1) to 2791 (r = 11, c = 4), so every one has four
      // digits.
      std::string cell = c == 0 ? chinese[r % 5] : std::to_string(1000 + r * 137 + c * 71);
      ops.push_back(Text(tx + c * cw + 2, ty + r * rh + 6.3, {30, 30, 30}, cell, c == 0, 3.6));
    }
  // 160 * 800 / 1200 = 106.67 keeps the photo's proportions.
  ops.push_back(Shape(Op::kPhoto, 25, 170, 160, 106.67, {}));
  ops.push_back(Text(25, 284, {0, 0, 0}, "Photograph of the counter, taken at opening time.", false, 3.5));
  ops.push_back(Text(130, 284, {0, 0, 0}, "柜台照片，开门时拍摄。", true, 3.5));
  return ops;
}

// A photograph-like picture: smooth colour fields with fine texture.
QImage Photo() {
  QImage image(kPhotoW, kPhotoH, QImage::Format_RGB32);
  for (int y = 0; y < kPhotoH; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < kPhotoW; ++x) {
      const double fx = x / double(kPhotoW), fy = y / double(kPhotoH);
      // Ranges from -11 to 11 and is computed from the position, so every run gives the same
      // picture. The largest sum, about 93 million, fits an int.
      const int noise = static_cast<int>((x * 7919 + y * 104729) % 23) - 11;
      const int r = static_cast<int>(120 + 100 * std::sin(fx * 6.2 + fy * 2)) + noise;
      const int g = static_cast<int>(110 + 90 * std::cos(fy * 5.1 - fx)) + noise;
      const int b = static_cast<int>(140 + 80 * std::sin((fx + fy) * 4)) + noise;
      line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
    }
  }
  return image;
}

// The OFD only names these fonts, so its renderer has to find them by itself, whereas cairo embeds
// the glyphs it uses in the PDF.
const char* kLatinFont = "Liberation Serif";
const char* kChineseFont = "WenQuanYi Zen Hei";

bool WritePdf(const std::string& path, const std::vector<Op>& ops, const QImage& photo) {
  const double pt = 72 / 25.4;
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), kPageW * pt, kPageH * pt);
  cairo_t* cr = cairo_create(surface);
  // One unit becomes a millimetre (72 / 25.4 = 2.835 points), so positions, line widths, dashes
  // and text sizes from the list go in unconverted.
  cairo_scale(cr, pt, pt);
  // Borrows the pixels of photo without copying them, so photo must outlive picture. The two
  // formats match because both use 32 bits a pixel in the same channel order.
  cairo_surface_t* picture = cairo_image_surface_create_for_data(
      const_cast<uchar*>(photo.constBits()), CAIRO_FORMAT_RGB24, photo.width(), photo.height(),
      static_cast<int>(photo.bytesPerLine()));
  auto color = [&](const Rgb& c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); };
  for (const Op& op : ops) {
    // Keeps a step's dash pattern, line width, source and photo scaling from reaching the next
    // step.
    cairo_save(cr);
    switch (op.kind) {
      case Op::kFill:
        color(op.color);
        cairo_rectangle(cr, op.x, op.y, op.w, op.h);
        cairo_fill(cr);
        break;
      case Op::kDashed:
      case Op::kStroke: {
        color(op.color);
        cairo_set_line_width(cr, op.lineWidth);
        if (op.kind == Op::kDashed) {
          const double dashes[] = {3, 2};
          cairo_set_dash(cr, dashes, 2, 0);
          cairo_rectangle(cr, op.x, op.y, op.w, op.h);
        } else {
          cairo_move_to(cr, op.x, op.y);
          cairo_line_to(cr, op.x + op.w, op.y + op.h);
        }
        cairo_stroke(cr);
        break;
      }
      case Op::kGradient: {
        cairo_pattern_t* p = cairo_pattern_create_linear(op.x, op.y, op.x + op.w, op.y);
        cairo_pattern_add_color_stop_rgb(p, 0, op.color.r / 255.0, op.color.g / 255.0, op.color.b / 255.0);
        cairo_pattern_add_color_stop_rgb(p, 1, op.color2.r / 255.0, op.color2.g / 255.0, op.color2.b / 255.0);
        cairo_set_source(cr, p);
        cairo_rectangle(cr, op.x, op.y, op.w, op.h);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        break;
      }
      case Op::kText:
        color(op.color);
        cairo_select_font_face(cr, op.chinese ? kChineseFont : kLatinFont, CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, op.size);
        cairo_move_to(cr, op.x, op.y);
        cairo_show_text(cr, op.text.c_str());
        break;
      case Op::kPhoto:
        cairo_translate(cr, op.x, op.y);
        cairo_scale(cr, op.w / kPhotoW, op.h / kPhotoH);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_paint(cr);
        break;
    }
    cairo_restore(cr);
  }
  cairo_show_page(cr);
  // A cairo context keeps its first error, so one check after the loop covers every step; it has
  // to be read before cr is destroyed.
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  cairo_surface_destroy(picture);
  return ok;
}

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

std::string Color(const Rgb& c) {
  return "Value=\"" + std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + "\"";
}

// Enough for element text, not for attribute values, as quotes pass through unchanged. Bytes of
// multi-byte UTF-8 characters never equal & or <.
std::string Escape(const std::string& text) {
  std::string out;
  for (char ch : text) out += ch == '&' ? "&amp;" : ch == '<' ? "&lt;" : std::string(1, ch);
  return out;
}

std::string PageContent(const std::vector<Op>& ops) {
  std::string xml;
  // Steps get 101 upwards, clear of the IDs 2, 3, 4, 50 and 60 used elsewhere in the package. The
  // 86 steps end at 186, below MaxUnitID 1000.
  int id = 100;
  for (const Op& op : ops) {
    const std::string oid = "ID=\"" + std::to_string(++id) + "\" ";
    const std::string box = "Boundary=\"" + Num(op.x) + " " + Num(op.y) + " " + Num(op.w) + " " + Num(op.h) + "\"";
    // Path coordinates count from the corner of the Boundary, not of the page, so the rectangle
    // starts at 0 0.
    const std::string rect = "<ofd:AbbreviatedData>M 0 0 L " + Num(op.w) + " 0 L " + Num(op.w) + " " + Num(op.h) +
                             " L 0 " + Num(op.h) + " C</ofd:AbbreviatedData>";
    switch (op.kind) {
      case Op::kFill:
        // An OFD path is stroked and not filled by default, so filled shapes set both flags and
        // stroked ones set neither.
        xml += "<ofd:PathObject " + oid + box + " Fill=\"true\" Stroke=\"false\"><ofd:FillColor " + Color(op.color) +
               "/>" + rect + "</ofd:PathObject>";
        break;
      case Op::kDashed:
        xml += "<ofd:PathObject " + oid + box + " LineWidth=\"" + Num(op.lineWidth) +
               "\" DashPattern=\"3 2\"><ofd:StrokeColor " + Color(op.color) + "/>" + rect + "</ofd:PathObject>";
        break;
      case Op::kStroke: {
        // A line's boundary: its bounding box widened by the line width.
        const double m = op.lineWidth;
        const std::string lineBox = "Boundary=\"" + Num(op.x - m) + " " + Num(op.y - m) + " " + Num(op.w + 2 * m) +
                                    " " + Num(op.h + 2 * m) + "\"";
        xml += "<ofd:PathObject " + oid + lineBox + " LineWidth=\"" + Num(op.lineWidth) + "\"><ofd:StrokeColor " +
               Color(op.color) + "/><ofd:AbbreviatedData>M " + Num(m) + " " + Num(m) + " L " + Num(m + op.w) + " " +
               Num(m + op.h) + "</ofd:AbbreviatedData></ofd:PathObject>";
        break;
      }
      case Op::kGradient:
        xml += "<ofd:PathObject " + oid + box + " Fill=\"true\" Stroke=\"false\"><ofd:FillColor><ofd:AxialShd "
               "StartPoint=\"0 0\" EndPoint=\"" + Num(op.w) + " 0\" Extend=\"3\"><ofd:Segment Position=\"0\">"
               "<ofd:Color " + Color(op.color) + "/></ofd:Segment><ofd:Segment Position=\"1\"><ofd:Color " +
               Color(op.color2) + "/></ofd:Segment></ofd:AxialShd></ofd:FillColor>" + rect + "</ofd:PathObject>";
        break;
      case Op::kText:
        // A text step has no box, so the whole page serves as Boundary and X and Y remain page
        // coordinates. Fonts 2 and 3 are declared in DocumentRes.xml.
        xml += "<ofd:TextObject " + oid + "Boundary=\"0 0 210 297\" Font=\"" + (op.chinese ? "3" : "2") +
               "\" Size=\"" + Num(op.size) + "\"><ofd:FillColor " + Color(op.color) + "/><ofd:TextCode X=\"" +
               Num(op.x) + "\" Y=\"" + Num(op.y) + "\">" + Escape(op.text) + "</ofd:TextCode></ofd:TextObject>";
        break;
      case Op::kPhoto:
        // An OFD image fills a unit square, which the CTM stretches to 160 by 106.67 mm. Resource
        // 4 is the photo declared in DocumentRes.xml.
        xml += "<ofd:ImageObject " + oid + box + " CTM=\"" + Num(op.w) + " 0 0 " + Num(op.h) +
               " 0 0\" ResourceID=\"4\"/>";
        break;
    }
  }
  return xml;
}

bool AddEntry(zipFile zip, const std::string& name, const std::string& bytes) {
  zip_fileinfo info = {};
  return zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                             Z_DEFAULT_COMPRESSION) == ZIP_OK &&
         zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK &&
         zipCloseFileInZip(zip) == ZIP_OK;
}

bool WriteOfd(const std::string& path, const std::vector<Op>& ops, const QImage& photo) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string ns = "xmlns:ofd=\"http://www.ofdspec.org/2016\"";
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!photo.save(&buffer, "PNG")) return false;
  // The entries refer to one another by path: OFD.xml leads to Document.xml, which leads to the
  // resources and the page. BaseLoc Res plus photo.png must give the entry Doc_0/Res/photo.png, so
  // a rename has to be made on both sides.
  std::vector<std::pair<std::string, std::string>> files = {
      {"OFD.xml", head + "<ofd:OFD " + ns + " DocType=\"OFD\" Version=\"1.0\"><ofd:DocBody><ofd:DocRoot>"
                  "Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody></ofd:OFD>"},
      {"Doc_0/Document.xml", head + "<ofd:Document " + ns + "><ofd:CommonData><ofd:MaxUnitID>1000</ofd:MaxUnitID>"
                             "<ofd:PageArea><ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox></ofd:PageArea>"
                             "<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes></ofd:CommonData><ofd:Pages>"
                             "<ofd:Page ID=\"50\" BaseLoc=\"Pages/Page_0/Content.xml\"/></ofd:Pages></ofd:Document>"},
      {"Doc_0/DocumentRes.xml",
       head + "<ofd:Res " + ns + " BaseLoc=\"Res\"><ofd:Fonts><ofd:Font ID=\"2\" FontName=\"" + kLatinFont +
           "\" FamilyName=\"" + kLatinFont + "\"/><ofd:Font ID=\"3\" FontName=\"" + kChineseFont +
           "\" FamilyName=\"" + kChineseFont + "\"/></ofd:Fonts><ofd:MultiMedias><ofd:MultiMedia ID=\"4\" "
           "Type=\"Image\" Format=\"PNG\"><ofd:MediaFile>photo.png</ofd:MediaFile></ofd:MultiMedia>"
           "</ofd:MultiMedias></ofd:Res>"},
      {"Doc_0/Res/photo.png", std::string(png.constData(), static_cast<size_t>(png.size()))},
      {"Doc_0/Pages/Page_0/Content.xml", head + "<ofd:Page " + ns + "><ofd:Content><ofd:Layer ID=\"60\">" +
                                             PageContent(ops) + "</ofd:Layer></ofd:Content></ofd:Page>"},
  };
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const auto& f : files) ok = ok && AddEntry(zip, f.first, f.second);
  // zipClose stands before ok so that the archive is closed even after a failed entry.
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace

bool WriteTestPage(const std::string& pdfPath, const std::string& ofdPath) {
  const std::vector<Op> ops = DrawingList();
  const QImage photo = Photo();
  return WritePdf(pdfPath, ops, photo) && WriteOfd(ofdPath, ops, photo);
}

}  // namespace render_bench
