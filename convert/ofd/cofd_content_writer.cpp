/*
 * Turns a page's object model into an OFD XML element tree. WriteContent walks the layers, and
 * WriteBlockChildren picks a writer for each object by its type. The object writers first call
 * WriteObjectCommon for shared attributes, colours, actions and clips, then add their own parts.
 * Nested blocks and pattern cells lead back to WriteBlockChildren, and clip areas lead back to the
 * path and text writers, so the calls nest as deep as the model does. Many attributes are left out
 * at their defaults, and an object with a DrawParam is compared with that instead of with fixed
 * values.
 */
#include "ofd/cofd_content_writer.h"

#include <charconv>
#include <cmath>

#include "ofd/cofd_clips.h"
#include "ofd/cofd_color.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_shading.h"
#include "ofd/cofd_text_object.h"
#include "ofd/ofd_codecs.h"
#include "ofd/ofd_number_text.h"
#include "ofd/ofd_path_data.h"
#include "ofd/ofd_xml.h"

namespace {

// Everything this writer puts in an attribute through these is ASCII
// (numbers, keywords), the same bytes in the ANSI code page and in UTF-8,
// so it goes into the tree as it stands, without a code-page conversion.
void SetAscii(ICA_XMLNode* element, const char* name, const char* value) { element->SetAttributeUTF8(name, value); }

// As "%i" writes it.
void SetInt(ICA_XMLNode* element, const char* name, int value) {
  // The longest int, -2147483648, takes 11 characters, so the conversion always fits. to_chars
  // adds no terminator; the last byte is held back for the 0 written here.
  char text[16];
  *std::to_chars(text, text + sizeof text - 1, value).ptr = 0;
  element->SetAttributeUTF8(name, text);
}

void SetNumber(ICA_XMLNode* element, const char* name, float value) {
  SetAscii(element, name, FormatNumber(value));
}

bool Differs(float a, float b) { return std::fabs(a - b) > 0.0001f; }

// Differences between neighbouring positions, sized once.
CCA_ArrayTemplate<float> Steps(const CCA_ArrayTemplate<float>& positions) {
  CCA_ArrayTemplate<float> steps;
  const int n = positions.GetSize() - 1;
  // Positions 10, 15, 22 give the steps 5 and 7. With one position or none the result is empty,
  // and the caller then leaves the Delta attribute out.
  if (n < 1 || !steps.SetSize(n)) return steps;
  for (int i = 0; i < n; ++i) steps[i] = positions[i + 1] - positions[i];
  return steps;
}

}  // namespace

// A null page gives an empty Content element, not null. The element is returned without being
// attached to a parent here.
ICA_XMLNode* COFD_ContentWriter::WriteContent(COFD_Page* page) {
  ICA_XMLNode* content = OFD_CreateElement("Content");
  if (!content || !page) return content;
  for (int i = 0; i < page->GetLayerCount(); ++i) {
    COFD_Layer* layer = page->GetLayer(i);
    ICA_XMLNode* element = OFD_AppendChild(content, "Layer");
    // A layer of another type gets no Type attribute.
    if (layer->GetLayerType() == COFD_Layer::kBackground) SetAscii(element, "Type", "Background");
    else if (layer->GetLayerType() == COFD_Layer::kForeground) SetAscii(element, "Type", "Foreground");
    // An ID of 0 means that there is no DrawParam; the same test is used for objects.
    if (layer->m_DrawParamID) SetInt(element, "DrawParam", static_cast<int>(layer->m_DrawParamID));
    WriteBlockChildren(layer, element);
  }
  return content;
}

// The caller chooses the element name. A null block still yields the empty element.
ICA_XMLNode* COFD_ContentWriter::WriteBlockElement(COFD_PageBlock* block, const char* name) {
  ICA_XMLNode* element = OFD_CreateElement(name);
  if (element && block) WriteBlockChildren(block, element);
  return element;
}

