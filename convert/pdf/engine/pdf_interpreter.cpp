// The content-stream interpreter: operators, the graphics state, paths,
// clips, colours and marked content. Text lives in pdf_interpreter_text.cpp,
// external objects, inline images and shadings in
// pdf_interpreter_xobject.cpp.
#include <algorithm>
#include <cmath>

#include "pdf/engine/pdf_page_internal.h"

namespace pdf_engine {

GraphicsState InitialState(const Matrix& ctm) {
  GraphicsState state;
  state.ctm = ctm;
  state.fill.space = std::make_shared<GfxDeviceGrayColorSpace>();
  state.stroke.space = std::make_shared<GfxDeviceGrayColorSpace>();
  state.fill.space->getDefaultColor(&state.fill.color);
  state.stroke.space->getDefaultColor(&state.stroke.color);
  return state;
}

Interpreter::Interpreter(RunContext& run, std::shared_ptr<ResourceScope> scope,
                         const GraphicsState& initial, Rect bounds, int depth,
                         std::vector<Ref> form_chain, bool hidden, bool marked)
    : run_(run),
      scope_(std::move(scope)),
      res_(scope_->resources.get()),
      state_(initial),
      bounds_(bounds),
      depth_(depth),
      form_chain_(std::move(form_chain)),
      hidden_base_(hidden),
      marked_base_(marked) {}

void Interpreter::Run(Object* contents, ObjectList* out) {
  std::string buffer;
  size_t budget = run_.limits.max_page_bytes > run_.bytes_read
                      ? run_.limits.max_page_bytes - run_.bytes_read
                      : 0;
  if (budget == 0) {
    if (!run_.page_bytes_traced)
      Trace("page content beyond " +
            std::to_string(run_.limits.max_page_bytes) +
            " bytes in all: the rest is skipped");
    run_.page_bytes_traced = true;
    stopped_ = true;
    return;
  }
  ReadContent(contents, std::min(budget, run_.limits.max_stream_bytes),
              &buffer);
  run_.bytes_read += buffer.size();
  if (buffer.empty()) return;
  Object source(static_cast<Stream*>(
      new MemStream(buffer.data(), 0, static_cast<Goffset>(buffer.size()),
                    Object(objNull))));
  Parser parser(run_.xref, &source, false);
  parser_ = &parser;
  out_ = out;
  Args args;
  bool overflow_traced = false;
  while (!stopped_) {
    Object obj = parser.getObj();
    if (obj.isEOF()) break;
    if (obj.isCmd()) {
      std::string op = obj.getCmd();
      Execute(op, args);
      args.clear();
    } else if (obj.isError()) {
      // a token the lexer could not read: the operator it feeds is lost
      args.clear();
    } else if (args.size() >= run_.limits.max_operands) {
      if (!overflow_traced) {
        Trace("more than " + std::to_string(run_.limits.max_operands) +
              " operands: skipped");
        overflow_traced = true;
      }
      args.clear();
    } else {
      args.push_back(std::move(obj));
    }
  }
  parser_ = nullptr;
  out_ = nullptr;
}

namespace {

bool AllNumbers(const Object* args, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!args[i].isNum()) return false;
  return true;
}

int FamilyOf(GfxColorSpaceMode mode) {
  switch (mode) {
    case csDeviceGray: return kFamilyDeviceGray;
    case csCalGray: return kFamilyCalGray;
    case csDeviceRGB: return kFamilyDeviceRGB;
    case csCalRGB: return kFamilyCalRGB;
    case csDeviceCMYK: return kFamilyDeviceCMYK;
    case csLab: return kFamilyLab;
    case csICCBased: return kFamilyICCBased;
    case csIndexed: return kFamilyIndexed;
    case csSeparation: return kFamilySeparation;
    case csDeviceN: return kFamilyDeviceN;
    case csPattern: return kFamilyPattern;
  }
  return kFamilyNone;
}

int RgbOf(const GfxColorSpace& space, const GfxColor& color) {
  GfxRGB rgb;
  space.getRGB(&color, &rgb);
  return colToByte(rgb.r) << 16 | colToByte(rgb.g) << 8 | colToByte(rgb.b);
}

}  // namespace

