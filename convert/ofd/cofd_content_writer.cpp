#include "ofd/cofd_content_writer.h"

#include <cmath>

#include "ofd/cofd_page.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource.h"
#include "ofd/ofd_codecs.h"
#include "ofd/ofd_path_data.h"
#include "ofd/ofd_xml.h"

namespace {

void SetNumber(ICA_XMLNode* element, const char* name, float value) {
  element->SetAttribute(name, FormatNumber(value));
}

bool Differs(float a, float b) { return std::fabs(a - b) > 0.0001f; }

}  // namespace

ICA_XMLNode* COFD_ContentWriter::WriteContent(COFD_Page* page) {
  ICA_XMLNode* content = OFD_CreateElement("Content");
  if (!content || !page) return content;
  for (int i = 0; i < page->GetLayerCount(); ++i) {
    COFD_Layer* layer = page->GetLayer(i);
    ICA_XMLNode* element = OFD_AppendChild(content, "Layer");
    if (layer->GetLayerType() == COFD_Layer::kBackground) element->SetAttribute("Type", "Background");
    else if (layer->GetLayerType() == COFD_Layer::kForeground) element->SetAttribute("Type", "Foreground");
    if (layer->m_DrawParamID) element->SetAttributeInt("DrawParam", static_cast<int>(layer->m_DrawParamID));
    WriteBlockChildren(layer, element);
  }
  return content;
}

ICA_XMLNode* COFD_ContentWriter::WriteBlockElement(COFD_PageBlock* block, const char* name) {
  ICA_XMLNode* element = OFD_CreateElement(name);
  if (element && block) WriteBlockChildren(block, element);
  return element;
}

void COFD_ContentWriter::WriteBlockChildren(COFD_PageBlock* block, ICA_XMLNode* element) {
  if (!block || !element) return;
  // A Layer's ID comes first; it is an attribute like the others.
  if (block->GetID()) element->SetAttributeInt("ID", static_cast<int>(block->GetID()));
  for (int i = 0; i < block->GetObjectCount(); ++i) {
    COFD_PageObject* object = block->GetObjectAt(i);
    switch (object->GetType()) {
      case OFD_OBJ_IMAGE:
        WriteImageObject(static_cast<COFD_ImageObject*>(object), OFD_AppendChild(element, "ImageObject"));
        break;
      case OFD_OBJ_PATH:
        WritePathObject(static_cast<COFD_PathObject*>(object), OFD_AppendChild(element, "PathObject"));
        break;
      case OFD_OBJ_VIDEO:
        WriteVideoObject(static_cast<COFD_VideoObject*>(object), OFD_AppendChild(element, "VideoObject"));
        break;
      case OFD_OBJ_COMPOSITE: {
        ICA_XMLNode* child = OFD_AppendChild(element, "CompositeObject");
        WriteObjectCommon(object, child);
        auto* composite = static_cast<COFD_CompositeObject*>(object);
        if (composite->m_unit) child->SetAttributeInt("ResourceID", composite->m_unit->GetID());
        break;
      }
      case OFD_OBJ_SVG:
        WriteObjectCommon(object, OFD_AppendChild(element, "SvgObject"));
        break;
      case OFD_OBJ_BLOCK:
        WriteBlockChildren(static_cast<COFD_PageBlock*>(object), OFD_AppendChild(element, "PageBlock"));
        break;
      default:
        break;
    }
  }
}

