/*
 * Keeps a tree of wrappers beside the libxml2 tree and applies each structural edit to both, so
 * that their order and ownership stay in step. A wrapper frees its libxml2 node only while it is
 * detached; once attached, the node belongs to its parent or document. Views, made for XPath
 * results, never free nodes and refuse changes to the child list. Text and attribute values enter
 * as UTF-8 through XmlSafe, and the typed attribute getters all read through TryGetAttributeUTF8.
 */
#include "base/cca_xml_implement_node.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <w32/unicode.h>

#include "base/ca_charset.h"
#include "base/ca_number_text.h"
#include "base/ca_unicode_case.h"
#include "base/ca_xml_tree.h"
#include "base/cca_xml_implement_doc.h"

namespace {

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// libxml2 text in a CCA_String; the libxml2 copy is freed.
CCA_String TakeText(xmlChar* text) {
  CCA_String out(C(text));
  xmlFree(text);
  return out;
}

// UTF-16 to UTF-8 for writing into the tree: a stray surrogate becomes
// U+FFFD rather than emptying the whole text.
std::string Utf8Of(const char16_t* text) {
  if (!text) return std::string();
  return w32::Utf16ToUtf8(std::u16string_view(text));
}

// Text as XML 1.0 can carry it: a character it cannot (a control other
// than tab, line feed and carriage return; U+FFFE, U+FFFF) and a byte that
// does not belong to a UTF-8 sequence become U+FFFD, so that every file
// the tree is saved to is well-formed.
std::string XmlSafe(const char* utf8) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  if (!utf8) return out;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  const size_t n = std::strlen(utf8);
  out.reserve(n);
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
        out += kReplacement;
      else
        out += static_cast<char>(c);
      ++i;
      continue;
    }
    const size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    // The lead byte gives the top bits and each further byte adds six: E2 82 AC goes 0x2, 0x82,
    // 0x20AC, the euro sign.
    uint32_t code = length == 4 ? c & 0x07 : length == 3 ? c & 0x0F : c & 0x1F;
    bool whole = length != 0 && i + length <= n;
    for (size_t k = 1; whole && k < length; ++k) {
      whole = (p[i + k] & 0xC0) == 0x80;
      code = code << 6 | (p[i + k] & 0x3F);
    }
    if (!whole) {  // a stray byte
      out += kReplacement;
      // Only the one byte is skipped, so that a good character after it survives: C3 41 becomes
      // U+FFFD and then 'A'.
      ++i;
      continue;
    }
    // No overlong forms, surrogates, code points past U+10FFFF or the two
    // non-characters XML excludes: the whole sequence is replaced.
    const bool allowed = !(length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF) || code >= 0xFFFE)) &&
                         !(length == 4 && (code < 0x10000 || code > 0x10FFFF));
    if (allowed)
      out.append(utf8 + i, length);
    else
      out += kReplacement;
    // A complete but forbidden sequence gives one replacement, not one for each byte: ED A0 80
    // (the surrogate U+D800) becomes a single U+FFFD.
    i += length;
  }
  return out;
}

std::string Utf8OfAnsi(const char* ansi) {
  CCA_WString wide = CA_AnsiToWide(ansi);
  return Utf8Of(wide.GetCStr());
}

// The part after the first ':' of a name, else the whole name.
const char* LocalName(const xmlChar* name) {
  // libxml2 normally stores the prefix in the node's namespace, but a name may still hold it, as
  // when the prefix is undeclared. Cutting it makes "a:Page" and "Page" compare equal.
  if (!name) return "";
  const char* colon = std::strchr(C(name), ':');
  return colon ? colon + 1 : C(name);
}

// Changes every ASCII letter of the name, not just the first: "Id" becomes "ID" or "id".
std::string Recase(const char* name, bool upper) {
  std::string s(name);
  for (char& c : s) c = upper ? CA_AsciiToUpper(c) : CA_AsciiToLower(c);
  return s;
}

// Handed to XPath contexts so that a malformed expression prints nothing; SelectNode then just
// finds no node.
void Quiet(void*, xmlErrorPtr) {}

}  // namespace

