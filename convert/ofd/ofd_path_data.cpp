/*
 * Converts outlines between CCA_Path and two forms of text: abbreviated data and Region elements.
 * The parsers append to the path they are given, so outlines can be gathered from several calls.
 * The writers walk the point list by index, where a segment covers one point for a move or line,
 * two for a quad, three for a cubic and four for an arc. An arc's points hold the radii, then the
 * rotation in radians with the large-arc flag, then the sweep flag, then the end point; both texts
 * give the rotation in degrees.
 */
#include "ofd/ofd_path_data.h"

#include <cstring>

#include "base/cca_context.h"
#include "base/cca_xml_module.h"
#include "ofd/ofd_codecs.h"
#include "ofd/ofd_number_text.h"
#include "ofd/ofd_xml.h"

namespace {

constexpr float kPi = 3.1415927f;

// strchr also finds the terminating null, so c is tested first; without that the end of the text
// would count as a command.
bool IsCommand(char c) { return c && std::strchr("ABCLMQS", c) != nullptr; }

// The numbers after a command, up to the next command letter.
int ReadNumbers(const char*& p, float* out, int max) {
  // count runs on past max while out is filled up to max at most, and unread slots become 0. The
  // caller can thus use v[0] and v[1] even when n is 0. p is left on the next command letter or
  // the final null, which is what keeps the caller's loop moving.
  int count = 0;
  while (*p && !IsCommand(*p)) {
    while (*p && !IsCommand(*p) && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ','))
      ++p;
    const char* start = p;
    while (*p && !IsCommand(*p) && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != ',')
      ++p;
    if (p > start) {
      if (count < max) out[count] = OFD_TextToFloat(CCA_String(start, static_cast<int>(p - start)));
      ++count;
    }
  }
  for (int i = count; i < max; ++i) out[i] = 0;
  return count;
}

}  // namespace

int ParseAbbreviatedData(const char* text, CCA_Path* path) {
  if (!text || !path) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  // A blank text gives 0. A text with characters but no command letter gives 1 and adds nothing.
  if (!*p) return 0;
  while (*p && !IsCommand(*p)) ++p;
  while (*p) {
    const char command = *p++;
    float v[7];
    const int n = ReadNumbers(p, v, 7);
    switch (command) {
      case 'S': path->StartFigure(v[0], v[1]); break;
      case 'M': path->MoveTo(v[0], v[1]); break;
      case 'L': path->LineTo(v[0], v[1]); break;
      // A curve with too few numbers is lowered to the segment its numbers suffice for: "B 1 2 3
      // 4" is drawn as a quad to (3, 4), and "Q 5 6" as a line to (5, 6).
      case 'Q':
        if (n >= 4) path->QuadTo(v[0], v[1], v[2], v[3]);
        else path->LineTo(v[0], v[1]);
        break;
      case 'B':
        if (n >= 6) path->CubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
        else if (n >= 4) path->QuadTo(v[0], v[1], v[2], v[3]);
        else path->LineTo(v[0], v[1]);
        break;
      case 'A':
        // The numbers are both radii, the rotation, the large-arc and sweep flags and the end
        // point. A rotation of 90 is passed on as about 1.57.
        path->ArcTo(v[0], v[1], v[2] * kPi / 180, static_cast<int>(v[3]), static_cast<int>(v[4]), v[5], v[6]);
        break;
      case 'C': path->ClosePath(); break;
    }
  }
  return 1;
}