void Interpreter::Execute(const std::string& op, Args& args) {
  // Operators take their operands from the top of the stack; extra ones
  // below are dropped as a reader would.
  auto take = [&](size_t n) -> const Object* {
    if (args.size() < n) return nullptr;
    return args.data() + (args.size() - n);
  };
  auto nums = [&](size_t n) -> const Object* {
    const Object* a = take(n);
    return a && AllNumbers(a, n) ? a : nullptr;
  };
  const Object* a = nullptr;

  // graphics state
  if (op == "q") return SaveState();
  if (op == "Q") return RestoreState();
  if (op == "cm") return ConcatMatrix(args);
  if (op == "w") { if ((a = nums(1))) state_.line.width = a[0].getNum(); return; }
  if (op == "J") { if ((a = nums(1))) state_.line.cap = static_cast<int>(a[0].getNum()); return; }
  if (op == "j") { if ((a = nums(1))) state_.line.join = static_cast<int>(a[0].getNum()); return; }
  if (op == "M") { if ((a = nums(1))) state_.line.miter_limit = a[0].getNum(); return; }
  if (op == "d") {
    if ((a = take(2)) && a[0].isArray() && a[1].isNum()) SetDash(a[0], a[1].getNum());
    return;
  }
  if (op == "gs") return SetExtGState(args);
  if (op == "i" || op == "ri") return;

  // colour
  if (op == "CS" || op == "cs") {
    if ((a = take(1)) && a[0].isName()) SetColorSpace(op == "CS" ? state_.stroke : state_.fill, a[0]);
    return;
  }
  if (op == "SC" || op == "SCN") return SetColor(state_.stroke, args, op == "SCN");
  if (op == "sc" || op == "scn") return SetColor(state_.fill, args, op == "scn");
  if (op == "G" || op == "g") {
    SetDeviceColor(op == "G" ? state_.stroke : state_.fill, new GfxDeviceGrayColorSpace(), args);
    return;
  }
  if (op == "RG" || op == "rg") {
    SetDeviceColor(op == "RG" ? state_.stroke : state_.fill, new GfxDeviceRGBColorSpace(), args);
    return;
  }
  if (op == "K" || op == "k") {
    SetDeviceColor(op == "K" ? state_.stroke : state_.fill, new GfxDeviceCMYKColorSpace(), args);
    return;
  }

  // path construction
  if (op == "m") { if ((a = nums(2))) path_.MoveTo(a[0].getNum(), a[1].getNum()); return; }
  if (op == "l") { if ((a = nums(2))) path_.LineTo(a[0].getNum(), a[1].getNum()); return; }
  if (op == "c") {
    if ((a = nums(6)))
      path_.CurveTo(a[0].getNum(), a[1].getNum(), a[2].getNum(), a[3].getNum(), a[4].getNum(), a[5].getNum());
    return;
  }
  if (op == "v") {
    // first control point on the current point
    if ((a = nums(4)) && !path_.empty()) {
      const PathPoint& p = path_.points().back();
      path_.CurveTo(p.x, p.y, a[0].getNum(), a[1].getNum(), a[2].getNum(), a[3].getNum());
    }
    return;
  }
  if (op == "y") {
    // second control point on the end point
    if ((a = nums(4)))
      path_.CurveTo(a[0].getNum(), a[1].getNum(), a[2].getNum(), a[3].getNum(), a[2].getNum(), a[3].getNum());
    return;
  }
  if (op == "h") return path_.Close();
  if (op == "re") {
    if ((a = nums(4))) path_.AppendRect(a[0].getNum(), a[1].getNum(), a[2].getNum(), a[3].getNum());
    return;
  }

  // path painting and clipping
  if (op == "S") return PaintPath(kFillNone, true, false);
  if (op == "s") return PaintPath(kFillNone, true, true);
  if (op == "f" || op == "F") return PaintPath(kFillWinding, false, false);
  if (op == "f*") return PaintPath(kFillEvenOdd, false, false);
  if (op == "B") return PaintPath(kFillWinding, true, false);
  if (op == "B*") return PaintPath(kFillEvenOdd, true, false);
  if (op == "b") return PaintPath(kFillWinding, true, true);
  if (op == "b*") return PaintPath(kFillEvenOdd, true, true);
  if (op == "n") return PaintPath(kFillNone, false, false);
  if (op == "W") { pending_clip_ = kFillWinding; return; }
  if (op == "W*") { pending_clip_ = kFillEvenOdd; return; }

  // text
  if (op == "BT") return BeginText();
  if (op == "ET") return EndText();
  if (op == "Tc") { if ((a = nums(1))) state_.char_space = a[0].getNum(); return; }
  if (op == "Tw") { if ((a = nums(1))) state_.word_space = a[0].getNum(); return; }
  if (op == "Tz") { if ((a = nums(1))) state_.horizontal_scale = a[0].getNum() / 100; return; }
  if (op == "TL") { if ((a = nums(1))) state_.leading = a[0].getNum(); return; }
  if (op == "Ts") { if ((a = nums(1))) state_.rise = a[0].getNum(); return; }
  if (op == "Tr") { if ((a = nums(1))) state_.render_mode = static_cast<int>(a[0].getNum()); return; }
  if (op == "Tf") {
    if ((a = take(2)) && a[0].isName() && a[1].isNum()) SetFont(a[0], a[1].getNum());
    return;
  }
  if (op == "Td") { if ((a = nums(2))) NextLine(a[0].getNum(), a[1].getNum()); return; }
  if (op == "TD") {
    if ((a = nums(2))) {
      state_.leading = -a[1].getNum();
      NextLine(a[0].getNum(), a[1].getNum());
    }
    return;
  }
  if (op == "Tm") {
    if ((a = nums(6))) {
      text_matrix_ = {a[0].getNum(), a[1].getNum(), a[2].getNum(), a[3].getNum(), a[4].getNum(), a[5].getNum()};
      line_matrix_ = text_matrix_;
    }
    return;
  }
  if (op == "T*") return NextLine(0, -state_.leading);
  if (op == "Tj") { if ((a = take(1)) && a[0].isString()) ShowText(a[0]); return; }
  if (op == "TJ") { if ((a = take(1)) && a[0].isArray()) ShowTextArray(a[0]); return; }
  if (op == "'") {
    if ((a = take(1)) && a[0].isString()) {
      NextLine(0, -state_.leading);
      ShowText(a[0]);
    }
    return;
  }
  if (op == "\"") {
    if ((a = take(3)) && a[0].isNum() && a[1].isNum() && a[2].isString()) {
      state_.word_space = a[0].getNum();
      state_.char_space = a[1].getNum();
      NextLine(0, -state_.leading);
      ShowText(a[2]);
    }
    return;
  }

  // external objects, images, shadings
  if (op == "Do") { if ((a = take(1)) && a[0].isName()) DoXObject(a[0]); return; }
  if (op == "BI") return InlineImage();
  if (op == "sh") { if ((a = take(1)) && a[0].isName()) PaintShading(a[0]); return; }

  // marked content
  if (op == "BMC") return BeginMarked(args, false);
  if (op == "BDC") return BeginMarked(args, true);
  if (op == "EMC") return EndMarked();
  // MP, DP, BX, EX, d0, d1 and unknown operators change nothing here
}