void COFD_ContentWriter::WriteGraphicAttributes(COFD_PageObject* object, ICA_XMLNode* element) {
  if (object->GetID()) element->SetAttributeInt("ID", static_cast<int>(object->GetID()));
  if (!object->m_Name.IsEmpty()) element->SetAttributeW("Name", object->m_Name.GetCStr());
  if (!object->m_Visible) element->SetAttribute("Visible", "false");
  if (object->m_CTM != CCA_Matrix()) element->SetAttribute("CTM", FormatCTM(object->m_CTM));
  if (!object->m_Boundary.IsEmpty()) element->SetAttribute("Boundary", FormatBox(object->m_Boundary));
  if (object->m_Alpha != 255) element->SetAttributeInt("Alpha", object->m_Alpha);
  const CCA_String dash = FormatFloatArray(object->m_DashPattern, false);
  if (object->m_DrawParamID) {
    element->SetAttributeInt("DrawParam", static_cast<int>(object->m_DrawParamID));
    LineDefaults reference;
    if (!DrawParamLines(object, &reference)) return;
    if (Differs(object->m_LineWidth, reference.width)) SetNumber(element, "LineWidth", object->m_LineWidth);
    if (object->m_Cap != reference.cap && (object->m_Cap == 1 || object->m_Cap == 2))
      element->SetAttribute("Cap", object->m_Cap == 1 ? "Round" : "Square");
    if (object->m_Join != reference.join && (object->m_Join == 1 || object->m_Join == 2))
      element->SetAttribute("Join", object->m_Join == 1 ? "Round" : "Bevel");
    if (Differs(object->m_MiterLimit, reference.miterLimit) && object->m_Join == 0)
      SetNumber(element, "MiterLimit", object->m_MiterLimit);
    if (!dash.IsEmpty() && dash != reference.dash) element->SetAttribute("DashPattern", dash);
    if (!dash.IsEmpty() && Differs(object->m_DashOffset, reference.dashOffset))
      SetNumber(element, "DashOffset", object->m_DashOffset);
    return;
  }
  if (Differs(object->m_LineWidth, 0.353f)) SetNumber(element, "LineWidth", object->m_LineWidth);
  if (object->m_Cap == 1 || object->m_Cap == 2) element->SetAttribute("Cap", object->m_Cap == 1 ? "Round" : "Square");
  if (object->m_Join == 1 || object->m_Join == 2)
    element->SetAttribute("Join", object->m_Join == 1 ? "Round" : "Bevel");
  if (Differs(object->m_MiterLimit, 3.528f) && object->m_Join == 0)
    SetNumber(element, "MiterLimit", object->m_MiterLimit);
  if (object->m_DashOffset > 0.0001f && !dash.IsEmpty()) SetNumber(element, "DashOffset", object->m_DashOffset);
  if (!dash.IsEmpty()) element->SetAttribute("DashPattern", dash);
}

void COFD_ContentWriter::WriteObjectCommon(COFD_PageObject* object, ICA_XMLNode* element) {
  if (!object || !element) return;
  WriteGraphicAttributes(object, element);
  WriteColors(object, element);
  if (object->GetActions()) WriteActions(object->GetActions(), OFD_AppendChild(element, "Actions"));
  WriteObjectClips(object, element);
}

void COFD_ContentWriter::WriteImageObject(COFD_ImageObject* object, ICA_XMLNode* element) {
  WriteObjectCommon(object, element);
  if (object->m_ResourceID) element->SetAttributeInt("ResourceID", object->m_ResourceID->GetID());
  if (object->m_Substitution) element->SetAttributeInt("Substitution", object->m_Substitution->GetID());
  if (object->m_ImageMask) element->SetAttributeInt("ImageMask", object->m_ImageMask->GetID());
  // Image borders are kept like video borders, so that a read and write
  // loses none.
  if (object->GetType() == OFD_OBJ_IMAGE && object->HasBorder())
    WriteBorder(object->Border(), OFD_AppendChild(element, "Border"));
}

void COFD_ContentWriter::WriteVideoObject(COFD_VideoObject* object, ICA_XMLNode* element) {
  WriteImageObject(object, element);
  if (!object->m_Title.IsEmpty()) element->SetAttributeW("Title", object->m_Title.GetCStr());
  WriteBorder(object->m_videoBorder, OFD_AppendChild(element, "Border"));
}

void COFD_ContentWriter::WriteBorder(const COFD_Border& border, ICA_XMLNode* element) {
  if (Differs(border.m_LineWidth, 0.353f)) SetNumber(element, "LineWidth", border.m_LineWidth);
  if (border.m_HorizonalCornerRadius > 0.0001f)
    SetNumber(element, "HorizonalCornerRadius", border.m_HorizonalCornerRadius);
  if (border.m_VerticalCornerRadius > 0.0001f) SetNumber(element, "VerticalCornerRadius", border.m_VerticalCornerRadius);
  if (border.m_DashOffset > 0.0001f) SetNumber(element, "DashOffset", border.m_DashOffset);
  if (border.m_DashPattern.GetSize()) element->SetAttribute("DashPattern", FormatFloatArray(border.m_DashPattern, false));
  WriteBorderColor(border, element);
}

void COFD_ContentWriter::WritePathObject(COFD_PathObject* object, ICA_XMLNode* element) {
  WriteObjectCommon(object, element);
  if (!object->m_Stroke) element->SetAttribute("Stroke", "false");
  if (object->m_Fill) element->SetAttribute("Fill", "true");
  if (object->m_Rule == 1) element->SetAttribute("Rule", "Even-Odd");
  if (object->m_path.GetPointCount() > 0)
    OFD_AppendChild(element, "AbbreviatedData")->SetText(FormatAbbreviatedData(&object->m_path));
}

// ---- Actions -------------------------------------------------------------------------