CCA_XmlImplementNode::CCA_XmlImplementNode(xmlNodePtr node, CCA_XmlImplementDoc* doc, bool attached,
                                           bool view)
    : m_node(node), m_doc(doc), m_attached(attached), m_view(view) {}

// Wraps only the element children, so text and comments read from a file have no wrapper and do
// not count in child indexes. Children are always marked attached, since their parent's node frees
// them even when the top one is detached.
CCA_XmlImplementNode* CCA_XmlImplementNode::WrapTree(xmlNodePtr node, CCA_XmlImplementDoc* doc,
                                                     bool attached, bool view) {
  auto* wrapper = new CCA_XmlImplementNode(node, doc, attached, view);
  if (node->type == XML_ELEMENT_NODE) {
    for (xmlNodePtr child = node->children; child; child = child->next)
      if (child->type == XML_ELEMENT_NODE)
        wrapper->m_children.emplace_back(WrapTree(child, doc, true, view));
  }
  return wrapper;
}

// The child wrappers go first, while their nodes still exist. xmlFreeNode then frees the whole
// libxml2 subtree, which is why attached children must not free their own nodes.
CCA_XmlImplementNode::~CCA_XmlImplementNode() {
  m_children.clear();
  if (!m_attached && !m_view && m_node) {
    xmlUnlinkNode(m_node);
    xmlFreeNode(m_node);
  }
}

// Goes through the whole subtree, so that an edit at any depth marks the right document.
void CCA_XmlImplementNode::SetDocument(CCA_XmlImplementDoc* doc) {
  m_doc = doc;
  for (auto& child : m_children) child->SetDocument(doc);
}

// A node cut from its tree has no document, so edits to it mark nothing until it is inserted
// again.
void CCA_XmlImplementNode::MarkModified() {
  if (m_doc) m_doc->SetModified(true);
}

// ---- names and namespaces -------------------------------------------------

CCA_String CCA_XmlImplementNode::GetName() { return CCA_String(LocalName(m_node->name)); }

// Unlike GetName, this keeps the prefix: namespace prefix "a" and name "Page" give "a:Page". A
// name that already contains a colon is not prefixed twice.
CCA_WString CCA_XmlImplementNode::GetNameW() {
  std::string name;
  if (IsElement() && m_node->ns && m_node->ns->prefix && !std::strchr(C(m_node->name), ':'))
    name = std::string(C(m_node->ns->prefix)) + ":";
  name += m_node->name ? C(m_node->name) : "";
  return CA_UTF8ToWide(name.c_str());
}

void CCA_XmlImplementNode::SetNamespace(const char* href, const char* prefix) {
  if (!IsElement() || !href) return;
  // An empty prefix counts as none, which declares a default namespace.
  const xmlChar* p = prefix && *prefix ? X(prefix) : nullptr;
  // xmlNewNs gives null when this element already declares the prefix.
  xmlNsPtr ns = xmlNewNs(m_node, X(href), p);
  if (!ns) {
    // Already declared here with this prefix: take that declaration.
    for (xmlNsPtr d = m_node->nsDef; d; d = d->next)
      if ((d->prefix == nullptr && p == nullptr) || (d->prefix && p && xmlStrEqual(d->prefix, p))) ns = d;
  }
  if (ns) xmlSetNs(m_node, ns);
  MarkModified();
}

void CCA_XmlImplementNode::SetNamespaceOf(ICA_XMLNode* node) {
  auto* other = dynamic_cast<CCA_XmlImplementNode*>(node);
  if (!IsElement() || !other || !other->m_node) return;
  // Both nodes now share one xmlNs. Nothing is declared on this element, so the declaration must
  // live as long as this node uses it.
  xmlSetNs(m_node, other->m_node->ns);
  MarkModified();
}

// Reports the first namespace declared on this element itself, whereas GetNamespace reports the
// one the element is in, which an ancestor may have declared.
bool CCA_XmlImplementNode::GetNamespaceDefinition(CCA_String& href, CCA_String& prefix) {
  if (!IsElement() || !m_node->nsDef) return false;
  href = C(m_node->nsDef->href);
  prefix = C(m_node->nsDef->prefix);
  return true;
}