// Serves layers, nested page blocks and pattern cells alike, so the ID written here lands on
// whichever element the caller passes.
void COFD_ContentWriter::WriteBlockChildren(COFD_PageBlock* block, ICA_XMLNode* element) {
  if (!block || !element) return;
  // A Layer's ID comes first; it is an attribute like the others.
  if (block->GetID()) SetInt(element, "ID", static_cast<int>(block->GetID()));
  // Elements are appended in object order, so the sequence of the block is kept in the XML.
  for (int i = 0; i < block->GetObjectCount(); ++i) {
    COFD_PageObject* object = block->GetObjectAt(i);
    // The casts below are unchecked: GetType must agree with the real class of the object. A new
    // object type needs its own case here, or it is dropped without a trace.
    switch (object->GetType()) {
      case OFD_OBJ_IMAGE:
        WriteImageObject(static_cast<COFD_ImageObject*>(object), OFD_AppendChild(element, "ImageObject"));
        break;
      case OFD_OBJ_PATH:
        WritePathObject(static_cast<COFD_PathObject*>(object), OFD_AppendChild(element, "PathObject"));
        break;
      case OFD_OBJ_TEXT:
        WriteTextObject(static_cast<COFD_TextObject*>(object), OFD_AppendChild(element, "TextObject"));
        break;
      case OFD_OBJ_VIDEO:
        WriteVideoObject(static_cast<COFD_VideoObject*>(object), OFD_AppendChild(element, "VideoObject"));
        break;
      case OFD_OBJ_COMPOSITE: {
        // A composite is written as a reference: the unit's ID goes out, its content does not.
        ICA_XMLNode* child = OFD_AppendChild(element, "CompositeObject");
        WriteObjectCommon(object, child);
        auto* composite = static_cast<COFD_CompositeObject*>(object);
        if (composite->m_unit) SetInt(child, "ResourceID", composite->m_unit->GetID());
        break;
      }
      case OFD_OBJ_SVG:
        WriteObjectCommon(object, OFD_AppendChild(element, "SvgObject"));
        break;
      case OFD_OBJ_BLOCK:
        // A nested block gets no common attributes; the recursive call writes its ID and its
        // children.
        WriteBlockChildren(static_cast<COFD_PageBlock*>(object), OFD_AppendChild(element, "PageBlock"));
        break;
      default:
        break;
    }
  }
}

// Line attributes follow one of two paths. With a DrawParam they are compared with its values and
// only differences go out; without one they are compared with the fixed defaults at the end of the
// method.
void COFD_ContentWriter::WriteGraphicAttributes(COFD_PageObject* object, ICA_XMLNode* element) {
  if (object->GetID()) SetInt(element, "ID", static_cast<int>(object->GetID()));
  if (!object->m_Name.IsEmpty()) element->SetAttributeW("Name", object->m_Name.GetCStr());
  if (!object->m_Visible) SetAscii(element, "Visible", "false");
  // A CTM equal to a default-constructed matrix is left out; clip areas and patterns use the same
  // test.
  if (object->m_CTM != CCA_Matrix()) SetAscii(element, "CTM", FormatCTM(object->m_CTM));
  if (!object->m_Boundary.IsEmpty()) SetAscii(element, "Boundary", FormatBox(object->m_Boundary));
  if (object->m_Alpha != 255) SetInt(element, "Alpha", object->m_Alpha);
  // Formatted once, because the text serves for the empty test, the comparison and the output.
  // DrawParamLines formats its pattern with the same flag, so equal patterns give equal text.
  const CCA_String dash = FormatFloatArray(object->m_DashPattern, false);
  if (object->m_DrawParamID) {
    SetInt(element, "DrawParam", static_cast<int>(object->m_DrawParamID));
    LineDefaults reference;
    if (!DrawParamLines(object, &reference)) return;
    if (Differs(object->m_LineWidth, reference.width)) SetNumber(element, "LineWidth", object->m_LineWidth);
    if (object->m_Cap != reference.cap && (object->m_Cap == 1 || object->m_Cap == 2))
      SetAscii(element, "Cap", object->m_Cap == 1 ? "Round" : "Square");
    if (object->m_Join != reference.join && (object->m_Join == 1 || object->m_Join == 2))
      SetAscii(element, "Join", object->m_Join == 1 ? "Round" : "Bevel");
    // A miter limit has an effect only on miter joins, which are join 0 here, so it is left out
    // for round and bevel joins.
    if (Differs(object->m_MiterLimit, reference.miterLimit) && object->m_Join == 0)
      SetNumber(element, "MiterLimit", object->m_MiterLimit);
    if (!dash.IsEmpty() && dash != reference.dash) SetAscii(element, "DashPattern", dash);
    // An offset means nothing without dashes, hence the test on the pattern. It is compared
    // separately, so an object may override the offset alone and keep the DrawParam's pattern.
    if (!dash.IsEmpty() && Differs(object->m_DashOffset, reference.dashOffset))
      SetNumber(element, "DashOffset", object->m_DashOffset);
    return;
  }
  // Without a DrawParam, 0.353 is the default width and 3.528 the default miter limit. A width of
  // 0.5 is written, 0.353 is not. WriteBorder uses the same default width, so keep the two in
  // step.
  if (Differs(object->m_LineWidth, 0.353f)) SetNumber(element, "LineWidth", object->m_LineWidth);
  if (object->m_Cap == 1 || object->m_Cap == 2) SetAscii(element, "Cap", object->m_Cap == 1 ? "Round" : "Square");
  if (object->m_Join == 1 || object->m_Join == 2)
    SetAscii(element, "Join", object->m_Join == 1 ? "Round" : "Bevel");
  if (Differs(object->m_MiterLimit, 3.528f) && object->m_Join == 0)
    SetNumber(element, "MiterLimit", object->m_MiterLimit);
  if (object->m_DashOffset > 0.0001f && !dash.IsEmpty()) SetNumber(element, "DashOffset", object->m_DashOffset);
  if (!dash.IsEmpty()) SetAscii(element, "DashPattern", dash);
}