// ---- graphics state ------------------------------------------------------

void Interpreter::SaveState() {
  if (saved_.size() >= run_.limits.max_saved_states) {
    if (!run_.save_limit_traced)
      Trace("graphics states saved deeper than " +
            std::to_string(run_.limits.max_saved_states) + ": not saved");
    run_.save_limit_traced = true;
    ++saves_dropped_;
    return;
  }
  saved_.push_back(state_);
}

void Interpreter::RestoreState() {
  if (saves_dropped_ > 0) {
    --saves_dropped_;
    return;
  }
  // An unbalanced Q is ignored, as readers do.
  if (saved_.empty()) return;
  state_ = std::move(saved_.back());
  saved_.pop_back();
}

void Interpreter::ConcatMatrix(const Args& args) {
  if (args.size() < 6) return;
  const Object* a = args.data() + (args.size() - 6);
  if (!AllNumbers(a, 6)) return;
  Matrix m{a[0].getNum(), a[1].getNum(), a[2].getNum(),
           a[3].getNum(), a[4].getNum(), a[5].getNum()};
  state_.ctm = Concat(m, state_.ctm);
}

void Interpreter::SetDash(const Object& array, double phase) {
  std::vector<double> dash;
  for (int i = 0; i < array.arrayGetLength(); ++i) {
    Object item = array.arrayGet(i);
    if (item.isNum()) dash.push_back(item.getNum());
  }
  state_.line.dash = std::move(dash);
  state_.line.dash_phase = phase;
}