bool CCA_XmlImplementNode::GetNamespace(CCA_String& href, CCA_String& prefix) {
  if (!IsElement() || !m_node->ns) return false;
  href = C(m_node->ns->href);
  prefix = C(m_node->ns->prefix);
  return true;
}

bool CCA_XmlImplementNode::IsText() { return m_node->type == XML_TEXT_NODE; }

// Kind 1 asks for a text node, any other value for an element. A change of type swaps in a new
// empty node, so content, attributes and name are lost, while this wrapper and pointers to it stay
// valid.
void CCA_XmlImplementNode::SetType(int kind) {
  const bool wantText = kind == 1;
  if (wantText == IsText() || m_view) return;
  if (m_node->parent && m_node->parent->type == XML_DOCUMENT_NODE) return;  // the root stays an element
  xmlNodePtr replacement = wantText ? xmlNewDocText(m_node->doc, X(""))
                                    : xmlNewDocNode(m_node->doc, nullptr, X("text"), nullptr);
  if (!replacement) return;
  // The child wrappers point into the node about to be freed, so they have to go before it.
  m_children.clear();
  if (m_node->parent) {
    // Puts the new node in the old one's place and unlinks the old one, which can then be freed
    // alone.
    xmlReplaceNode(m_node, replacement);
  }
  xmlFreeNode(m_node);
  m_node = replacement;
  MarkModified();
}

// ---- text -------------------------------------------------------------------

CCA_String CCA_XmlImplementNode::GetTextUTF8() { return TakeText(xmlNodeGetContent(m_node)); }

// The content is the text of all descendants joined: <a>x<b>y</b></a> gives "xy".
CCA_WString CCA_XmlImplementNode::GetTextW() { return CA_UTF8ToWide(GetTextUTF8()); }

CCA_String CCA_XmlImplementNode::GetText() { return CA_WideToAnsi(GetTextW()); }

void CCA_XmlImplementNode::ReplaceContent(const char* text) {
  const std::string safe = XmlSafe(text);
  const char* utf8 = safe.c_str();
  if (IsText()) {
    // On a text node libxml2 stores the string as it is. On an element the same call would read
    // "&" as the start of an entity, so the branch below builds a text node itself.
    xmlNodeSetContent(m_node, X(utf8));
  } else if (IsElement()) {
    if (m_view && !m_children.empty()) return;  // would free nodes other wrappers hold
    m_children.clear();
    xmlNodePtr old = m_node->children;
    // The list is unhooked before it is freed, so the element never points at freed nodes.
    m_node->children = m_node->last = nullptr;
    xmlFreeNodeList(old);
    // Empty text adds no node and leaves the element without content.
    if (*utf8) CA_XmlLinkLast(m_node, xmlNewDocText(m_node->doc, X(utf8)));
  } else {
    return;
  }
  MarkModified();
}

void CCA_XmlImplementNode::SetTextUTF8(const char* text) { ReplaceContent(text); }

void CCA_XmlImplementNode::SetTextW(const char16_t* text) { ReplaceContent(Utf8Of(text).c_str()); }

void CCA_XmlImplementNode::SetText(const char* ansi) { ReplaceContent(Utf8OfAnsi(ansi).c_str()); }

// ---- children ---------------------------------------------------------------

ICA_XMLNode* CCA_XmlImplementNode::GetChild(int index) {
  if (index < 0 || index >= GetChildCount()) return nullptr;
  return m_children[static_cast<size_t>(index)].get();
}

// Returns null when the node cannot become a child here; it then still belongs to the caller. Only
// a detached, non-view node of this same class can pass.
CCA_XmlImplementNode* CCA_XmlImplementNode::Adoptable(ICA_XMLNode* node) {
  auto* child = dynamic_cast<CCA_XmlImplementNode*>(node);
  if (!child || child->m_attached || child->m_view || m_view || !IsElement()) return nullptr;
  // Refuse a node that holds this one: the tree would become a loop.
  for (xmlNodePtr p = m_node; p; p = p->parent)
    if (p == child->m_node) return nullptr;
  return child;
}