// The order of calls fixes the order of child elements: colours, then Actions, then Clips, and
// only after them whatever the specific writer appends. The null test covers this method alone;
// image, path and video writers use both pointers afterwards and need them non-null.
void COFD_ContentWriter::WriteObjectCommon(COFD_PageObject* object, ICA_XMLNode* element) {
  if (!object || !element) return;
  WriteGraphicAttributes(object, element);
  WriteColors(object, element);
  if (object->GetActions()) WriteActions(object->GetActions(), OFD_AppendChild(element, "Actions"));
  WriteObjectClips(object, element);
}

// Also runs for videos, through WriteVideoObject. The type test before the Border keeps a video
// from getting two Border elements, since its own border is written by the caller.
void COFD_ContentWriter::WriteImageObject(COFD_ImageObject* object, ICA_XMLNode* element) {
  WriteObjectCommon(object, element);
  // Resources are written by ID only; a null pointer leaves the attribute out.
  if (object->m_ResourceID) SetInt(element, "ResourceID", object->m_ResourceID->GetID());
  if (object->m_Substitution) SetInt(element, "Substitution", object->m_Substitution->GetID());
  if (object->m_ImageMask) SetInt(element, "ImageMask", object->m_ImageMask->GetID());
  // Image borders are kept like video borders, so that a read and write
  // loses none.
  if (object->GetType() == OFD_OBJ_IMAGE && object->HasBorder())
    WriteBorder(object->Border(), OFD_AppendChild(element, "Border"));
}

void COFD_ContentWriter::WriteVideoObject(COFD_VideoObject* object, ICA_XMLNode* element) {
  WriteImageObject(object, element);
  if (!object->m_Title.IsEmpty()) element->SetAttributeW("Title", object->m_Title.GetCStr());
  // Unlike an image border, this one is written unconditionally, even when all its values are
  // defaults.
  WriteBorder(object->m_videoBorder, OFD_AppendChild(element, "Border"));
}

void COFD_ContentWriter::WriteBorder(const COFD_Border& border, ICA_XMLNode* element) {
  if (Differs(border.m_LineWidth, 0.353f)) SetNumber(element, "LineWidth", border.m_LineWidth);
  // Radii and the dash offset are tested as greater than the tolerance, so zero and negative
  // values are both left out.
  if (border.m_HorizonalCornerRadius > 0.0001f)
    SetNumber(element, "HorizonalCornerRadius", border.m_HorizonalCornerRadius);
  if (border.m_VerticalCornerRadius > 0.0001f) SetNumber(element, "VerticalCornerRadius", border.m_VerticalCornerRadius);
  if (border.m_DashOffset > 0.0001f) SetNumber(element, "DashOffset", border.m_DashOffset);
  if (border.m_DashPattern.GetSize()) SetAscii(element, "DashPattern", FormatFloatArray(border.m_DashPattern, false));
  // Adds the BorderColor child after the attributes, whether or not the border has a colour.
  WriteBorderColor(border, element);
}

void COFD_ContentWriter::WritePathObject(COFD_PathObject* object, ICA_XMLNode* element) {
  WriteObjectCommon(object, element);
  // A path is stroked and not filled by default, so only the opposite values are written. Text has
  // the reverse defaults; see WriteTextObject.
  if (!object->m_Stroke) SetAscii(element, "Stroke", "false");
  if (object->m_Fill) SetAscii(element, "Fill", "true");
  // Rule 1 is even-odd. Another value writes nothing and leaves the reader's default in force.
  if (object->m_Rule == 1) SetAscii(element, "Rule", "Even-Odd");
  // A path without points gets no AbbreviatedData element at all, rather than an empty one.
  if (object->m_path.GetPointCount() > 0)
    OFD_AppendChild(element, "AbbreviatedData")->SetTextUTF8(FormatAbbreviatedData(&object->m_path));
}

// ---- Actions -------------------------------------------------------------------------