void COFD_ContentWriter::WriteActions(const COFD_ActionArray* actions, ICA_XMLNode* element) {
  if (!actions || !element) return;
  static const char* const kEvents[] = {nullptr, "DO", "PO", "CLICK"};
  for (int i = 0; i < actions->GetSize(); ++i) {
    const COFD_Action* action = (*actions)[i];
    ICA_XMLNode* child = OFD_AppendChild(element, "Action");
    if (action->m_event >= 1 && action->m_event <= 3) child->SetAttribute("Event", kEvents[action->m_event]);
    if (action->m_region.GetPointCount() > 0) OFD_Adopt(child, WriteRegion(&action->m_region));
    switch (action->m_type) {
      case OFD_ACTION_GOTO: WriteGoto(static_cast<const COFD_ActionGoto*>(action), child); break;
      case OFD_ACTION_URI: WriteURI(static_cast<const COFD_ActionURI*>(action), child); break;
      case OFD_ACTION_SOUND: WriteSound(static_cast<const COFD_ActionSound*>(action), child); break;
      case OFD_ACTION_MOVIE: WriteMovie(static_cast<const COFD_ActionMovie*>(action), child); break;
      case OFD_ACTION_GOTOA: {
        auto* gotoA = static_cast<const COFD_ActionGotoA*>(action);
        ICA_XMLNode* kind = OFD_AppendChild(child, "GotoA");
        kind->SetAttributeInt("AttachID", gotoA->m_attachID);
        kind->SetAttribute("NewWindow", gotoA->m_newWindow ? "true" : "false");
        break;
      }
      default: break;
    }
  }
}

void COFD_ContentWriter::WriteGoto(const COFD_ActionGoto* action, ICA_XMLNode* element) {
  ICA_XMLNode* kind = OFD_AppendChild(element, "Goto");
  if (!action->m_bookmark.IsEmpty()) {
    OFD_AppendChild(kind, "Bookmark")->SetAttributeW("Name", action->m_bookmark.GetCStr());
    return;
  }
  ICA_XMLNode* dest = OFD_AppendChild(kind, "Dest");
  static const char* const kTypes[] = {"XYZ", "Fit", "FitH", "FitV", "FitR"};
  if (action->m_destType >= 0 && action->m_destType <= 4) dest->SetAttribute("Type", kTypes[action->m_destType]);
  if (action->m_pageNum) dest->SetAttributeInt("PageNum", action->m_pageNum);
  if (action->m_left != 0) SetNumber(dest, "Left", action->m_left);
  if (action->m_top != 0) SetNumber(dest, "Top", action->m_top);
  if (action->m_right != 0) SetNumber(dest, "Right", action->m_right);
  if (action->m_bottom != 0) SetNumber(dest, "Bottom", action->m_bottom);
  if (action->m_zoom != 0) SetNumber(dest, "Zoom", action->m_zoom);
  if (action->m_pageID) dest->SetAttributeInt("PageID", action->m_pageID);
}

void COFD_ContentWriter::WriteURI(const COFD_ActionURI* action, ICA_XMLNode* element) {
  ICA_XMLNode* kind = OFD_AppendChild(element, "URI");
  kind->SetAttributeW("URI", action->m_uri.GetCStr());
  if (!action->m_base.IsEmpty()) kind->SetAttributeW("Base", action->m_base.GetCStr());
}

void COFD_ContentWriter::WriteSound(const COFD_ActionSound* action, ICA_XMLNode* element) {
  ICA_XMLNode* kind = OFD_AppendChild(element, "Sound");
  kind->SetAttributeInt("ResourceID", action->m_resourceID);
  if (action->m_volume != 100) kind->SetAttributeInt("Volume", action->m_volume);
  if (action->m_repeat) kind->SetAttribute("Repeat", "true");
  if (action->m_synchronous) kind->SetAttribute("Synchronous", "true");
}

void COFD_ContentWriter::WriteMovie(const COFD_ActionMovie* action, ICA_XMLNode* element) {
  ICA_XMLNode* kind = OFD_AppendChild(element, "Movie");
  kind->SetAttributeInt("ResourceID", action->m_resourceID);
  static const char* const kOperators[] = {nullptr, "Stop", "Pause", "Resume"};
  if (action->m_operator >= 1 && action->m_operator <= 3) kind->SetAttribute("Operator", kOperators[action->m_operator]);
}

// ---- Colours, clips -------------------------------------------------------------------

bool COFD_ContentWriter::DrawParamLines(COFD_PageObject*, LineDefaults*) { return false; }
void COFD_ContentWriter::WriteColors(COFD_PageObject*, ICA_XMLNode*) {}
void COFD_ContentWriter::WriteObjectClips(COFD_PageObject*, ICA_XMLNode*) {}
void COFD_ContentWriter::WriteBorderColor(const COFD_Border&, ICA_XMLNode*) {}
