// A page of a PDF as a list of painted objects, each carrying the state it
// was painted with: the engine runs the content stream itself, so nothing is
// unrolled, flattened or left out (hidden optional content included).
// No poppler type appears here.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf/engine/pdf_engine.h"

namespace pdf_engine {

// A rectangle in PDF space (y up).
struct Rect {
  double left = 0, bottom = 0, right = 0, top = 0;
  double Width() const { return right - left; }
  double Height() const { return top - bottom; }
  bool Empty() const { return right <= left || top <= bottom; }
};

// first then second: a point goes through first, then through second.
Matrix Concat(const Matrix& first, const Matrix& second);
void TransformPoint(const Matrix& m, double* x, double* y);
// Bounding rectangle of the transformed corners.
Rect TransformRect(const Matrix& m, const Rect& r);
// False (and *out untouched) for a singular matrix.
bool Invert(const Matrix& m, Matrix* out);
Rect Union(const Rect& a, const Rect& b);
// The rectangle with these two opposite corners, in any order.
Rect RectFromCorners(double x1, double y1, double x2, double y2);
Rect Intersect(const Rect& a, const Rect& b);  // Empty() when apart

enum ObjectKind : int {
  kKindText = 1,
  kKindPath = 2,
  kKindImage = 3,
  kKindShading = 4,
  kKindForm = 5,
};

// Point flags; the close bit (1) may ride on a line point.
enum PointFlag : int {
  kPointClose = 1,  // closes the figure (a point of its own)
  kPointLine = 2,
  kPointCloseLine = 3,  // line back to the figure's start, closing it
  kPointBezier = 4,     // three in a row: two control points, end point
  kPointMove = 6,
};

enum FillType : int { kFillNone = 0, kFillEvenOdd = 1, kFillWinding = 2 };

struct PathPoint {
  double x = 0, y = 0;
  int flag = kPointMove;
};

// An outline built as a content stream builds it; also usable on its own
// to make synthetic paths.
class Path {
 public:
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void CurveTo(double x1, double y1, double x2, double y2, double x3,
               double y3);
  // 'h': a line back to the figure's start unless the pen is already there.
  void Close();
  // 're': a closed figure of four corners, counter-clockwise from (x, y).
  void AppendRect(double x, double y, double w, double h);

  const std::vector<PathPoint>& points() const { return points_; }
  bool empty() const { return points_.empty(); }
  // Over every point, Bézier control points included; empty path: all 0.
  Rect Bounds() const;
  Path Transformed(const Matrix& m) const;
  // True for an axis-aligned rectangle (one closed figure of four corners).
  bool IsRect(Rect* rect) const;