void COFD_ContentWriter::WriteActions(const COFD_ActionArray* actions, ICA_XMLNode* element) {
  if (!actions || !element) return;
  // Slot 0 is a placeholder so that event codes 1 to 3 index the table directly; code 3 gives
  // "CLICK". The range test below keeps the null entry from being used.
  static const char* const kEvents[] = {nullptr, "DO", "PO", "CLICK"};
  for (int i = 0; i < actions->GetSize(); ++i) {
    const COFD_Action* action = (*actions)[i];
    ICA_XMLNode* child = OFD_AppendChild(element, "Action");
    if (action->m_event >= 1 && action->m_event <= 3) SetAscii(child, "Event", kEvents[action->m_event]);
    // WriteRegion builds a separate element, which is then handed to the Action. It is appended
    // before the element for the action kind.
    if (action->m_region.GetPointCount() > 0) OFD_Adopt(child, WriteRegion(&action->m_region));
    // Each type code must match the class it is cast to. An unknown type leaves an Action that
    // holds only its event and region.
    switch (action->m_type) {
      case OFD_ACTION_GOTO: WriteGoto(static_cast<const COFD_ActionGoto*>(action), child); break;
      case OFD_ACTION_URI: WriteURI(static_cast<const COFD_ActionURI*>(action), child); break;
      case OFD_ACTION_SOUND: WriteSound(static_cast<const COFD_ActionSound*>(action), child); break;
      case OFD_ACTION_MOVIE: WriteMovie(static_cast<const COFD_ActionMovie*>(action), child); break;
      case OFD_ACTION_GOTOA: {
        auto* gotoA = static_cast<const COFD_ActionGotoA*>(action);
        ICA_XMLNode* kind = OFD_AppendChild(child, "GotoA");
        SetInt(kind, "AttachID", gotoA->m_attachID);
        // Written for both values, unlike most flags here, which appear only when they differ from
        // the default.
        SetAscii(kind, "NewWindow", gotoA->m_newWindow ? "true" : "false");
        break;
      }
      default: break;
    }
  }
}

void COFD_ContentWriter::WriteGoto(const COFD_ActionGoto* action, ICA_XMLNode* element) {
  ICA_XMLNode* kind = OFD_AppendChild(element, "Goto");
  // A bookmark takes precedence: once it is written, page, position and zoom of the action are
  // ignored.
  if (!action->m_bookmark.IsEmpty()) {
    OFD_AppendChild(kind, "Bookmark")->SetAttributeW("Name", action->m_bookmark.GetCStr());
    return;
  }
  ICA_XMLNode* dest = OFD_AppendChild(kind, "Dest");
  // m_destType is the index into this table, from 0 for "XYZ" to 4 for "FitR". Values outside it
  // write no Type.
  static const char* const kTypes[] = {"XYZ", "Fit", "FitH", "FitV", "FitR"};
  if (action->m_destType >= 0 && action->m_destType <= 4) SetAscii(dest, "Type", kTypes[action->m_destType]);
  // Zero counts as not set in all the fields below. A target with left 0 and top 50 gets Top
  // alone. The float tests are exact, without the tolerance of Differs.
  if (action->m_pageNum) SetInt(dest, "PageNum", action->m_pageNum);
  if (action->m_left != 0) SetNumber(dest, "Left", action->m_left);
  if (action->m_top != 0) SetNumber(dest, "Top", action->m_top);
  if (action->m_right != 0) SetNumber(dest, "Right", action->m_right);
  if (action->m_bottom != 0) SetNumber(dest, "Bottom", action->m_bottom);
  if (action->m_zoom != 0) SetNumber(dest, "Zoom", action->m_zoom);
  if (action->m_pageID) SetInt(dest, "PageID", action->m_pageID);
}

void COFD_ContentWriter::WriteURI(const COFD_ActionURI* action, ICA_XMLNode* element) {
  ICA_XMLNode* kind = OFD_AppendChild(element, "URI");
  // The URI attribute is written even when it is empty; Base is optional.
  kind->SetAttributeW("URI", action->m_uri.GetCStr());
  if (!action->m_base.IsEmpty()) kind->SetAttributeW("Base", action->m_base.GetCStr());
}

void COFD_ContentWriter::WriteSound(const COFD_ActionSound* action, ICA_XMLNode* element) {
  ICA_XMLNode* kind = OFD_AppendChild(element, "Sound");
  SetInt(kind, "ResourceID", action->m_resourceID);
  // 100 is the default volume. Volume 0 differs from it and is written, so a muted sound stays
  // muted.
  if (action->m_volume != 100) SetInt(kind, "Volume", action->m_volume);
  if (action->m_repeat) SetAscii(kind, "Repeat", "true");
  if (action->m_synchronous) SetAscii(kind, "Synchronous", "true");
}

void COFD_ContentWriter::WriteMovie(const COFD_ActionMovie* action, ICA_XMLNode* element) {
  ICA_XMLNode* kind = OFD_AppendChild(element, "Movie");
  SetInt(kind, "ResourceID", action->m_resourceID);
  // As with the event names, slot 0 is a placeholder: operator 2 gives "Pause", and operator 0
  // writes no attribute.
  static const char* const kOperators[] = {nullptr, "Stop", "Pause", "Resume"};
  if (action->m_operator >= 1 && action->m_operator <= 3) SetAscii(kind, "Operator", kOperators[action->m_operator]);
}

// ---- Colours ---------------------------------------------------------------------------