void CCA_XmlImplementNode::AppendChild(ICA_XMLNode* node) { InsertChild(-1, node); }

// Takes ownership of an accepted node. An index that is negative or past the end appends.
void CCA_XmlImplementNode::InsertChild(int index, ICA_XMLNode* node) {
  CCA_XmlImplementNode* child = Adoptable(node);
  if (!child) return;
  if (index < 0 || index >= GetChildCount()) {
    CA_XmlLinkLast(m_node, child->m_node);
    m_children.emplace_back(child);
  } else {
    // The index counts wrappers, not libxml2 nodes: inserting at 0 into <a>t<b/></a> places the
    // node before b but after the unwrapped text "t".
    CA_XmlLinkBefore(m_children[static_cast<size_t>(index)]->m_node, child->m_node);
    m_children.emplace(m_children.begin() + index, child);
  }
  // Set only after linking: from now on the parent's node frees this one, and the wrapper's
  // destructor must not.
  child->m_attached = true;
  child->SetDocument(m_doc);
  MarkModified();
}

// The callers check the index and refuse views first. release() keeps the erase from deleting the
// wrapper, and clearing m_attached makes it the owner of its node again.
CCA_XmlImplementNode* CCA_XmlImplementNode::Cut(int index) {
  CCA_XmlImplementNode* child = m_children[static_cast<size_t>(index)].release();
  m_children.erase(m_children.begin() + index);
  CA_XmlCutSubtree(child->m_node);
  child->m_attached = false;
  child->SetDocument(nullptr);
  MarkModified();
  return child;
}

int CCA_XmlImplementNode::IndexOf(ICA_XMLNode* node) const {
  for (size_t i = 0; i < m_children.size(); ++i)
    if (m_children[i].get() == node) return static_cast<int>(i);
  return -1;
}

// The caller owns the returned node and must delete it or insert it elsewhere.
ICA_XMLNode* CCA_XmlImplementNode::DetachChild(int index) {
  if (m_view || index < 0 || index >= GetChildCount()) return nullptr;
  return Cut(index);
}

ICA_XMLNode* CCA_XmlImplementNode::DetachChild(ICA_XMLNode* node) {
  int index = IndexOf(node);
  return index < 0 || m_view ? nullptr : Cut(index);
}

void CCA_XmlImplementNode::RemoveChild(ICA_XMLNode* node) {
  int index = IndexOf(node);
  if (index < 0 || m_view) return;
  // Cut has made the wrapper the owner, so deleting it frees the libxml2 subtree as well.
  delete Cut(index);
}

// Also removes text, comments and other nodes that have no wrapper. The wrappers go first because
// they point into the list being freed.
void CCA_XmlImplementNode::RemoveAllChildren() {
  if (m_view || !IsElement()) return;
  m_children.clear();
  xmlNodePtr old = m_node->children;
  m_node->children = m_node->last = nullptr;
  xmlFreeNodeList(old);
  MarkModified();
}

// Matches by local name and exact case, so the prefix makes no difference.
int CCA_XmlImplementNode::CountChildren(const char* name) {
  if (!name) return 0;
  int count = 0;
  for (auto& child : m_children)
    if (child->IsElement() && std::strcmp(LocalName(child->m_node->name), name) == 0) ++count;
  return count;
}

// n counts from 0 among the matches only, as it is lowered just when the name fits. For children
// A, B, A and n = 1, the first A lowers n to 0, B is passed over and the second A is returned.
ICA_XMLNode* CCA_XmlImplementNode::GetChild(const char* name, int n) {
  if (!name || n < 0) return nullptr;
  for (auto& child : m_children)
    if (child->IsElement() && std::strcmp(LocalName(child->m_node->name), name) == 0 && n-- == 0)
      return child.get();
  return nullptr;
}

