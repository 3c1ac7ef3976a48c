// The inside of the page level: what the opaque handles hold and the
// content-stream interpreter. Included only inside this folder.
#pragma once

#include <Gfx.h>
#include <GfxFont.h>
#include <GfxState.h>
#include <Object.h>
#include <OptionalContent.h>
#include <Parser.h>
#include <Stream.h>
#include <XRef.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/engine/pdf_page.h"

namespace pdf_engine {

// A resource dictionary with the chain it falls back on. GfxResources keeps
// a bare pointer to its parent, so the parent is held here.
struct ResourceScope {
  ResourceScope(XRef* xref, const Object& dict,
                std::shared_ptr<ResourceScope> parent);
  ResourceScope(const ResourceScope&) = delete;
  ResourceScope& operator=(const ResourceScope&) = delete;

  // The font of a resource name, looked up here and in the parents. A font
  // held by reference comes from the document's shared fonts (made on first
  // use); one written in place is made by this scope's own font dictionary,
  // as poppler numbers it. Null when no scope names it.
  std::shared_ptr<GfxFont> LookupFont(const char* name, XRef* xref,
                                      std::map<std::pair<int, int>, std::shared_ptr<GfxFont>>* shared);

  Object dict;  // the dictionary as given, fonts included
  Object without_fonts;  // keeps GfxResources' dictionary alive
  std::shared_ptr<ResourceScope> parent;
  std::unique_ptr<GfxResources> resources;  // everything but fonts
  // the fonts of this scope's own font dictionary, made when a font written
  // in place is asked for
  Object own_fonts_dict;
  std::unique_ptr<GfxResources> own_fonts;
};

struct Pattern::Impl {
  std::unique_ptr<GfxPattern> pattern;
  std::shared_ptr<ResourceScope> scope;
};

struct Shading::Impl {
  std::unique_ptr<GfxShading> shading;
  std::shared_ptr<ResourceScope> scope;
};

struct Font::Impl {
  std::shared_ptr<GfxFont> font;
  std::string base_name;
  int object_number = -1;
  // The font dictionary as the resources give it; none for a font set
  // through a graphics state. poppler numbers a dictionary written in place
  // by a hash, which cannot be fetched.
  Object dict;
};

struct Image::Impl {
  Object dict;    // the image dictionary (inline: as written)
  Object stream;  // image XObject stream; null for an inline image
  int object_number = -1;
  std::string inline_data;
  std::shared_ptr<ResourceScope> scope;  // where its colour space resolves
};

// Sends a line to the engine's trace.
void Trace(const std::string& line);

// An entry of an image dictionary under its full or its inline name (brief
// may be null); null when absent or the dictionary is none.
Object ImageEntry(const Object& dict, const char* full, const char* brief);
// A filter name with an inline abbreviation spelled out ("Fl" ...).
std::string FullFilterName(const std::string& name);

// Reads a content stream, or an array of them, into one buffer of at most
// limit bytes; false (and a trace line) when the limit cut it short.
bool ReadContent(Object* contents, size_t limit, std::string* out);

// What one page's run shares across nested lists.
struct RunContext {
  XRef* xref = nullptr;
  OCGs* ocgs = nullptr;  // null: every group is visible
  Limits limits;
  size_t objects = 0;
  size_t bytes_read = 0;
  // each bound is traced once per page
  bool object_limit_traced = false;
  bool page_bytes_traced = false;
  bool save_limit_traced = false;
  bool clip_limit_traced = false;
  std::unique_ptr<GfxState> scratch_state;  // colour-space parsing wants one
  // the document's fonts held by reference, shared by every run
  std::map<std::pair<int, int>, std::shared_ptr<GfxFont>>* shared_fonts = nullptr;
  std::map<std::pair<int, int>, std::shared_ptr<const Font>> fonts_by_ref;
  std::map<const GfxFont*, std::shared_ptr<const Font>> fonts_by_address;
};

// One side (fill or stroke) of the colour state.
struct ColorSide {
  std::shared_ptr<GfxColorSpace> space;
  GfxColor color{};
  std::shared_ptr<const Pattern> pattern;
};

struct GraphicsState {
  Matrix ctm;
  ColorSide fill, stroke;
  LineState line;
  std::optional<double> fill_alpha, stroke_alpha;
  std::string blend_mode;  // /BM other than Normal and Compatible
  bool soft_mask = false;  // /SMask other than /None
  ClipRef clip;
  std::shared_ptr<const Font> font;
  double font_size = 0;
  double char_space = 0, word_space = 0, horizontal_scale = 1;
  double leading = 0, rise = 0;
  int render_mode = 0;
};

// Runs one content stream into an object list. Forms run a nested
// interpreter of their own.
class Interpreter {
 public:
  Interpreter(RunContext& run, std::shared_ptr<ResourceScope> scope,
              const GraphicsState& initial, Rect bounds, int depth,
              std::vector<Ref> form_chain, bool hidden, bool marked);