namespace {

// The colour space sets the number of components: an RGB colour gives three numbers, a CMYK colour
// four. Without a space the text is empty.
CCA_String ValueText(COFD_Color* color) {
  const int count = color->GetColorSpace() ? color->GetColorSpace()->GetComponentCount() : 0;
  COFD_NumberText text;
  for (int k = 0; k < count; ++k) text.Int(color->GetComponent(k));
  return text.ToString();
}

// Decides how a colour is written: as Index when its space has palette entries, otherwise as
// Value.
bool HasPalette(COFD_Color* color) {
  return color->GetColorSpace() && color->GetColorSpace()->GetPalette().GetSize() > 0;
}

// Path colours at their defaults are not written.
bool IsPathDefault(COFD_Color* color, bool fill) {
  // The default fill is fully transparent and the default stroke is opaque black. The whole ARGB
  // value is compared, so a transparent white fill, 0x00FFFFFF, is still written. A pattern, a
  // shading or a missing colour space rules the default out.
  if (color->GetPattern() || color->GetShading() || !color->GetColorSpace()) return false;
  return color->GetARGB() == (fill ? 0x00000000u : 0xFF000000u);
}

}  // namespace

// Looks the DrawParam up through the object's page. Without a page or a matching ID it returns
// false and leaves *out unchanged.
bool COFD_ContentWriter::DrawParamLines(COFD_PageObject* object, LineDefaults* out) {
  COFD_Page* page = object->GetPage();
  COFD_DrawParam* param = page ? page->GetDrawParam(static_cast<int>(object->m_DrawParamID)) : nullptr;
  if (!param) return false;
  out->width = param->m_lineWidth;
  out->cap = param->m_cap;
  out->join = param->m_join;
  out->miterLimit = param->m_miterLimit;
  out->dashOffset = param->m_dashOffset;
  out->dash = FormatFloatArray(param->m_dashPattern, false);
  return true;
}

// Keeps the two element names in one place, for colours written whole and for those written as
// differences.
ICA_XMLNode* COFD_ContentWriter::WriteColorElement(ICA_XMLNode* parent, bool fill) {
  return OFD_AppendChild(parent, fill ? "FillColor" : "StrokeColor");
}

void COFD_ContentWriter::WriteColors(COFD_PageObject* object, ICA_XMLNode* element) {
  // Only paths have their default colours skipped; for text and other objects a colour that is set
  // is written even if it is black.
  const bool isPath = object->GetType() == OFD_OBJ_PATH;
  // Fill stands first, so FillColor precedes StrokeColor in the output; the loop takes k == 0 as
  // fill.
  COFD_Color* colors[2] = {object->GetFillColor(), object->GetStrokeColor()};
  COFD_DrawParam* param = nullptr;
  if (object->m_DrawParamID && object->GetPage())
    param = object->GetPage()->GetDrawParam(static_cast<int>(object->m_DrawParamID));
  for (int k = 0; k < 2; ++k) {
    const bool fill = k == 0;
    COFD_Color* color = colors[k];
    if (!color || (isPath && IsPathDefault(color, fill))) continue;
    // With a DrawParam the parent element is passed on, and a colour element appears only if
    // something differs. Without one the colour element is created at once and then filled.
    if (object->m_DrawParamID) {
      COFD_Color* reference = param ? (fill ? param->m_fillColor : param->m_strokeColor) : nullptr;
      // An unresolved DrawParam gives no reference: the colour is written
      // whole.
      WriteColorIn(color, element, fill, reference, true);
    } else {
      WriteColor(color, WriteColorElement(element, fill), fill, nullptr);
    }
  }
}

// The meaning of element depends on reference: with null it is the colour element itself,
// otherwise it is the parent under which a colour element may be created.
void COFD_ContentWriter::WriteColor(COFD_Color* color, ICA_XMLNode* element, bool fill, COFD_Color* reference) {
  WriteColorIn(color, element, fill, reference, reference != nullptr);
}

