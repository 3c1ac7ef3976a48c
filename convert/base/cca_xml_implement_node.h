// ICA_XMLNode over a libxml2 node.
//
// A wrapper holds wrappers of the node's element children (made when the
// tree is read) and of the children the caller added, in document order,
// and owns them. "Attached" means the libxml2 node belongs to a tree that
// frees it; a detached wrapper (from CreateNode or DetachChild) frees its
// node itself. A view (from SelectNode) wraps a node that another wrapper
// tree owns: it reads and edits text and attributes but refuses changes to
// the tree's structure, which would leave the owning wrappers behind.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <vector>

#include "base/cca_object.h"
#include "base/ica_xml_node.h"

class CCA_XmlImplementDoc;

class CCA_XmlImplementNode : public CCA_Object, public ICA_XMLNode {
 public:
  // Wraps node and, recursively, its element children.
  static CCA_XmlImplementNode* WrapTree(xmlNodePtr node, CCA_XmlImplementDoc* doc, bool attached,
                                        bool view);
  ~CCA_XmlImplementNode() override;

  xmlNodePtr GetXmlNode() const { return m_node; }
  bool IsAttached() const { return m_attached; }
  void SetAttached(bool attached) { m_attached = attached; }
  // Gives this wrapper and its children a document (null: none).
  void SetDocument(CCA_XmlImplementDoc* doc);

  CCA_String GetName() override;
  CCA_WString GetNameW() override;
  void SetNamespace(const char* href, const char* prefix) override;
  void SetNamespaceOf(ICA_XMLNode* node) override;
  bool GetNamespaceDefinition(CCA_String& href, CCA_String& prefix) override;
  bool GetNamespace(CCA_String& href, CCA_String& prefix) override;
  bool IsText() override;
  void SetType(int kind) override;

  CCA_String GetText() override;
  void SetText(const char* ansi) override;
  CCA_WString GetTextW() override;
  void SetTextW(const char16_t* text) override;
  CCA_String GetTextUTF8() override;
  void SetTextUTF8(const char* text) override;

  using ICA_XMLNode::GetChild;
  int GetChildCount() override { return static_cast<int>(m_children.size()); }
  ICA_XMLNode* GetChild(int index) override;
  void AppendChild(ICA_XMLNode* node) override;
  void InsertChild(int index, ICA_XMLNode* node) override;
  ICA_XMLNode* DetachChild(int index) override;
  void RemoveChild(ICA_XMLNode* node) override;
  ICA_XMLNode* DetachChild(ICA_XMLNode* node) override;
  void RemoveAllChildren() override;
  int CountChildren(const char* name) override;
  ICA_XMLNode* GetChild(const char* name, int n) override;
  void RemoveChildren(const char* name) override;
  int GetTextChildCount() override;
  ICA_XMLNode* GetTextChild(int n) override;

  int GetAttributeCount() override;
  bool GetAttributeAt(int index, CCA_String& name, CCA_WString& value) override;
  void AddAttributeW(const char* name, const char16_t* value) override;
  void InsertAttributeW(int index, const char* name, const char16_t* value) override;
  bool RemoveAttribute(const char* name) override;
  CCA_String GetAttribute(const char* name, const char* def) override;
  void SetAttribute(const char* name, const char* ansi) override;
  CCA_WString GetAttributeW(const char* name, const char16_t* def) override;
  void SetAttributeW(const char* name, const char16_t* value) override;
  CCA_String GetAttributeUTF8(const char* name, const char* def) override;
  void SetAttributeUTF8(const char* name, const char* value) override;
  int GetAttributeInt(const char* name, int def) override;
  void SetAttributeInt(const char* name, int value) override;
  float GetAttributeFloat(const char* name, float def) override;
  void SetAttributeFloat(const char* name, float value) override;
  bool GetAttributeBool(const char* name, bool def) override;
  void SetAttributeBool(const char* name, bool value) override;
  bool HasAttribute(const char* name) override;
  bool TryGetAttribute(const char* name, CCA_String& out) override;
  bool TryGetAttributeW(const char* name, CCA_WString& out) override;
  bool TryGetAttributeUTF8(const char* name, CCA_String& out) override;
  bool TryGetAttributeInt(const char* name, int& out) override;
  bool TryGetAttributeFloat(const char* name, float& out) override;
  bool TryGetAttributeBool(const char* name, bool& out) override;

  ICA_XMLNode* SelectNode(const char* expression, int* count, int index) override;

 private:
  CCA_XmlImplementNode(xmlNodePtr node, CCA_XmlImplementDoc* doc, bool attached, bool view);

  bool IsElement() const { return m_node && m_node->type == XML_ELEMENT_NODE; }
  void MarkModified();
  // A detached wrapper that may join this node's children, or null.
  CCA_XmlImplementNode* Adoptable(ICA_XMLNode* node);
  int IndexOf(ICA_XMLNode* node) const;
  // Takes the child wrapper at index out of the tree and hands it over.
  CCA_XmlImplementNode* Cut(int index);
  void ReplaceContent(const char* utf8);
  xmlAttrPtr FindAttribute(const char* name) const;
  xmlAttrPtr LookupAttribute(const char* name) const;

  xmlNodePtr m_node;
  CCA_XmlImplementDoc* m_doc;
  bool m_attached;
  bool m_view;
  std::vector<std::unique_ptr<CCA_XmlImplementNode>> m_children;
};