  void Run(Object* contents, ObjectList* out);

 private:
  using Args = std::vector<Object>;
  void Execute(const std::string& op, Args& args);

  // graphics state
  void SaveState();
  void RestoreState();
  void ConcatMatrix(const Args& args);
  void SetExtGState(const Args& args);
  void SetDash(const Object& array, double phase);

  // colour
  void SetColorSpace(ColorSide& side, const Object& name);
  void SetDeviceColor(ColorSide& side, GfxColorSpace* space, const Args& args);
  void SetColor(ColorSide& side, const Args& args, bool allow_pattern);
  Color MakeColor(const ColorSide& side) const;

  // paths and clips
  void PaintPath(int fill_type, bool stroke, bool close);
  void AddClipPath(const Path& path, int fill_type);

  // text
  void BeginText();
  void EndText();
  void SetFont(const Object& name, double size);
  // dict: the font dictionary as found in the resources (may be null).
  std::shared_ptr<const Font> FontHandle(const std::shared_ptr<GfxFont>& f,
                                         const Object* dict = nullptr);
  void ShowText(const Object& string);
  void ShowTextArray(const Object& array);
  void ShowPieces(const std::vector<const Object*>& pieces);
  void NextLine(double tx, double ty);

  // external objects, inline images, shadings
  void DoXObject(const Object& name);
  void DoImage(Object stream, Object ref);
  void DoForm(const Object& stream, const Object& ref);
  void InlineImage();
  void PaintShading(const Object& name);

  // marked content
  void BeginMarked(const Args& args, bool with_properties);
  void EndMarked();
  bool Hidden() const;
  bool OcVisible(const Object& oc);

  // objects
  std::shared_ptr<PageObject> NewObject(int kind);
  bool Emit(std::shared_ptr<PageObject> object);
  Rect ClipBounds() const;
  // A copy of the current clip to add to; null when it is full.
  std::shared_ptr<Clip> GrowClip(size_t entries);

  RunContext& run_;
  std::shared_ptr<ResourceScope> scope_;
  GfxResources* res_;
  GraphicsState state_;
  std::vector<GraphicsState> saved_;
  size_t saves_dropped_ = 0;  // q beyond the bound, matched by Q
  Rect bounds_;               // the list's extent: crop box or form BBox
  int depth_;
  std::vector<Ref> form_chain_;
  bool hidden_base_, marked_base_;
  std::vector<bool> marks_;  // per open marked-content section: hides
  Path path_;
  int pending_clip_ = kFillNone;
  bool in_text_ = false;
  Matrix text_matrix_, line_matrix_;
  std::vector<ObjectRef> clip_texts_;
  Parser* parser_ = nullptr;
  ObjectList* out_ = nullptr;
  bool stopped_ = false;
};

// True when the first n operands are all numbers.
bool AllNumbers(const Object* args, size_t n);

// The state a page (or a form's content) starts with.
GraphicsState InitialState(const Matrix& ctm);

}  // namespace pdf_engine