CCA_String FormatAbbreviatedData(const CCA_Path* path) {
  if (!path) return CCA_String();
  COFD_NumberText out;
  const int n = path->GetPointCount();
  for (int i = 0; i < n;) {
    const CCA_PathPoint& pt = path->GetPoint(i);
    // Stays -1 when nothing was written, so a cut-short segment cannot add a "C" or read a point
    // past the end.
    int last = -1;
    switch (pt.Kind()) {
      case CA_PATH_MOVE:
        out.Word("M").Number(pt.x).Number(pt.y);
        last = i;
        break;
      case CA_PATH_LINE:
        out.Word("L").Number(pt.x).Number(pt.y);
        last = i;
        break;
      case CA_PATH_QUAD:
        if (i + 1 < n) {
          const CCA_PathPoint& e = path->GetPoint(i + 1);
          out.Word("Q").Number(pt.x).Number(pt.y).Number(e.x).Number(e.y);
          last = i + 1;
        }
        break;
      case CA_PATH_CUBIC:
        if (i + 2 < n) {
          const CCA_PathPoint& c2 = path->GetPoint(i + 1);
          const CCA_PathPoint& e = path->GetPoint(i + 2);
          out.Word("B").Number(pt.x).Number(pt.y).Number(c2.x).Number(c2.y).Number(e.x).Number(e.y);
          last = i + 2;
        }
        break;
      case CA_PATH_ARC:
        if (i + 3 < n) {
          const CCA_PathPoint& p1 = path->GetPoint(i + 1);
          const CCA_PathPoint& p2 = path->GetPoint(i + 2);
          const CCA_PathPoint& e = path->GetPoint(i + 3);
          out.Word("A").Number(pt.x).Number(pt.y).Number(p1.x * 180 / kPi).Number(p1.y).Number(p2.x);
          out.Number(e.x).Number(e.y);
          last = i + 3;
        }
        break;
    }
    // The close flag is read from the segment's last point: for a cubic starting at index 4 that
    // is point 6, not point 4.
    if (last >= 0 && (path->GetPoint(last).flags & 0xFF) == CA_PATH_CLOSE) out.Word("C");
    // A segment cut short by the end of the path still consumes its points.
    i += pt.Kind() == CA_PATH_QUAD ? 2 : pt.Kind() == CA_PATH_CUBIC ? 3 : pt.Kind() == CA_PATH_ARC ? 4 : 1;
  }
  out.EndWithSpace();
  return out.ToString();
}

int ParseRegion(ICA_XMLNode* region, CCA_Path* path) {
  if (!region || !path || region->GetName() != "Region") return 0;
  for (int a = 0; a < region->GetChildCount(); ++a) {
    ICA_XMLNode* area = region->GetChild(a);
    // An Area without segments is passed over before its Start is read, so it leaves no lone point
    // in the path.
    if (!area || area->GetName() != "Area" || area->GetChildCount() == 0) continue;
    float x = 0, y = 0;
    ParsePos(area->GetAttribute("Start", "0 0"), &x, &y);
    path->StartFigure(x, y);
    for (int c = 0; c < area->GetChildCount(); ++c) {
      ICA_XMLNode* seg = area->GetChild(c);
      const CCA_String name = seg->GetName();
      // Zeroed for each segment, so no coordinates carry over from the one before.
      float p[6] = {};
      if (name == "Line") {
        ParsePos(seg->GetAttribute("Point1"), &p[0], &p[1]);
        path->LineTo(p[0], p[1]);
      } else if (name == "QuadraticBezier") {
        ParsePos(seg->GetAttribute("Point1"), &p[0], &p[1]);
        ParsePos(seg->GetAttribute("Point2"), &p[2], &p[3]);
        path->QuadTo(p[0], p[1], p[2], p[3]);
      } else if (name == "CubicBezier") {
        ParsePos(seg->GetAttribute("Point1"), &p[0], &p[1]);
        ParsePos(seg->GetAttribute("Point2"), &p[2], &p[3]);
        ParsePos(seg->GetAttribute("Point3"), &p[4], &p[5]);
        path->CubicTo(p[0], p[1], p[2], p[3], p[4], p[5]);
      } else if (name == "Arc") {
        ParsePos(seg->GetAttribute("EndPoint"), &p[0], &p[1]);
        CCA_ArrayTemplate<float> size = ParseFloatArray(seg->GetAttribute("EllipseSize"), false);
        float rx = 0, ry = 0;
        if (size.GetSize() == 1) rx = ry = size[0];
        else if (size.GetSize() >= 2) rx = size[0], ry = size[1];
        // An ellipse without extent cannot be drawn as an arc, so it becomes a straight line to
        // the end point. A missing size ends here too, while a single number serves as both radii.
        // The continue skips to the next segment; the Area is still closed afterwards.
        if (rx == 0 || ry == 0) {
          path->LineTo(p[0], p[1]);
          continue;
        }
        const float angle = seg->GetAttributeFloat("RotationAngle", 0);
        path->ArcTo(rx, ry, angle * kPi / 180, seg->GetAttributeBool("LargeArc", false) ? 1 : 0,
                    seg->GetAttributeBool("SweepDirection", false) ? 1 : 0, p[0], p[1]);
      }
    }
    path->ClosePath();
  }
  return 1;
}

