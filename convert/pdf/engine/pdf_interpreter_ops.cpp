// The operator table of the interpreter: each operator checks its operands
// and hands them to the part of the interpreter that owns it.
#include "pdf/engine/pdf_page_internal.h"

namespace pdf_engine {

// Turns one content-stream operator and its operand stack into a change of interpreter state or a
// call to a painting, text or object routine. Execute compares the operator string branch by
// branch, fetches operands through two small lambdas built on AllNumbers, and returns from the
// branch that matches. An operator whose operands are too few or of the wrong type is skipped
// without a trace here, leaving the state as it was. Simple values go straight into state_, path_
// or the text matrices, which later painting and text operators read, so the order of operators in
// the stream matters.
bool AllNumbers(const Object* args, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!args[i].isNum()) return false;
  return true;
}

void Interpreter::Execute(const std::string& op, Args& args) {
  // Operators take their operands from the top of the stack; extra ones
  // below are dropped as a reader would.
  auto take = [&](size_t n) -> const Object* {
    // Null means too few operands. With five operands on the stack and n = 2 the result points at
    // index 3, so a[0] is the deeper of the two and a[1] the last one written.
    if (args.size() < n) return nullptr;
    return args.data() + (args.size() - n);
  };
  // Adds the type check to take: one operand that is not a number rejects the whole group, so no
  // operator is applied with half its values.
  auto nums = [&](size_t n) -> const Object* {
    const Object* a = take(n);
    return a && AllNumbers(a, n) ? a : nullptr;
  };
  const Object* a = nullptr;

  // graphics state
  if (op == "q") return SaveState();
  if (op == "Q") return RestoreState();
  if (op == "cm") return ConcatMatrix(args);
  if (op == "w") {
    if ((a = nums(1))) state_.line.width = a[0].getNum();
    return;
  }
  // The cast drops any fraction and no range is checked here, so code that reads cap or join must
  // cope with values outside the usual 0 to 2.
  if (op == "J") {
    if ((a = nums(1))) state_.line.cap = static_cast<int>(a[0].getNum());
    return;
  }
  if (op == "j") {
    if ((a = nums(1))) state_.line.join = static_cast<int>(a[0].getNum());
    return;
  }
  if (op == "M") {
    if ((a = nums(1))) state_.line.miter_limit = a[0].getNum();
    return;
  }
  // The operands are of mixed type, so take is used and each is tested by hand; nums would reject
  // the array.
  if (op == "d") {
    if ((a = take(2)) && a[0].isArray() && a[1].isNum())
      SetDash(a[0], a[1].getNum());
    return;
  }
  if (op == "gs") return SetExtGState(args);
  // Accepted and dropped: flatness and rendering intent are not kept in the state.
  if (op == "i" || op == "ri") return;

  // colour
  if (op == "CS" || op == "cs") {
    if ((a = take(1)) && a[0].isName())
      SetColorSpace(op == "CS" ? state_.stroke : state_.fill, a[0]);
    return;
  }
  // The last argument is true for SCN and false for SC, because a pattern name is accepted from
  // the longer operator alone.
  if (op == "SC" || op == "SCN")
    return SetColor(state_.stroke, args, op == "SCN");
  if (op == "sc" || op == "scn")
    return SetColor(state_.fill, args, op == "scn");
  // The new colour space is handed over with the call; SetDeviceColor owns it from then on and
  // frees it even when the operands are rejected.
  if (op == "G" || op == "g") {
    SetDeviceColor(op == "G" ? state_.stroke : state_.fill,
                   new GfxDeviceGrayColorSpace(), args);
    return;
  }
  if (op == "RG" || op == "rg") {
    SetDeviceColor(op == "RG" ? state_.stroke : state_.fill,
                   new GfxDeviceRGBColorSpace(), args);
    return;
  }
  if (op == "K" || op == "k") {
    SetDeviceColor(op == "K" ? state_.stroke : state_.fill,
                   new GfxDeviceCMYKColorSpace(), args);
    return;
  }

  // path construction
  if (op == "m") {
    if ((a = nums(2))) path_.MoveTo(a[0].getNum(), a[1].getNum());
    return;
  }
  if (op == "l") {
    if ((a = nums(2))) path_.LineTo(a[0].getNum(), a[1].getNum());
    return;
  }
  if (op == "c") {
    if ((a = nums(6)))
      path_.CurveTo(a[0].getNum(), a[1].getNum(), a[2].getNum(), a[3].getNum(),
                    a[4].getNum(), a[5].getNum());
    return;
  }
  // Needs a current point, so it is ignored on an empty path. With the current point at (1, 2),
  // the operands 5 6 7 8 give the curve 1 2 5 6 7 8.
  if (op == "v") {
    // first control point on the current point
    if ((a = nums(4)) && !path_.empty()) {
      const PathPoint& p = path_.points().back();
      path_.CurveTo(p.x, p.y, a[0].getNum(), a[1].getNum(), a[2].getNum(),
                    a[3].getNum());
    }
    return;
  }
  // The operands 1 2 3 4 become the curve 1 2 3 4 3 4.
  if (op == "y") {
    // second control point on the end point
    if ((a = nums(4)))
      path_.CurveTo(a[0].getNum(), a[1].getNum(), a[2].getNum(), a[3].getNum(),
                    a[2].getNum(), a[3].getNum());
    return;
  }
  if (op == "h") return path_.Close();
  if (op == "re") {
    if ((a = nums(4)))
      path_.AppendRect(a[0].getNum(), a[1].getNum(), a[2].getNum(),
                       a[3].getNum());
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
  // Only the rule is noted. The path stays as it is, so the painting operator that follows still
  // finds it, and that operator may be n when nothing is to be drawn.
  if (op == "W") {
    pending_clip_ = kFillWinding;
    return;
  }
  if (op == "W*") {
    pending_clip_ = kFillEvenOdd;
    return;
  }

  // text
  if (op == "BT") return BeginText();
  if (op == "ET") return EndText();
  if (op == "Tc") {
    if ((a = nums(1))) state_.char_space = a[0].getNum();
    return;
  }
  if (op == "Tw") {
    if ((a = nums(1))) state_.word_space = a[0].getNum();
    return;
  }
  // The operand is a percentage and the state holds a factor: 80 is stored as 0.8, which
  // ShowPieces multiplies into horizontal advances.
  if (op == "Tz") {
    if ((a = nums(1))) state_.horizontal_scale = a[0].getNum() / 100;
    return;
  }
  if (op == "TL") {
    if ((a = nums(1))) state_.leading = a[0].getNum();
    return;
  }
  if (op == "Ts") {
    if ((a = nums(1))) state_.rise = a[0].getNum();
    return;
  }
  if (op == "Tr") {
    if ((a = nums(1))) state_.render_mode = static_cast<int>(a[0].getNum());
    return;
  }
  if (op == "Tf") {
    if ((a = take(2)) && a[0].isName() && a[1].isNum())
      SetFont(a[0], a[1].getNum());
    return;
  }
  if (op == "Td") {
    if ((a = nums(2))) NextLine(a[0].getNum(), a[1].getNum());
    return;
  }
  // The offset also sets the leading, with its sign turned: 0 -14 TD stores a leading of 14 and
  // moves down by 14, and a later T* repeats the same step.
  if (op == "TD") {
    if ((a = nums(2))) {
      state_.leading = -a[1].getNum();
      NextLine(a[0].getNum(), a[1].getNum());
    }
    return;
  }
  // Replaces both matrices instead of multiplying into them. The line matrix must follow, or the
  // next Td would start from the old line.
  if (op == "Tm") {
    if ((a = nums(6))) {
      text_matrix_ = {a[0].getNum(), a[1].getNum(), a[2].getNum(),
                      a[3].getNum(), a[4].getNum(), a[5].getNum()};
      line_matrix_ = text_matrix_;
    }
    return;
  }
  if (op == "T*") return NextLine(0, -state_.leading);
  if (op == "Tj") {
    if ((a = take(1)) && a[0].isString()) ShowText(a[0]);
    return;
  }
  if (op == "TJ") {
    if ((a = take(1)) && a[0].isArray()) ShowTextArray(a[0]);
    return;
  }
  // The string is checked before the line moves, so a bad operand leaves the text position alone.
  if (op == "'") {
    if ((a = take(1)) && a[0].isString()) {
      NextLine(0, -state_.leading);
      ShowText(a[0]);
    }
    return;
  }
  // Word spacing comes before character spacing in the operands. Both stay in force for later
  // text, and both are set before ShowText reads them.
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
  if (op == "Do") {
    if ((a = take(1)) && a[0].isName()) DoXObject(a[0]);
    return;
  }
  // Takes nothing from the operand stack: the dictionary and the data are read from the parser
  // directly.
  if (op == "BI") return InlineImage();
  if (op == "sh") {
    if ((a = take(1)) && a[0].isName()) PaintShading(a[0]);
    return;
  }

  // marked content
  if (op == "BMC") return BeginMarked(args, false);
  if (op == "BDC") return BeginMarked(args, true);
  if (op == "EMC") return EndMarked();
  // MP, DP, BX, EX, d0, d1 and unknown operators change nothing here
}

}  // namespace pdf_engine
