// Clip areas of a page object: clips (each the intersection of its areas),
// each area a path or a text outline under its own CTM.
#pragma once

#include "base/cca_array_template.h"
#include "base/cca_matrix.h"
#include "base/cca_object.h"

class COFD_PathObject;
class COFD_TextObject;
class COFD_ResourceContainer;
class ICA_XMLNode;

class COFD_ClipArea : public CCA_Object {
 public:
  COFD_ClipArea() = default;
  ~COFD_ClipArea() override;
  COFD_ClipArea(const COFD_ClipArea&) = delete;
  COFD_ClipArea& operator=(const COFD_ClipArea&) = delete;

  // False when the area has neither a path nor a text.
  bool Load(COFD_ResourceContainer* container, ICA_XMLNode* element);
  // The area takes the object; its ID becomes 0.
  void SetPath(COFD_PathObject* path);
  void SetText(COFD_TextObject* text);
  COFD_PathObject* GetPath() const { return m_path; }
  COFD_TextObject* GetText() const { return m_text; }
  COFD_ClipArea* Clone() const;

  CCA_Matrix m_CTM;

 private:
  COFD_PathObject* m_path = nullptr;
  COFD_TextObject* m_text = nullptr;
};

class COFD_Clip : public CCA_Object {
 public:
  COFD_Clip() = default;
  ~COFD_Clip() override;
  COFD_Clip(const COFD_Clip&) = delete;
  COFD_Clip& operator=(const COFD_Clip&) = delete;
  void Load(COFD_ResourceContainer* container, ICA_XMLNode* element);
  int GetAreaCount() const { return m_areas.GetSize(); }
  COFD_ClipArea* GetArea(int index) const { return m_areas[index]; }
  void AddArea(COFD_ClipArea* area) { m_areas.Add(area); }
  COFD_Clip* Clone() const;

 private:
  CCA_ArrayTemplate<COFD_ClipArea*> m_areas;
};

class COFD_Clips : public CCA_Object {
 public:
  COFD_Clips() = default;
  ~COFD_Clips() override;
  COFD_Clips(const COFD_Clips&) = delete;
  COFD_Clips& operator=(const COFD_Clips&) = delete;
  void Load(COFD_ResourceContainer* container, ICA_XMLNode* element);
  int GetClipCount() const { return m_clips.GetSize(); }
  COFD_Clip* GetClip(int index) const { return m_clips[index]; }
  void AddClip(COFD_Clip* clip) { m_clips.Add(clip); }
  // A deep copy; its TransFlag is true.
  COFD_Clips* Clone() const;

  bool m_TransFlag = true;

 private:
  CCA_ArrayTemplate<COFD_Clip*> m_clips;
};
