// The graphics state of the interpreter: save and restore, the matrix,
// line attributes, graphics-state dictionaries and colours.
#include <algorithm>

#include "pdf/engine/pdf_page_internal.h"

namespace pdf_engine {

// Builds, saves and changes the graphics state that painting code reads, and turns its colours
// into the form stored with page objects. A state starts here with device gray on both sides, and
// the default colour is read from each space once that space is set. SaveState and RestoreState
// work as a stack, and the setters in between edit the current copy. A colour side holds a space,
// raw components and perhaps a pattern; the colour setters keep the three in step, and MakeColor
// reads them together.
GraphicsState InitialState(const Matrix& ctm) {
  GraphicsState state;
  state.ctm = ctm;
  state.fill.space = std::make_shared<GfxDeviceGrayColorSpace>();
  state.stroke.space = std::make_shared<GfxDeviceGrayColorSpace>();
  state.fill.space->getDefaultColor(&state.fill.color);
  state.stroke.space->getDefaultColor(&state.stroke.color);
  return state;
}

namespace {

int FamilyOf(GfxColorSpaceMode mode) {
  switch (mode) {
    case csDeviceGray:
      return kFamilyDeviceGray;
    case csCalGray:
      return kFamilyCalGray;
    case csDeviceRGB:
      return kFamilyDeviceRGB;
    case csCalRGB:
      return kFamilyCalRGB;
    case csDeviceCMYK:
      return kFamilyDeviceCMYK;
    case csLab:
      return kFamilyLab;
    case csICCBased:
      return kFamilyICCBased;
    case csIndexed:
      return kFamilyIndexed;
    case csSeparation:
      return kFamilySeparation;
    case csDeviceN:
      return kFamilyDeviceN;
    case csPattern:
      return kFamilyPattern;
  }
  // Reached by a mode not listed above. The switch has no default, so a compiler can warn when the
  // library gains a new mode.
  return kFamilyNone;
}

int RgbOf(const GfxColorSpace& space, const GfxColor& color) {
  GfxRGB rgb;
  space.getRGB(&color, &rgb);
  // Packs the bytes as red, green, blue from the high end: pure red gives 0xFF0000.
  return colToByte(rgb.r) << 16 | colToByte(rgb.g) << 8 | colToByte(rgb.b);
}

}  // namespace

// ---- graphics state ------------------------------------------------------

void Interpreter::SaveState() {
  // A stream can repeat q without end, so the stack is capped. Saves past the cap are counted, not
  // stored, and traced once for the run.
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
  // Dropped saves are the innermost ones, so they must be matched first. With a cap of 2 and three
  // q in a row, the first Q just lowers the count and the next two restore real states. Without
  // the count, that first Q would restore a state too early.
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
  // The new matrix stands on the left, so it applies to coordinates before the matrix already in
  // force.
  state_.ctm = Concat(m, state_.ctm);
}

// Items that are not numbers are left out, and an empty array gives an empty dash list. Used by
// both the d operator and the D entry of a graphics-state dictionary.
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
  // A missing key gives a null object, which fails the type tests here and below, so only the
  // entries present in the dictionary change the state.
  Object v = gs.dictLookup("LW");
  if (v.isNum()) state_.line.width = v.getNum();
  v = gs.dictLookup("LC");
  if (v.isNum()) state_.line.cap = static_cast<int>(v.getNum());
  v = gs.dictLookup("LJ");
  if (v.isNum()) state_.line.join = static_cast<int>(v.getNum());
  v = gs.dictLookup("ML");
  if (v.isNum()) state_.line.miter_limit = v.getNum();
  v = gs.dictLookup("D");
  // The value is a pair such as [[3 2] 1]: the dash array 3 2 and the phase 1.
  if (v.isArray() && v.arrayGetLength() == 2) {
    Object dash = v.arrayGet(0), phase = v.arrayGet(1);
    if (dash.isArray() && phase.isNum()) SetDash(dash, phase.getNum());
  }
  v = gs.dictLookup("CA");
  // Values out of range are pulled in: 1.4 becomes 1 and -0.2 becomes 0.
  if (v.isNum()) state_.stroke_alpha = std::clamp(v.getNum(), 0.0, 1.0);
  v = gs.dictLookup("ca");
  if (v.isNum()) state_.fill_alpha = std::clamp(v.getNum(), 0.0, 1.0);
  v = gs.dictLookup("BM");
  if (v.isArray() && v.arrayGetLength() > 0) v = v.arrayGet(0);  // the first mode a reader knows; all are standard
  // Normal and Compatible are stored as the empty string, the same value DoForm uses to clear the
  // mode.
  if (v.isName())
    state_.blend_mode = v.isName("Normal") || v.isName("Compatible") ? std::string() : std::string(v.getName());
  // Only the presence of a mask is recorded, not its dictionary. A value of another kind leaves
  // the flag as it was.
  v = gs.dictLookup("SMask");
  if (v.isName("None")) state_.soft_mask = false;
  else if (v.isDict()) state_.soft_mask = true;
  v = gs.dictLookup("Font");
  if (v.isArray() && v.arrayGetLength() == 2) {
    // The entry is read without following the reference, because makeFont needs the reference
    // itself as the font's identity.
    Object ref = v.arrayGetNF(0).copy();
    Object size = v.arrayGet(1);
    if (ref.isRef() && size.isNum()) {
      Object dict = ref.fetch(run_.xref);
      if (dict.isDict()) {
        std::shared_ptr<GfxFont> font(GfxFont::makeFont(
            run_.xref, "gs-font", ref.getRef(), dict.getDict()));
        // The font and its size change together; when the font cannot be made, both keep their old
        // values.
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
  // A name not found in the resources is parsed as it stands, which is how DeviceRGB and the other
  // built-in names are reached.
  Object source = obj.isNull() ? name.copy() : std::move(obj);
  GfxColorSpace* space =
      GfxColorSpace::parse(res_, &source, nullptr, run_.scratch_state.get());
  // On failure the side keeps its former space and colour.
  if (!space) {
    Trace(std::string("colour space '") + name.getName() + "' not usable");
    return;
  }
  side.space.reset(space);
  // The old pattern and components belong to the old space, so both are replaced along with it.
  side.pattern.reset();
  side.space->getDefaultColor(&side.color);
}

void Interpreter::SetDeviceColor(ColorSide& side, GfxColorSpace* space,
                                 const Args& args) {
  // Ownership is taken before the first check, so the early returns below free the space.
  std::shared_ptr<GfxColorSpace> owned(space);
  // The space itself says how many operands are needed: 1 for gray, 3 for RGB, 4 for CMYK. The
  // side is touched only after all of them have passed.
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
    // In a pattern space the last operand must be a name, and the caller must allow it; otherwise
    // the colour stays as it is.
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
      // The handle keeps the resource scope as well as the pattern, so the scope lives as long as
      // the handle does.
      impl->scope = scope_;
      side.pattern = std::make_shared<const Pattern>(std::move(impl));
    }
    end = args.size() - 1;  // components before the name: the under space
  }
  // Stops at the fixed size of the component array, so a long operand list cannot write past its
  // end.
  for (size_t i = 0; i < end && i < static_cast<size_t>(gfxColorMaxComps); ++i)
    if (args[i].isNum()) side.color.c[i] = dblToCol(args[i].getNum());
}

// A side without a space gives a colour not marked present. For a pattern space the components and
// the RGB value come from the space beneath it; when there is none, both are left unset and the
// pattern alone describes the colour.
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

}  // namespace pdf_engine