void Interpreter::SetExtGState(const Args& args) {
  if (args.empty() || !args.back().isName()) return;
  Object gs = res_->lookupGState(args.back().getName());
  if (!gs.isDict()) {
    Trace(std::string("graphics state '") + args.back().getName() +
          "' not found");
    return;
  }
  Object v = gs.dictLookup("LW");
  if (v.isNum()) state_.line.width = v.getNum();
  v = gs.dictLookup("LC");
  if (v.isNum()) state_.line.cap = static_cast<int>(v.getNum());
  v = gs.dictLookup("LJ");
  if (v.isNum()) state_.line.join = static_cast<int>(v.getNum());
  v = gs.dictLookup("ML");
  if (v.isNum()) state_.line.miter_limit = v.getNum();
  v = gs.dictLookup("D");
  if (v.isArray() && v.arrayGetLength() == 2) {
    Object dash = v.arrayGet(0), phase = v.arrayGet(1);
    if (dash.isArray() && phase.isNum()) SetDash(dash, phase.getNum());
  }
  v = gs.dictLookup("CA");
  if (v.isNum()) state_.stroke_alpha = std::clamp(v.getNum(), 0.0, 1.0);
  v = gs.dictLookup("ca");
  if (v.isNum()) state_.fill_alpha = std::clamp(v.getNum(), 0.0, 1.0);
  v = gs.dictLookup("Font");
  if (v.isArray() && v.arrayGetLength() == 2) {
    Object ref = v.arrayGetNF(0).copy();
    Object size = v.arrayGet(1);
    if (ref.isRef() && size.isNum()) {
      Object dict = ref.fetch(run_.xref);
      if (dict.isDict()) {
        std::shared_ptr<GfxFont> font(GfxFont::makeFont(
            run_.xref, "gs-font", ref.getRef(), dict.getDict()));
        if (font) {
          state_.font = FontHandle(font);
          state_.font_size = size.getNum();
        }
      }
    }
  }
}

// ---- colour ----------------------------------------------------------------

void Interpreter::SetColorSpace(ColorSide& side, const Object& name) {
  Object obj = res_->lookupColorSpace(name.getName());
  Object source = obj.isNull() ? name.copy() : std::move(obj);
  GfxColorSpace* space = GfxColorSpace::parse(res_, &source, nullptr,
                                              run_.scratch_state.get());
  if (!space) {
    Trace(std::string("colour space '") + name.getName() + "' not usable");
    return;
  }
  side.space.reset(space);
  side.pattern.reset();
  side.space->getDefaultColor(&side.color);
}

void Interpreter::SetDeviceColor(ColorSide& side, GfxColorSpace* space,
                                 const Args& args) {
  std::shared_ptr<GfxColorSpace> owned(space);
  size_t n = static_cast<size_t>(owned->getNComps());
  if (args.size() < n) return;
  const Object* a = args.data() + (args.size() - n);
  if (!AllNumbers(a, n)) return;
  side.space = std::move(owned);
  side.pattern.reset();
  for (size_t i = 0; i < n; ++i) side.color.c[i] = dblToCol(a[i].getNum());
}

void Interpreter::SetColor(ColorSide& side, const Args& args,
                           bool allow_pattern) {
  if (!side.space) return;
  size_t end = args.size();
  if (side.space->getMode() == csPattern) {
    if (!allow_pattern || args.empty() || !args.back().isName()) return;
    const char* name = args.back().getName();
    GfxPattern* pattern =
        res_->lookupPattern(name, nullptr, run_.scratch_state.get());
    if (!pattern) {
      Trace(std::string("pattern '") + name + "' not usable");
      side.pattern.reset();
    } else {
      auto impl = std::make_unique<Pattern::Impl>();
      impl->pattern.reset(pattern);
      impl->scope = scope_;
      side.pattern = std::make_shared<const Pattern>(std::move(impl));
    }
    end = args.size() - 1;  // components before the name: the under space
  }
  for (size_t i = 0; i < end && i < static_cast<size_t>(gfxColorMaxComps); ++i)
    if (args[i].isNum()) side.color.c[i] = dblToCol(args[i].getNum());
}

Color Interpreter::MakeColor(const ColorSide& side) const {
  Color color;
  if (!side.space) return color;
  color.present = true;
  color.family = FamilyOf(side.space->getMode());
  GfxColorSpace* space = side.space.get();
  if (color.family == kFamilyPattern) {
    color.pattern = side.pattern;
    auto* pattern_space = static_cast<GfxPatternColorSpace*>(space);
    space = pattern_space->getUnder();
  }
  if (space) {
    int n = std::min(space->getNComps(), static_cast<int>(gfxColorMaxComps));
    for (int i = 0; i < n; ++i)
      color.components.push_back(colToDbl(side.color.c[i]));
    color.rgb = RgbOf(*space, side.color);
  }
  return color;
}