void CCA_XmlImplementNode::RemoveChildren(const char* name) {
  if (!name || m_view) return;
  // Runs backwards because Cut shifts later children down; those still to be visited keep their
  // indexes.
  for (int i = GetChildCount() - 1; i >= 0; --i) {
    CCA_XmlImplementNode* child = m_children[static_cast<size_t>(i)].get();
    if (child->IsElement() && std::strcmp(LocalName(child->m_node->name), name) == 0) delete Cut(i);
  }
}

// Counts text nodes that have a wrapper, such as those inserted or made by SetType. Text that came
// with a parsed file is reached through GetText and its variants instead.
int CCA_XmlImplementNode::GetTextChildCount() {
  int count = 0;
  for (auto& child : m_children)
    if (child->IsText()) ++count;
  return count;
}

ICA_XMLNode* CCA_XmlImplementNode::GetTextChild(int n) {
  if (n < 0) return nullptr;
  for (auto& child : m_children)
    if (child->IsText() && n-- == 0) return child.get();
  return nullptr;
}

// ---- attributes -------------------------------------------------------------

xmlAttrPtr CCA_XmlImplementNode::FindAttribute(const char* name) const {
  // Compares in exact case with the name as libxml2 stores it, apart from any namespace prefix.
  if (!IsElement() || !name) return nullptr;
  for (xmlAttrPtr a = m_node->properties; a; a = a->next)
    if (a->name && std::strcmp(C(a->name), name) == 0) return a;
  return nullptr;
}

// Tries the name as given, then all upper, then all lower case: "Id" also finds "ID" and "id", but
// not "iD". Only the getters use this; HasAttribute, RemoveAttribute and the setters need the
// exact name.
xmlAttrPtr CCA_XmlImplementNode::LookupAttribute(const char* name) const {
  if (!name) return nullptr;
  if (xmlAttrPtr a = FindAttribute(name)) return a;
  if (xmlAttrPtr a = FindAttribute(Recase(name, true).c_str())) return a;
  return FindAttribute(Recase(name, false).c_str());
}

int CCA_XmlImplementNode::GetAttributeCount() {
  int count = 0;
  if (IsElement())
    for (xmlAttrPtr a = m_node->properties; a; a = a->next) ++count;
  if (count == 0) std::fputs("This node doesn't have attribute.\n", stderr);
  return count;
}

bool CCA_XmlImplementNode::GetAttributeAt(int index, CCA_String& name, CCA_WString& value) {
  if (!IsElement() || !m_node->properties) {
    std::fputs("This node doesn't have attribute.\n", stderr);
    return false;
  }
  xmlAttrPtr a = m_node->properties;
  for (int i = 0; a && i < index; ++i) a = a->next;
  if (index < 0 || !a) return false;
  name = C(a->name);
  // libxml2 keeps a value as child nodes of the attribute. xmlAttr begins with the same fields as
  // xmlNode, which is what makes the cast work.
  value = CA_UTF8ToWide(TakeText(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a))));
  return true;
}

void CCA_XmlImplementNode::AddAttributeW(const char* name, const char16_t* value) {
  if (!IsElement() || !name || !*name) return;
  std::string v = XmlSafe(Utf8Of(value).c_str());
  // A second attribute of one name would make the file unreadable: an
  // existing one takes the new value instead.
  if (FindAttribute(name))
    xmlSetProp(m_node, X(name), X(v.c_str()));
  else
    xmlNewProp(m_node, X(name), X(v.c_str()));
  MarkModified();
}