void COFD_ContentWriter::WriteColorIn(COFD_Color* color, ICA_XMLNode* element, bool fill, COFD_Color* reference,
                                      bool referenceMode) {
  if (!color || !element) return;
  // Whole mode: fill is not used here, since the caller has already created and named the element.
  if (!referenceMode) {
    if (COFD_ColorSpace* space = color->GetColorSpace()) {
      // For a palette space the index is written and the components are not, so a reader needs the
      // same palette to find the colour.
      if (HasPalette(color)) SetInt(element, "Index", static_cast<int>(color->GetIndex()));
      else SetAscii(element, "Value", ValueText(color));
      // A space with ID 0 cannot be referred to, so the attribute is left out.
      if (space->GetID()) SetInt(element, "ColorSpace", space->GetID());
    }
    if (color->GetAlpha() != 255) SetInt(element, "Alpha", color->GetAlpha());
    if (color->GetPattern()) WritePattern(color->GetPattern(), OFD_AppendChild(element, "Pattern"));
    if (color->GetShading()) WriteShadingElement(color->GetShading(), element);
    return;
  }
  ICA_XMLNode* target = nullptr;
  // Creates the colour element at the first difference and returns the same one afterwards. A
  // colour that equals its reference never calls this and leaves no empty element behind.
  auto colorElement = [&]() {
    if (!target) target = WriteColorElement(element, fill);
    return target;
  };
  COFD_ColorSpace* space = color->GetColorSpace();
  COFD_ColorSpace* refSpace = reference ? reference->GetColorSpace() : nullptr;
  if (space && refSpace) {
    if (!HasPalette(color)) {
      // The texts are compared, not the bytes, so the component count matters too: gray 0 and RGB
      // 0, 0, 0 differ and the value is written.
      const CCA_String value = ValueText(color);
      if (value != ValueText(reference)) SetAscii(colorElement(), "Value", value);
    } else if (color->GetIndex() != reference->GetIndex()) {
      SetInt(colorElement(), "Index", static_cast<int>(color->GetIndex()));
    }
    if (space->GetID() != refSpace->GetID()) SetInt(colorElement(), "ColorSpace", space->GetID());
  } else if (space) {
    // Nothing to compare with: the colour is written whole.
    if (HasPalette(color)) SetInt(colorElement(), "Index", static_cast<int>(color->GetIndex()));
    else SetAscii(colorElement(), "Value", ValueText(color));
    if (space->GetID()) SetInt(colorElement(), "ColorSpace", space->GetID());
  }
  // Without a reference the alpha is compared with opaque. Alpha 128 is written in that case, but
  // not against a reference that also has 128.
  const uint8_t refAlpha = reference ? reference->GetAlpha() : 255;
  if (color->GetAlpha() != refAlpha) SetInt(colorElement(), "Alpha", color->GetAlpha());
  if (color->GetPattern()) {
    ICA_XMLNode* pattern = OFD_AppendChild(colorElement(), "Pattern");
    if (!reference || !reference->GetPattern()) WritePattern(color->GetPattern(), pattern);
  }
  if (color->GetShading() && (!reference || !reference->GetShading()))
    WriteShadingElement(color->GetShading(), colorElement());
}

void COFD_ContentWriter::WriteShadingElement(COFD_Shading* shading, ICA_XMLNode* parent) {
  // The order follows GetKind: 0 axial, 1 radial, 2 and 3 the two Gouraud kinds. Reordering the
  // names or the kinds alone would write the wrong element.
  static const char* const kNames[] = {"AxialShd", "RadialShd", "GouraudShd", "LaGouraudShd"};
  const int kind = shading->GetKind();
  if (kind < 0 || kind > 3) return;
  ICA_XMLNode* element = OFD_AppendChild(parent, kNames[kind]);
  if (kind == COFD_Shading::kRadial) {
    auto* radial = static_cast<COFD_RadialShading*>(shading);
    if (radial->m_Eccentricity > 0.0001f) SetNumber(element, "Eccentricity", radial->m_Eccentricity);
    if (radial->m_Angle > 0.0001f) SetNumber(element, "Angle", radial->m_Angle);
    if (radial->m_StartRadius > 0.0001f) SetNumber(element, "StartRadius", radial->m_StartRadius);
    // The end radius is written unconditionally; the other radial values are left out unless they
    // exceed the tolerance.
    SetNumber(element, "EndRadius", radial->m_EndRadius);
  }
  // Axial and radial shadings share the segment form and must leave here, because the cast below
  // holds only for the Gouraud kinds.
  if (kind <= COFD_Shading::kRadial) {
    WriteShading(shading, element);
    return;
  }
  auto* gouraud = static_cast<COFD_GouraudBase*>(shading);
  // Only the lattice kind has rows; its points are a flat list that this number divides.
  if (kind == COFD_Shading::kLaGouraud)
    SetInt(element, "VerticesPerRow", static_cast<COFD_LaGouraudShd*>(shading)->m_VerticesPerRow);
  // Written even when it is 0, whereas WriteShading leaves a zero Extend out.
  SetInt(element, "Extend", gouraud->m_GouraudExtend);
  for (int i = 0; i < gouraud->GetPointCount(); ++i) {
    const COFD_ShadingPoint& p = gouraud->GetPoint(i);
    ICA_XMLNode* point = OFD_AppendChild(element, "Point");
    SetNumber(point, "X", p.x);
    SetNumber(point, "Y", p.y);
    SetInt(point, "EdgeFlag", p.edgeFlag);
    // The null reference makes the new Color element the target itself. The fill argument then has
    // no effect; the same holds for BackColor and for segment colours.
    if (p.color) WriteColor(p.color, OFD_AppendChild(point, "Color"), true, nullptr);
  }
  if (gouraud->GetBackColor()) WriteColor(gouraud->GetBackColor(), OFD_AppendChild(element, "BackColor"), true, nullptr);
}

