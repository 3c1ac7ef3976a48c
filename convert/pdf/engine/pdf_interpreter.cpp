// The content-stream interpreter: the run over a stream, paths, clips,
// marked content and the objects it makes. Operators are dispatched in
// pdf_interpreter_ops.cpp; the graphics state and colours live in
// pdf_interpreter_state.cpp, text in pdf_interpreter_text.cpp, external
// objects, inline images and shadings in pdf_interpreter_xobject.cpp.
#include <algorithm>
#include <cmath>

#include "pdf/engine/pdf_page_internal.h"

namespace pdf_engine {

// Turns one content stream into page objects. Run collects operands until an operator arrives and
// passes both to Execute; painting then goes through NewObject, which snapshots the graphics
// state, and Emit, which appends to the list given to Run. Counters, limits and once-only trace
// flags sit in the shared RunContext, so they span all interpreters using it, while state, path
// and marks belong to this one. Reaching the byte or object limit sets stopped_, which ends the
// loop.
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
  // Compared before subtracting because the sizes are unsigned: with a limit of 100 and 120 bytes
  // read, the difference would wrap to a huge budget.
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
  // The stream reads buffer in place, so buffer must stay alive and unchanged until parsing ends.
  Object source(static_cast<Stream*>(new MemStream(
      buffer.data(), 0, static_cast<Goffset>(buffer.size()), Object(objNull))));
  Parser parser(run_.xref, &source, false);
  // parser_ points at a local and is valid just during this loop, hence the reset at the end.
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
      // The operands gathered so far go too, along with this one. With a limit of 3, "1 2 3 4 5
      // op" hands op just the 5.
      args.clear();
    } else {
      args.push_back(std::move(obj));
    }
  }
  parser_ = nullptr;
  out_ = nullptr;
}

// ---- paths and clips -------------------------------------------------------

void Interpreter::PaintPath(int fill_type, bool stroke, bool close) {
  // Closing comes before both painting and clipping, so the clip sees the closed path as well.
  if (close) path_.Close();
  if (!path_.empty() && (fill_type != kFillNone || stroke)) {
    auto obj = NewObject(kKindPath);
    Rect box = path_.Bounds();
    if (stroke) {
      // Half the line width is added in user space, before the matrix, so it scales with the
      // drawing.
      double half = state_.line.width / 2;
      box = {box.left - half, box.bottom - half, box.right + half,
             box.top + half};
    }
    obj->box = TransformRect(state_.ctm, box);
    obj->path = std::make_unique<PathInfo>();
    // The path stays in user space and the object's matrix maps it; clip paths, by contrast, are
    // stored already transformed.
    obj->path->path = path_;
    obj->path->fill_type = fill_type;
    obj->path->stroke = stroke;
    Emit(std::move(obj));
  }
  // The clip takes effect after the painting that ends the path.
  if (pending_clip_ != kFillNone && !path_.empty())
    AddClipPath(path_.Transformed(state_.ctm), pending_clip_);
  // Cleared even when the path was empty, so a clip request cannot carry over to the next path.
  pending_clip_ = kFillNone;
  path_ = Path();
}

std::shared_ptr<Clip> Interpreter::GrowClip(size_t entries) {
  size_t now =
      state_.clip ? state_.clip->paths.size() + state_.clip->texts.size() : 0;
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
  // Objects already emitted share the current clip, so it is copied and never grown in place;
  // otherwise a later clip would also cut earlier objects.
  return state_.clip ? std::make_shared<Clip>(*state_.clip)
                     : std::make_shared<Clip>();
}

void Interpreter::AddClipPath(const Path& path, int fill_type) {
  std::shared_ptr<Clip> clip = GrowClip(1);
  // At the limit the existing clip stays in force.
  if (!clip) return;
  clip->paths.push_back({path, fill_type});
  state_.clip = std::move(clip);
}

Rect Interpreter::ClipBounds() const {
  // Bounding boxes are intersected and text entries are not considered, so the result can be
  // larger than the real clip.
  Rect r = bounds_;
  if (state_.clip)
    for (const ClipPath& c : state_.clip->paths)
      r = Intersect(r, c.path.Bounds());
  return r;
}

// ---- marked content ------------------------------------------------------

void Interpreter::BeginMarked(const Args& args, bool with_properties) {
  bool hides = false;
  // The tag and its properties are the last two operands. A name refers to the resources, while a
  // dictionary is used directly.
  if (with_properties && args.size() >= 2 &&
      args[args.size() - 2].isName("OC")) {
    const Object& props = args.back();
    if (props.isName()) {
      Object oc = res_->lookupMarkedContentNF(props.getName());
      hides = !oc.isNull() && !OcVisible(oc);
    } else if (props.isDict()) {
      hides = !OcVisible(props);
    }
  }
  // Pushed even when nothing is hidden, so that each end operator pops its own level.
  marks_.push_back(hides);
}

void Interpreter::EndMarked() {
  // A surplus end operator is ignored.
  if (!marks_.empty()) marks_.pop_back();
}

bool Interpreter::Hidden() const {
  // One hidden level hides everything nested in it, whatever the inner levels say.
  return hidden_base_ ||
         std::find(marks_.begin(), marks_.end(), true) != marks_.end();
}

bool Interpreter::OcVisible(const Object& oc) {
  // Without optional-content data everything is visible.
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
  obj->blend_mode = state_.blend_mode;
  obj->soft_mask = state_.soft_mask;
  obj->fill = MakeColor(state_.fill);
  obj->stroke = MakeColor(state_.stroke);
  obj->line = state_.line;
  obj->clip = state_.clip;
  // Hidden content still becomes an object, flagged as not visible, and counts towards the object
  // limit.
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
    // Stops Run after the current operator. The object is dropped, and false tells the caller so.
    stopped_ = true;
    return false;
  }
  ++run_.objects;
  out_->push_back(std::move(object));
  return true;
}

}  // namespace pdf_engine