// An existing attribute takes the new value but keeps its place, whatever the index. On an element
// without attributes only index 0 is accepted.
void CCA_XmlImplementNode::InsertAttributeW(int index, const char* name, const char16_t* value) {
  if (!IsElement() || !name || !*name) return;
  if (!m_node->properties && index != 0) {
    std::fputs("Index out of range.\n", stderr);
    return;
  }
  std::string v = XmlSafe(Utf8Of(value).c_str());
  if (FindAttribute(name)) {
    xmlSetProp(m_node, X(name), X(v.c_str()));
    MarkModified();
    return;
  }
  xmlAttrPtr attr = xmlNewProp(m_node, X(name), X(v.c_str()));  // appended last
  if (!attr) return;
  xmlAttrPtr at = m_node->properties;
  // Stops at the new attribute when the index is past the others; it then stays last, as it does
  // for a negative index.
  for (int i = 0; at && at != attr && i < index; ++i) at = at->next;
  if (at && at != attr && index >= 0) {
    // Move the new attribute from the end to just before `at`.
    if (attr->prev) attr->prev->next = nullptr;
    // With a, b and index 1, the new c starts as a, b, c and `at` is b; relinking gives a, c, b.
    // libxml2 keeps no pointer to the last attribute, so only the neighbours and perhaps the head
    // change.
    attr->prev = at->prev;
    attr->next = at;
    if (at->prev)
      at->prev->next = attr;
    else
      m_node->properties = attr;
    at->prev = attr;
  }
  MarkModified();
}

bool CCA_XmlImplementNode::RemoveAttribute(const char* name) {
  xmlAttrPtr a = FindAttribute(name);
  if (!a) return false;
  // Unlinks and frees the attribute, so the pointer is dead afterwards.
  xmlRemoveProp(a);
  MarkModified();
  return true;
}

bool CCA_XmlImplementNode::HasAttribute(const char* name) { return FindAttribute(name) != nullptr; }

// The basis of the other getters: out is written only when the attribute exists, and false means
// it is absent.
bool CCA_XmlImplementNode::TryGetAttributeUTF8(const char* name, CCA_String& out) {
  xmlAttrPtr a = LookupAttribute(name);
  if (!a) return false;
  out = TakeText(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a)));
  return true;
}

bool CCA_XmlImplementNode::TryGetAttributeW(const char* name, CCA_WString& out) {
  CCA_String utf8;
  if (!TryGetAttributeUTF8(name, utf8)) return false;
  out = CA_UTF8ToWide(utf8);
  return true;
}

// Converts by way of UTF-16, as GetText does.
bool CCA_XmlImplementNode::TryGetAttribute(const char* name, CCA_String& out) {
  CCA_WString wide;
  if (!TryGetAttributeW(name, wide)) return false;
  out = CA_WideToAnsi(wide);
  return true;
}

bool CCA_XmlImplementNode::TryGetAttributeInt(const char* name, int& out) {
  CCA_String utf8;
  if (!TryGetAttributeUTF8(name, utf8)) return false;
  // Text that is no number still counts as found: "12px" gives 12 and "abc" gives 0, both with
  // true. The default of GetAttributeInt therefore applies only to a missing attribute.
  out = std::atoi(utf8.GetCStr());
  return true;
}

bool CCA_XmlImplementNode::TryGetAttributeFloat(const char* name, float& out) {
  CCA_String utf8;
  if (!TryGetAttributeUTF8(name, utf8)) return false;
  out = static_cast<float>(CA_TextToDouble(utf8.GetCStr()));
  return true;
}

bool CCA_XmlImplementNode::TryGetAttributeBool(const char* name, bool& out) {
  CCA_String utf8;
  if (!TryGetAttributeUTF8(name, utf8)) return false;
  // Only the exact text "true" is true; "1" and "TRUE" are read as false, again as a found value.
  out = utf8 == "true";
  return true;
}

CCA_String CCA_XmlImplementNode::GetAttribute(const char* name, const char* def) {
  CCA_String out;
  return TryGetAttribute(name, out) ? out : CCA_String(def);
}

CCA_WString CCA_XmlImplementNode::GetAttributeW(const char* name, const char16_t* def) {
  CCA_WString out;
  return TryGetAttributeW(name, out) ? out : CCA_WString(def);
}

CCA_String CCA_XmlImplementNode::GetAttributeUTF8(const char* name, const char* def) {
  CCA_String out;
  return TryGetAttributeUTF8(name, out) ? out : CCA_String(def);
}

int CCA_XmlImplementNode::GetAttributeInt(const char* name, int def) {
  int out = 0;
  return TryGetAttributeInt(name, out) ? out : def;
}

float CCA_XmlImplementNode::GetAttributeFloat(const char* name, float def) {
  float out = 0;
  return TryGetAttributeFloat(name, out) ? out : def;
}