void COFD_ContentWriter::WriteShading(COFD_Shading* shading, ICA_XMLNode* element) {
  if (!shading || !element) return;
  if (shading->m_MapType == 1) SetAscii(element, "MapType", "Repeat");
  else if (shading->m_MapType == 2) SetAscii(element, "MapType", "Reflect");
  // Map type 0 writes neither MapType nor MapUnit, as the unit matters only when the gradient is
  // repeated or reflected.
  if (shading->m_MapType != 0) SetNumber(element, "MapUnit", shading->m_MapUnit);
  if (shading->m_Extend) SetInt(element, "Extend", shading->m_Extend);
  SetAscii(element, "StartPoint", FormatPos(shading->m_StartPoint.x, shading->m_StartPoint.y));
  SetAscii(element, "EndPoint", FormatPos(shading->m_EndPoint.x, shading->m_EndPoint.y));
  for (int i = 0; i < shading->GetSegmentCount(); ++i) {
    const COFD_ShadingSegment& segment = shading->GetSegment(i);
    ICA_XMLNode* child = OFD_AppendChild(element, "Segment");
    // A segment without a colour still gets its element and position, so the number of segments is
    // kept.
    SetNumber(child, "Position", segment.position);
    if (segment.color) WriteColor(segment.color, OFD_AppendChild(child, "Color"), true, nullptr);
  }
}

void COFD_ContentWriter::WritePattern(COFD_Pattern* pattern, ICA_XMLNode* element) {
  if (!pattern || !element) return;
  SetNumber(element, "Width", pattern->m_Width);
  SetNumber(element, "Height", pattern->m_Height);
  // The step is written only if it is positive and differs from the cell size. With width 10, a
  // step of 12 is written, while 10 and 0 are left out. YStep follows the same rule with the
  // height.
  if (std::fabs(pattern->m_XStep - pattern->m_Width) > 0.001f && pattern->m_XStep > 0.001f)
    SetNumber(element, "XStep", pattern->m_XStep);
  if (std::fabs(pattern->m_YStep - pattern->m_Height) > 0.001f && pattern->m_YStep > 0.001f)
    SetNumber(element, "YStep", pattern->m_YStep);
  // Methods 1 to 3 index the table directly; 0 has no name and writes nothing.
  static const char* const kReflect[] = {nullptr, "Column", "Row", "RowAndColumn"};
  if (pattern->m_ReflectMethod >= 1 && pattern->m_ReflectMethod <= 3)
    SetAscii(element, "ReflectMethod", kReflect[pattern->m_ReflectMethod]);
  if (pattern->m_RelativeTo == 1) SetAscii(element, "RelativeTo", "Page");
  if (pattern->m_CTM != CCA_Matrix()) SetAscii(element, "CTM", FormatCTM(pattern->m_CTM));
  // The cell is a block like any other, so its objects may carry patterns of their own and lead
  // back here.
  if (pattern->GetCellContent()) WriteBlockChildren(pattern->GetCellContent(), OFD_AppendChild(element, "CellContent"));
}

void COFD_ContentWriter::WriteBorderColor(const COFD_Border& border, ICA_XMLNode* element) {
  // The element is created before the colour is tested, so a border without a colour gets an empty
  // BorderColor.
  ICA_XMLNode* color = OFD_AppendChild(element, "BorderColor");
  if (border.m_BorderColor) WriteColor(border.m_BorderColor, color, true, nullptr);
}

// ---- Clips -------------------------------------------------------------------------------

void COFD_ContentWriter::WriteObjectClips(COFD_PageObject* object, ICA_XMLNode* element) {
  // Null means no Clips element; a clip list that exists but is empty still produces one.
  if (!object->GetClips()) return;
  ICA_XMLNode* clips = OFD_AppendChild(element, "Clips");
  // The flag is tied to version 1.1; for other versions the attribute is left out.
  if (m_version.CompareNoCase(u"1.1") == 0) SetAscii(clips, "TransFlag", "false");
  WriteClips(object->GetClips(), clips);
}

void COFD_ContentWriter::WriteClips(COFD_Clips* clips, ICA_XMLNode* element) {
  if (!clips || !element) return;
  for (int i = 0; i < clips->GetClipCount(); ++i) {
    COFD_Clip* clip = clips->GetClip(i);
    ICA_XMLNode* clipElement = OFD_AppendChild(element, "Clip");
    // A clip may hold several areas, and the nesting of Clips, Clip and Area mirrors the model one
    // to one.
    for (int k = 0; k < clip->GetAreaCount(); ++k) {
      COFD_ClipArea* area = clip->GetArea(k);
      ICA_XMLNode* areaElement = OFD_AppendChild(clipElement, "Area");
      if (area->m_CTM != CCA_Matrix()) SetAscii(areaElement, "CTM", FormatCTM(area->m_CTM));
      // Areas use the full object writers, so a clip path or text also carries its own attributes,
      // colours and even clips. Changes to those writers show up here as well.
      if (area->GetPath()) WritePathObject(area->GetPath(), OFD_AppendChild(areaElement, "Path"));
      if (area->GetText()) WriteTextObject(area->GetText(), OFD_AppendChild(areaElement, "Text"));
    }
  }
}

// ---- Text --------------------------------------------------------------------------------

