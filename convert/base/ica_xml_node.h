// One node of an XML tree (an element, or a text node the caller made).
// Text comes in three forms: "UTF-8" (libxml2's text as CCA_String), "ANSI"
// (CCA_String in GBK) and wide (CCA_WString). Names are UTF-8 (ASCII in
// every OFD file). Every change sets the owning document's modified mark.
#pragma once

#include "base/cca_string.h"
#include "base/cca_wstring.h"

class ICA_XMLNode {
 public:
  virtual ~ICA_XMLNode() = default;

  // The name without its prefix.
  virtual CCA_String GetName() = 0;
  // The name with its prefix ("ofd:Page").
  virtual CCA_WString GetNameW() = 0;
  // Declares the namespace on this node and puts the node in it.
  virtual void SetNamespace(const char* href, const char* prefix) = 0;
  // Puts this node in the other node's namespace.
  virtual void SetNamespaceOf(ICA_XMLNode* node) = 0;
  // The first namespace declared on the node; false (outputs untouched)
  // when none.
  virtual bool GetNamespaceDefinition(CCA_String& href, CCA_String& prefix) = 0;
  // The node's own namespace; false (outputs untouched) when none.
  virtual bool GetNamespace(CCA_String& href, CCA_String& prefix) = 0;
  virtual bool IsText() = 0;
  // 1 makes the node a text node, anything else an element.
  virtual void SetType(int kind) = 0;

  virtual CCA_String GetText() = 0;
  virtual void SetText(const char* ansi) = 0;
  virtual CCA_WString GetTextW() = 0;
  virtual void SetTextW(const char16_t* text) = 0;
  // The concatenated text of the node and its descendants.
  virtual CCA_String GetTextUTF8() = 0;
  // Replaces the node's content by the text, taken literally.
  virtual void SetTextUTF8(const char* text) = 0;

  virtual int GetChildCount() = 0;
  // Null for an index outside 0 ... count - 1.
  virtual ICA_XMLNode* GetChild(int index) = 0;
  // The node must be detached (from CreateNode or DetachChild); from then
  // on this node owns it.
  virtual void AppendChild(ICA_XMLNode* node) = 0;
  // index -1 or at least the count appends.
  virtual void InsertChild(int index, ICA_XMLNode* node) = 0;
  // Unlinks the child and hands it to the caller (null for a bad index).
  virtual ICA_XMLNode* DetachChild(int index) = 0;
  // Unlinks, frees and destroys the child; nothing when it is not one.
  virtual void RemoveChild(ICA_XMLNode* node) = 0;
  virtual ICA_XMLNode* DetachChild(ICA_XMLNode* node) = 0;
  // Destroys every child, text included.
  virtual void RemoveAllChildren() = 0;
  // Children by name without prefix, case-sensitive.
  virtual int CountChildren(const char* name) = 0;
  virtual ICA_XMLNode* GetChild(const char* name, int n) = 0;
  ICA_XMLNode* GetChild(const char* name) { return GetChild(name, 0); }
  virtual void RemoveChildren(const char* name) = 0;
  virtual int GetTextChildCount() = 0;
  virtual ICA_XMLNode* GetTextChild(int n) = 0;

  // 0, with "This node doesn't have attribute.\n" on stderr, when there is
  // none.
  virtual int GetAttributeCount() = 0;
  virtual bool GetAttributeAt(int index, CCA_String& name, CCA_WString& value) = 0;
  virtual void AddAttributeW(const char* name, const char16_t* value) = 0;
  // 0 first, at or beyond the count last; on a node without attributes only
  // 0 is accepted ("Index out of range.\n" on stderr otherwise).
  virtual void InsertAttributeW(int index, const char* name, const char16_t* value) = 0;
  virtual bool RemoveAttribute(const char* name) = 0;

  // Getters look the name up exactly, then upper-cased, then lower-cased
  // (ASCII letters); absent gives the default.
  virtual CCA_String GetAttribute(const char* name, const char* def = "") = 0;
  virtual void SetAttribute(const char* name, const char* ansi) = 0;
  virtual CCA_WString GetAttributeW(const char* name, const char16_t* def = u"") = 0;
  virtual void SetAttributeW(const char* name, const char16_t* value) = 0;
  virtual CCA_String GetAttributeUTF8(const char* name, const char* def = "") = 0;
  virtual void SetAttributeUTF8(const char* name, const char* value) = 0;
  virtual int GetAttributeInt(const char* name, int def = 0) = 0;
  virtual void SetAttributeInt(const char* name, int value) = 0;
  virtual float GetAttributeFloat(const char* name, float def = 0) = 0;
  // "%.6f" with trailing zeros cut: 2.5 -> "2.5", 3.0 -> "3".
  virtual void SetAttributeFloat(const char* name, float value) = 0;
  // True only for the exact text "true".
  virtual bool GetAttributeBool(const char* name, bool def = false) = 0;
  virtual void SetAttributeBool(const char* name, bool value) = 0;
  // Exact name only.
  virtual bool HasAttribute(const char* name) = 0;
  virtual bool TryGetAttribute(const char* name, CCA_String& out) = 0;
  virtual bool TryGetAttributeW(const char* name, CCA_WString& out) = 0;
  virtual bool TryGetAttributeUTF8(const char* name, CCA_String& out) = 0;
  virtual bool TryGetAttributeInt(const char* name, int& out) = 0;
  virtual bool TryGetAttributeFloat(const char* name, float& out) = 0;
  virtual bool TryGetAttributeBool(const char* name, bool& out) = 0;

  // XPath over the whole document. When this node declares a prefixed
  // namespace and the expression does not name the prefix, every "/"
  // becomes "/prefix:". The index-th match in a new wrapper owned by the
  // caller (a view: the node stays in its tree), or null; *count gets the
  // number of matches.
  virtual ICA_XMLNode* SelectNode(const char* expression, int* count, int index) = 0;
};