bool CCA_XmlImplementNode::GetAttributeBool(const char* name, bool def) {
  bool out = false;
  return TryGetAttributeBool(name, out) ? out : def;
}

// Adds the attribute or replaces its value. A null value is stored as empty text. The value is
// passed unescaped, since libxml2 escapes it on saving.
void CCA_XmlImplementNode::SetAttributeUTF8(const char* name, const char* value) {
  if (!IsElement() || !name || !*name) return;
  xmlSetProp(m_node, X(name), X(XmlSafe(value).c_str()));
  MarkModified();
}

void CCA_XmlImplementNode::SetAttributeW(const char* name, const char16_t* value) {
  SetAttributeUTF8(name, Utf8Of(value).c_str());
}

void CCA_XmlImplementNode::SetAttribute(const char* name, const char* ansi) {
  SetAttributeUTF8(name, Utf8OfAnsi(ansi).c_str());
}

void CCA_XmlImplementNode::SetAttributeInt(const char* name, int value) {
  CCA_String text;
  text.Format("%i", value);
  SetAttributeUTF8(name, text);
}

// Six decimals, then shortened: 0.1f is written as "0.1" and 2 as "2". A tiny negative such as
// -0.0000001 first gives "-0.000000" and ends as "0".
void CCA_XmlImplementNode::SetAttributeFloat(const char* name, float value) {
  CCA_String text;
  text.Format("%.6f", static_cast<double>(value));
  text.StripTrailingZeros();
  SetAttributeUTF8(name, text);
}

void CCA_XmlImplementNode::SetAttributeBool(const char* name, bool value) {
  SetAttributeUTF8(name, value ? "true" : "false");
}

// ---- XPath ------------------------------------------------------------------

ICA_XMLNode* CCA_XmlImplementNode::SelectNode(const char* expression, int* count, int index) {
  // Cleared first, so that every early return reports no matches.
  if (count) *count = 0;
  if (!expression || !m_node->doc) return nullptr;
  std::string expr(expression);
  // Only the first namespace declared on this element is considered, not those of its ancestors.
  xmlNsPtr def = IsElement() ? m_node->nsDef : nullptr;
  const char* prefix = def && def->prefix && *def->prefix ? C(def->prefix) : nullptr;
  // An expression that contains the prefix text anywhere is used as written. Otherwise the prefix
  // goes in behind each slash: with prefix "a", "/Doc/Page" becomes "/a:Doc/a:Page".
  if (prefix && expr.find(prefix) == std::string::npos) {
    std::string rewritten;
    for (char c : expr) {
      rewritten += c;
      if (c == '/') rewritten += std::string(prefix) + ":";
    }
    expr = rewritten;
  }
  xmlXPathContextPtr ctx = xmlXPathNewContext(m_node->doc);
  if (!ctx) return nullptr;
  ctx->error = Quiet;
  // An XPath context does not know the document's prefixes, so the one used in the expression has
  // to be registered.
  if (prefix) xmlXPathRegisterNs(ctx, def->prefix, def->href);
  xmlXPathObjectPtr result = xmlXPathEvalExpression(X(expr.c_str()), ctx);
  ICA_XMLNode* found = nullptr;
  if (result && result->type == XPATH_NODESET && result->nodesetval) {
    xmlNodeSetPtr set = result->nodesetval;
    // Holds the full number of matches even when index is out of range and null is returned.
    if (count) *count = set->nodeNr;
    if (index >= 0 && index < set->nodeNr) {
      xmlNodePtr node = set->nodeTab[index];
      // Other matches, such as attributes, are counted but give null. The returned wrapper is a
      // view owned by the caller: deleting it leaves the tree intact, and it must not be used
      // after the document is gone.
      if (node->type == XML_ELEMENT_NODE || node->type == XML_TEXT_NODE)
        found = WrapTree(node, nullptr, true, true);
    }
  }
  // Frees the result set but not the document nodes in it, so the view stays usable.
  xmlXPathFreeObject(result);
  xmlXPathFreeContext(ctx);
  return found;
}