void COFD_ContentWriter::WriteTextObject(COFD_TextObject* object, ICA_XMLNode* element) {
  if (!object || !element) return;
  WriteObjectCommon(object, element);
  if (object->m_font) SetInt(element, "Font", object->m_font->GetID());
  // Size is written unconditionally; the attributes after it appear only when they differ from
  // their defaults.
  SetNumber(element, "Size", object->m_Size);
  // Text is filled and not stroked by default, the reverse of a path.
  if (object->m_Stroke) SetAscii(element, "Stroke", "true");
  if (!object->m_Fill) SetAscii(element, "Fill", "false");
  if (Differs(object->m_HScale, 1)) SetNumber(element, "HScale", object->m_HScale);
  if (object->m_ReadDirection) SetInt(element, "ReadDirection", object->m_ReadDirection);
  if (object->m_CharDirection) SetInt(element, "CharDirection", object->m_CharDirection);
  // 400 is the default weight and is left out.
  if (object->m_Weight != 400) SetInt(element, "Weight", object->m_Weight);
  if (object->m_Italic) SetAscii(element, "Italic", "true");

  // Each TextCode keeps its own element, its CGTransforms before it, so
  // every glyph and substitution stays where it was.
  const COFD_TextCodeArray& codes = object->GetTextCodes();
  for (int k = 0; k < codes.GetSize(); ++k) {
    const COFD_TextCode& code = codes[k];
    for (int t = 0; t < code.transforms.GetSize(); ++t) {
      const COFD_CGTransform& transform = code.transforms[t];
      ICA_XMLNode* cg = OFD_AppendChild(element, "CGTransform");
      SetInt(cg, "CodePosition", transform.codePosition);
      SetInt(cg, "CodeCount", transform.codeCount);
      // Counted from the glyph array itself, so it agrees with the Glyphs list below. With no
      // glyphs the count is 0 and the list is left out.
      SetInt(cg, "GlyphCount", transform.glyphs.GetSize());
      if (transform.glyphs.GetSize()) {
        // Copied into an int array because that is what FormatIntArray is given.
        CCA_ArrayTemplate<int> glyphs;
        for (int g = 0; g < transform.glyphs.GetSize(); ++g) glyphs.Add(static_cast<int>(transform.glyphs[g]));
        OFD_AppendChild(cg, "Glyphs")->SetTextUTF8(FormatIntArray(glyphs));
      }
    }
    // Without text or a start position there is nothing to place, so the TextCode is skipped. Its
    // CGTransforms have already been written above.
    if (code.text.IsEmpty() || !code.x.GetSize() || !code.y.GetSize()) continue;
    ICA_XMLNode* textCode = OFD_AppendChild(element, "TextCode");
    // Only the first position is absolute. X positions 10, 15, 22 become X 10 with the steps 5 and
    // 7 in DeltaX, and Y works the same way.
    SetNumber(textCode, "X", code.x[0]);
    SetNumber(textCode, "Y", code.y[0]);
    const CCA_ArrayTemplate<float> dx = Steps(code.x), dy = Steps(code.y);
    // A single position has no steps and gets no DeltaX. m_compress selects the form in which the
    // list is written.
    if (dx.GetSize()) SetAscii(textCode, "DeltaX", FormatFloatArray(dx, m_compress));
    if (dy.GetSize()) SetAscii(textCode, "DeltaY", FormatFloatArray(dy, m_compress));
    textCode->SetTextW(code.text.GetCStr());
  }
  // Existing TextCodes take precedence: the glyph list is not used even if all of them were
  // skipped above.
  if (codes.GetSize()) return;
  // Built without TextCodes: one from the glyph list.
  const CCA_ArrayTemplate<COFD_TextGlyph>& glyphs = object->GetGlyphs();
  // With neither TextCodes nor glyphs the element keeps its attributes but holds no text.
  if (!glyphs.GetSize()) return;
  ICA_XMLNode* textCode = OFD_AppendChild(element, "TextCode");
  // The first glyph gives the start position; the loop turns the others into steps from their
  // predecessor.
  SetNumber(textCode, "X", glyphs[0].x);
  SetNumber(textCode, "Y", glyphs[0].y);
  CCA_WString text;
  CCA_ArrayTemplate<float> dx, dy;
  for (int i = 0; i < glyphs.GetSize(); ++i) {
    // Each glyph adds one UTF-16 unit, so the text is one unit longer than each step list: five
    // glyphs give four steps.
    text += static_cast<char16_t>(glyphs[i].code);
    // The first glyph has no predecessor; without this test the lines below would read index -1.
    if (i == 0) continue;
    dx.Add(glyphs[i].x - glyphs[i - 1].x);
    dy.Add(glyphs[i].y - glyphs[i - 1].y);
  }
  // Empty for a single glyph, in which case X and Y alone place it.
  if (dx.GetSize()) SetAscii(textCode, "DeltaX", FormatFloatArray(dx, m_compress));
  if (dy.GetSize()) SetAscii(textCode, "DeltaY", FormatFloatArray(dy, m_compress));
  textCode->SetTextW(text.GetCStr());
}