ICA_XMLNode* WriteRegion(const CCA_Path* path) {
  ICA_XMLNode* region = OFD_CreateElement("Region");
  if (!region) return nullptr;
  ICA_XMLNode* area = OFD_AppendChild(region, "Area");
  area->SetAttribute("Start", "0 0");
  // An Area stays linked while it is being filled; one left without
  // children is reused, and dropped at the end.
  auto endArea = [&]() {
    // An empty Area is kept as the current one, so several moves in a row just overwrite its Start
    // instead of leaving empty Areas behind.
    if (area->GetChildCount() == 0) return;
    area = OFD_AppendChild(region, "Area");
  };
  const int n = path ? path->GetPointCount() : 0;
  for (int i = 0; i < n;) {
    const CCA_PathPoint& pt = path->GetPoint(i);
    const int kind = pt.Kind();
    // The step is taken from the kind alone, so a segment cut short by the end of the path moves i
    // past n and ends the loop.
    int length = kind == CA_PATH_QUAD ? 2 : kind == CA_PATH_CUBIC ? 3 : kind == CA_PATH_ARC ? 4 : 1;
    int last = i;
    // A new figure means a new Area, because ParseRegion closes an Area at its end and reads one
    // Start for it.
    if (kind == CA_PATH_MOVE || (pt.flags & 0xFF) == CA_PATH_FIGURE) {
      endArea();
      area->SetAttribute("Start", FormatPos(pt.x, pt.y));
    } else if (kind == CA_PATH_LINE) {
      OFD_AppendChild(area, "Line")->SetAttribute("Point1", FormatPos(pt.x, pt.y));
    } else if (kind == CA_PATH_QUAD && i + 1 < n) {
      const CCA_PathPoint& e = path->GetPoint(i + 1);
      ICA_XMLNode* q = OFD_AppendChild(area, "QuadraticBezier");
      q->SetAttribute("Point1", FormatPos(pt.x, pt.y));
      q->SetAttribute("Point2", FormatPos(e.x, e.y));
      last = i + 1;
    } else if (kind == CA_PATH_CUBIC && i + 2 < n) {
      const CCA_PathPoint& c2 = path->GetPoint(i + 1);
      const CCA_PathPoint& e = path->GetPoint(i + 2);
      ICA_XMLNode* c = OFD_AppendChild(area, "CubicBezier");
      c->SetAttribute("Point1", FormatPos(pt.x, pt.y));
      c->SetAttribute("Point2", FormatPos(c2.x, c2.y));
      c->SetAttribute("Point3", FormatPos(e.x, e.y));
      last = i + 2;
    } else if (kind == CA_PATH_ARC && i + 3 < n) {
      const CCA_PathPoint& p1 = path->GetPoint(i + 1);
      const CCA_PathPoint& p2 = path->GetPoint(i + 2);
      const CCA_PathPoint& e = path->GetPoint(i + 3);
      ICA_XMLNode* arc = OFD_AppendChild(area, "Arc");
      CCA_ArrayTemplate<float> size;
      size.Add(pt.x);
      size.Add(pt.y);
      arc->SetAttribute("EllipseSize", FormatFloatArray(size, false));
      arc->SetAttributeFloat("RotationAngle", p1.x * 180 / kPi);
      arc->SetAttributeBool("LargeArc", p1.y > 0);
      arc->SetAttributeBool("SweepDirection", p2.x > 0);
      arc->SetAttribute("EndPoint", FormatPos(e.x, e.y));
      last = i + 3;
    } else {
      last = -1;
    }
    // A closing segment ends its Area; the Region form has no close element of its own. A move is
    // left out, as it has just set up the Area that the next segments go into.
    if (last >= 0 && kind != CA_PATH_MOVE && (path->GetPoint(last).flags & 0xFF) == CA_PATH_CLOSE) endArea();
    i += length;
  }
  // Left over after a closed last figure, or when the path is null or empty; the result is then a
  // Region without that Area.
  if (area->GetChildCount() == 0) region->RemoveChild(area);
  return region;
}