 private:
  bool StartFigureIfNeeded(double x, double y);
  std::vector<PathPoint> points_;
  size_t figure_ = 0;  // index of the current figure's move point
  bool open_ = false;  // a figure is under way
  bool closed_ = false;
};

// Colour-space families; kFamilyPattern tells a pattern colour apart.
enum ColorFamily : int {
  kFamilyNone = 0,
  kFamilyDeviceGray = 1,
  kFamilyDeviceRGB = 2,
  kFamilyDeviceCMYK = 3,
  kFamilyCalGray = 4,
  kFamilyCalRGB = 5,
  kFamilyLab = 6,
  kFamilyICCBased = 7,
  kFamilySeparation = 8,
  kFamilyDeviceN = 9,
  kFamilyIndexed = 10,
  kFamilyPattern = 11,
};

// Opaque handles; later parts of the engine give them more questions.
class Pattern {
 public:
  struct Impl;
  explicit Pattern(std::unique_ptr<Impl> impl);
  ~Pattern();
  int type() const;        // 1 tiling, 2 shading
  int paint_type() const;  // tiling: 1 coloured, 2 uncoloured; else 0
  Matrix matrix() const;   // pattern space to the default space of its list
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

class Shading {
 public:
  struct Impl;
  explicit Shading(std::unique_ptr<Impl> impl);
  ~Shading();
  int type() const;  // 1 function ... 7 tensor-product patch mesh
  // The shading's own /BBox; false when it has none.
  bool bbox(Rect* box) const;
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

class Font {
 public:
  struct Impl;
  explicit Font(std::unique_ptr<Impl> impl);
  ~Font();
  const std::string& base_name() const;  // /BaseFont, may be empty
  bool is_type3() const;
  bool is_cid() const;
  bool is_embedded() const;  // carries its own font program
  bool is_vertical() const;  // writing mode 1
  // Glyph space to text space (1/1000 scale for most fonts).
  Matrix font_matrix() const;
  // -1 for a font not held by reference. Within one page one font object
  // gives one handle; across pages handles differ, so caches that live
  // longer than a page key on this number.
  int object_number() const;
  // Whether both handles stand for the one font the document made: a font
  // object is read once for the whole document, whichever page names it.
  bool same_font(const Font& other) const;
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

class Image {
 public:
  struct Impl;
  explicit Image(std::unique_ptr<Impl> impl);
  ~Image();
  int width() const;
  int height() const;
  int bits_per_component() const;  // 0 when absent
  bool is_mask() const;            // /ImageMask true
  bool is_inline() const;
  int object_number() const;  // -1 for an inline image
  // Filter names in order ("FlateDecode" ...; inline abbreviations spelled
  // out).
  std::vector<std::string> filters() const;
  // The bytes between ID and EI of an inline image, filters still applied;
  // empty for an image XObject.
  const std::string& inline_data() const;
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

struct Color {
  bool present = false;
  int family = kFamilyNone;
  int rgb = -1;  // 0xRRGGBB, -1 when there is none (a coloured pattern)
  std::vector<double> components;  // as given, pattern: of the under space
  std::shared_ptr<const Pattern> pattern;  // pattern family only
};

struct LineState {
  double width = 1;
  int cap = 0;   // 0 butt, 1 round, 2 square
  int join = 0;  // 0 miter, 1 round, 2 bevel
  double miter_limit = 10;
  std::vector<double> dash;
  double dash_phase = 0;
};

struct PageObject;
using ObjectRef = std::shared_ptr<const PageObject>;
using ObjectList = std::vector<ObjectRef>;

struct ClipPath {
  Path path;  // in the space of the list, matrices applied
  int fill_type = kFillWinding;
};

// A clip is the intersection of its paths and of its text groups. Nodes are
// never changed once made: objects painted under one clip hold one node.
struct Clip {
  std::vector<ClipPath> paths;
  // Text objects (render modes 4-7) in groups; a null entry ends a group.
  std::vector<ObjectRef> texts;
};
using ClipRef = std::shared_ptr<const Clip>;

struct PathInfo {
  Path path;  // in the object's own space: its matrix maps it to the list
  int fill_type = kFillNone;
  bool stroke = false;
};

struct TextChar {
  int code = -1;  // -1: a gap from a TJ number
  // Origin in text space: after character and word spacing and horizontal
  // scaling, before the text matrix. A gap sits where it starts.
  double x = 0, y = 0;
  std::wstring unicode;  // what the font maps the code to; may be empty
};

struct TextInfo {
  std::shared_ptr<const Font> font;  // null when no font was set
  double font_size = 0;
  int render_mode = 0;
  double char_space = 0, word_space = 0;
  double horizontal_scale = 1;  // Tz / 100
  double rise = 0;
  double leading = 0;
  // The current transformation's linear part when the text was shown;
  // it maps the line width into text space.
  Matrix state_matrix;
  std::vector<TextChar> chars;
};

struct ImageInfo {
  std::shared_ptr<const Image> image;
};

struct ShadingInfo {
  std::shared_ptr<const Shading> shading;
};

struct FormInfo {
  int object_number = -1;
  Rect bbox;           // /BBox in form space
  Matrix form_matrix;  // /Matrix
  ObjectList objects;  // in form space
};

struct PageObject {
  int kind = 0;
  Rect box;  // bounding box in the list's space
  // Path, image, shading: the transformation in force when painted (the
  // image's unit square maps through it). Form: its /Matrix, then that.
  // Text: the text matrix, then that, moved to the text's start point.
  Matrix matrix;
  std::optional<double> fill_alpha, stroke_alpha;  // set through /ca, /CA
  // Transparency the converter does not carry over, kept so that it can
  // say so: the /BM of the graphics state (empty for Normal), and whether
  // a soft mask (/SMask) was in force.
  std::string blend_mode;
  bool soft_mask = false;
  Color fill, stroke;
  LineState line;
  ClipRef clip;         // null: not clipped
  bool visible = true;  // false inside hidden optional content
  bool marked = false;  // painted inside marked content, or with /OC
  std::unique_ptr<PathInfo> path;
  std::unique_ptr<TextInfo> text;
  std::unique_ptr<ImageInfo> image;
  std::unique_ptr<ShadingInfo> shading;
  std::unique_ptr<FormInfo> form;
};

// Bounds on what a content stream may make the engine do; reaching one
// skips that content and sends a line to the trace.
struct Limits {
  int max_depth = 12;                   // forms within forms
  size_t max_operands = 4096;           // operands before an operator
  size_t max_stream_bytes = 64u << 20;  // decoded content of one list
  size_t max_page_bytes = 256u << 20;   // content read for a page, forms
                                        // painted many times included
  size_t max_objects = 1u << 20;        // objects of one page in all
  size_t max_saved_states = 1024;       // q without Q
  size_t max_clip_entries = 256;        // paths and texts of one clip
};

// A page's objects. The document must outlive the page.
struct Page {
  int index = 0;
  PageSize size;       // crop box after /Rotate, points
  Matrix page_matrix;  // user space to the displayed page
  Rect crop_box;       // user space
  ObjectList objects;
};

// Null when the index is out of range or the page cannot be had.
std::unique_ptr<Page> OpenPage(const Document& doc, int index,
                               const Limits& limits = Limits());

// The objects of a tiling pattern's cell in pattern space, clipped to its
// /BBox; empty for a shading pattern. doc is the pattern's document.
ObjectList PatternObjects(const Document& doc, const Pattern& pattern,
                          const Limits& limits = Limits());

// The objects a Type 3 glyph's procedure paints, in glyph space; empty for
// another font or a code without procedure. doc is the font's document.
ObjectList GlyphObjects(const Document& doc, const Font& font, int code,
                        const Limits& limits = Limits());

}  // namespace pdf_engine