// ---- paths and clips -------------------------------------------------------

void Interpreter::PaintPath(int fill_type, bool stroke, bool close) {
  if (close) path_.Close();
  if (!path_.empty() && (fill_type != kFillNone || stroke)) {
    auto obj = NewObject(kKindPath);
    Rect box = path_.Bounds();
    if (stroke) {
      double half = state_.line.width / 2;
      box = {box.left - half, box.bottom - half, box.right + half,
             box.top + half};
    }
    obj->box = TransformRect(state_.ctm, box);
    obj->path = std::make_unique<PathInfo>();
    obj->path->path = path_;
    obj->path->fill_type = fill_type;
    obj->path->stroke = stroke;
    Emit(std::move(obj));
  }
  // The clip takes effect after the painting that ends the path.
  if (pending_clip_ != kFillNone && !path_.empty())
    AddClipPath(path_.Transformed(state_.ctm), pending_clip_);
  pending_clip_ = kFillNone;
  path_ = Path();
}

std::shared_ptr<Clip> Interpreter::GrowClip(size_t entries) {
  size_t now = state_.clip
                   ? state_.clip->paths.size() + state_.clip->texts.size()
                   : 0;
  if (now + entries > run_.limits.max_clip_entries) {
    // Dropping a clip shows more than the page means to, but a clip that
    // grows without end would cost time and memory with every object.
    if (!run_.clip_limit_traced)
      Trace("clip of more than " +
            std::to_string(run_.limits.max_clip_entries) +
            " entries: the rest is left out");
    run_.clip_limit_traced = true;
    return nullptr;
  }
  return state_.clip ? std::make_shared<Clip>(*state_.clip)
                     : std::make_shared<Clip>();
}

void Interpreter::AddClipPath(const Path& path, int fill_type) {
  std::shared_ptr<Clip> clip = GrowClip(1);
  if (!clip) return;
  clip->paths.push_back({path, fill_type});
  state_.clip = std::move(clip);
}

Rect Interpreter::ClipBounds() const {
  Rect r = bounds_;
  if (state_.clip)
    for (const ClipPath& c : state_.clip->paths)
      r = Intersect(r, c.path.Bounds());
  return r;
}

// ---- marked content ------------------------------------------------------

void Interpreter::BeginMarked(const Args& args, bool with_properties) {
  bool hides = false;
  if (with_properties && args.size() >= 2 && args[args.size() - 2].isName("OC")) {
    const Object& props = args.back();
    if (props.isName()) {
      Object oc = res_->lookupMarkedContentNF(props.getName());
      hides = !oc.isNull() && !OcVisible(oc);
    } else if (props.isDict()) {
      hides = !OcVisible(props);
    }
  }
  marks_.push_back(hides);
}

void Interpreter::EndMarked() {
  if (!marks_.empty()) marks_.pop_back();
}

bool Interpreter::Hidden() const {
  return hidden_base_ ||
         std::find(marks_.begin(), marks_.end(), true) != marks_.end();
}

bool Interpreter::OcVisible(const Object& oc) {
  if (!run_.ocgs || oc.isNull()) return true;
  return run_.ocgs->optContentIsVisible(&oc);
}

// ---- objects ---------------------------------------------------------------

std::shared_ptr<PageObject> Interpreter::NewObject(int kind) {
  auto obj = std::make_shared<PageObject>();
  obj->kind = kind;
  obj->matrix = state_.ctm;
  obj->fill_alpha = state_.fill_alpha;
  obj->stroke_alpha = state_.stroke_alpha;
  obj->fill = MakeColor(state_.fill);
  obj->stroke = MakeColor(state_.stroke);
  obj->line = state_.line;
  obj->clip = state_.clip;
  obj->visible = !Hidden();
  obj->marked = marked_base_ || !marks_.empty();
  return obj;
}

bool Interpreter::Emit(std::shared_ptr<PageObject> object) {
  if (run_.objects >= run_.limits.max_objects) {
    if (!run_.object_limit_traced) {
      Trace("more than " + std::to_string(run_.limits.max_objects) +
            " objects on one page: the rest is skipped");
      run_.object_limit_traced = true;
    }
    stopped_ = true;
    return false;
  }
  ++run_.objects;
  out_->push_back(std::move(object));
  return true;
}

}  // namespace pdf_engine
