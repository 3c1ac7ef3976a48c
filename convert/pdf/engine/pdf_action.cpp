// Actions (GoTo, URI, Sound, Rendition and the /Next chains joining them)
// and file entries with their embedded files.
#include <Object.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <XRef.h>
#include <goo/GooString.h>

#include <cctype>
#include <deque>
#include <set>
#include <string>

#include "pdf/engine/pdf_action_internal.h"
#include "pdf/engine/pdf_document_impl.h"
#include "pdf/engine/pdf_page_internal.h"

namespace pdf_engine {
namespace {

// An embedded file larger than this is left out rather than half read.
constexpr size_t kMaxEmbeddedBytes = size_t{256} << 20;

// Appends the decoded stream to out block by block. The caller must already know the object is a
// stream. An empty stream still returns true, so an embedded file of zero bytes counts as present.
bool ReadWholeStream(Object& stream_object, std::string* out) {
  Stream* stream = stream_object.getStream();
  stream->reset();
  unsigned char block[16384];
  int n;
  while ((n = stream->doGetChars(sizeof block, block)) > 0) {
    // Tested before the append, so out does not grow past the limit. A file of exactly 268435456
    // bytes is still accepted; one byte more drops everything read so far.
    if (out->size() + static_cast<size_t>(n) > kMaxEmbeddedBytes) {
      stream->close();
      out->clear();
      Trace("embedded file longer than " + std::to_string(kMaxEmbeddedBytes) +
            " bytes: left out");
      return false;
    }
    out->append(reinterpret_cast<const char*>(block), n);
  }
  stream->close();
  return true;
}

std::string NameOrEmpty(const Object& value) {
  return value.isName() ? std::string(value.getName()) : std::string();
}

std::string StringOrEmpty(const Object& value) {
  return value.isString() ? value.getString()->toStr() : std::string();
}

// True when the text before the first colon could be a scheme name. "mailto:x" passes, while
// "a/b:c" fails on the slash and ":x" fails on the empty name, so both of those count as relative.
bool HasScheme(const std::string& uri) {
  const size_t colon = uri.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = uri[i];
    // The cast matters because isalnum is undefined for negative values, which bytes above 127
    // become where char is signed.
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'))
      return false;
  }
  return true;
}

// Reads /Base from the catalog's /URI dictionary. An empty result stands for every way it can be
// missing, and ResolveUri then leaves the URI as written.
std::string CatalogUriBase(PDFDoc& doc) {
  XRef* xref = doc.getXRef();
  if (!xref) return {};
  Object catalog = xref->getCatalog();
  if (!catalog.isDict()) return {};
  Object uri = catalog.dictLookup("URI");
  if (!uri.isDict()) return {};
  return StringOrEmpty(uri.dictLookup("Base"));
}

// A relative URI is appended to the base, with one '/' between them.
std::string ResolveUri(PDFDoc& doc, const std::string& uri) {
  if (HasScheme(uri)) return uri;
  const std::string base = CatalogUriBase(doc);
  if (base.empty()) return uri;
  // This is a plain join: "." and ".." segments stay, and the last segment of the base is kept.
  // Base "b/" with "/x" gives "b/x", "b" with "x" gives "b/x", and "b" with an empty URI gives
  // "b/".
  const bool base_slash = base.back() == '/';
  const bool uri_slash = !uri.empty() && uri.front() == '/';
  if (base_slash && uri_slash) return base + uri.substr(1);
  if (base_slash || uri_slash) return base + uri;
  return base + "/" + uri;
}

void ReadSound(PDFDoc& doc, const Object& dict, Action* action) {
  Object file = dict.dictLookup("F");
  // The action's own /F wins. ReadFileSpec fails only before it writes anything, so the second
  // attempt below starts from an untouched FileSpec.
  if (!file.isNull()) action->has_file = ReadFileSpec(doc, file, &action->file);
  if (!action->has_file) {
    // A sound stream may name its file under its own /F.
    Object sound = dict.dictLookup("Sound");
    if (sound.isStream()) {
      Object inner = sound.streamGetDict()->lookup("F");
      if (!inner.isNull()) action->has_file = ReadFileSpec(doc, inner, &action->file);
    }
  }
  Object repeat = dict.dictLookup("Repeat");
  // A value of another type counts as false, the same as an absent entry.
  action->repeat = repeat.isBool() && repeat.getBool();
  Object sync = dict.dictLookup("Synchronous");
  action->synchronous = sync.isBool() && sync.getBool();
  Object volume = dict.dictLookup("Volume");
  // Without a number the volume keeps the Action default of 1.0. The number is stored as read,
  // with no clamping.
  if (volume.isNum()) action->volume = volume.getNum();
}

// Fills the action step by step and stops at the first missing level, keeping what was read before
// it. A rendition without a media clip still reports its kind.
void ReadRendition(PDFDoc& doc, const Object& dict, Action* action) {
  Object op = dict.dictLookup("OP");
  // Read ahead of the /R check, so an action that has only an operation and no rendition still
  // carries it.
  if (op.isInt()) action->operation = op.getInt();
  Object rendition = dict.dictLookup("R");
  if (!rendition.isDict()) return;
  action->rendition_kind = NameOrEmpty(rendition.dictLookup("S"));
  Object clip = rendition.dictLookup("C");
  if (!clip.isDict()) return;
  Object type = clip.dictLookup("CT");
  // The content type is accepted as either a string or a name.
  action->content_type = type.isString() ? type.getString()->toStr() : NameOrEmpty(type);
  Object data = clip.dictLookup("D");
  if (!data.isNull()) action->has_file = ReadFileSpec(doc, data, &action->file);
}

// Turns one resolved dictionary into an Action and leaves /Next to ReadActionChain. An unknown or
// missing /S is no error: the result keeps kActionUnsupported, takes its place in the chain, and
// the actions after it are still reached.
Action ReadAction(Document::Impl& impl, const Object& dict) {
  PDFDoc& doc = *impl.doc;
  Action action;
  Object kind = dict.dictLookup("S");
  if (!kind.isName()) return action;
  const std::string name = kind.getName();
  if (name == "GoTo") {
    action.type = kActionGoTo;
    action.has_dest = ActionDestination(impl, dict, &action.dest);
  } else if (name == "URI") {
    action.type = kActionUri;
    action.uri = ResolveUri(doc, StringOrEmpty(dict.dictLookup("URI")));
  } else if (name == "Sound") {
    action.type = kActionSound;
    ReadSound(doc, dict, &action);
  } else if (name == "Movie") {
    action.type = kActionMovie;
  } else if (name == "Rendition") {
    action.type = kActionRendition;
    ReadRendition(doc, dict, &action);
  }
  return action;
}

}  // namespace

// Expects a fresh FileSpec, because entries that are absent leave their fields alone and the
// stream data is appended to whatever file->data holds.
bool ReadFileSpec(PDFDoc& doc, const Object& value, FileSpec* file) {
  Object resolved = value.isRef() ? value.fetch(doc.getXRef()) : value.copy();
  if (resolved.isString()) {
    file->name = TextOf(*resolved.getString());
    return true;
  }
  if (!resolved.isDict()) return false;
  // The first key holding a string gives the name, so the order of the list is the order of
  // preference. A dictionary with none of them still returns true, with an empty name.
  for (const char* key : {"UF", "F", "Unix", "DOS", "Mac"}) {
    Object name = resolved.dictLookup(key);
    if (name.isString()) {
      file->name = TextOf(*name.getString());
      break;
    }
  }
  Object embedded = resolved.dictLookup("EF");
  if (embedded.isDict()) {
    Object stream = embedded.dictLookup("UF");
    // The /UF stream is preferred, and /F is tried only when /UF is not a stream.
    if (!stream.isStream()) stream = embedded.dictLookup("F");
    if (stream.isStream()) {
      Dict* info = stream.streamGetDict();
      file->subtype = NameOrEmpty(info->lookup("Subtype"));
      Object params = info->lookup("Params");
      if (params.isDict()) {
        file->creation_date = StringOrEmpty(params.dictLookup("CreationDate"));
        Object size = params.dictLookup("Size");
        // This is the size the document declares. It is not compared with the length of the
        // decoded data, and has_size tells a declared 0 from an absent entry.
        if (size.isNum()) {
          file->has_size = true;
          file->size = size.getNum();
        }
      }
      // When the data is over the limit only has_embedded stays false. The name, subtype, date and
      // declared size read above remain, and the function still returns true.
      file->has_embedded = ReadWholeStream(stream, &file->data);
    }
  }
  return true;
}

// With A leading to [B, C] and B leading to D, the result is A, B, C, D, because followers join
// the back of the queue.
std::vector<Action> ReadActionChain(Document::Impl& impl, const Object& first) {
  PDFDoc& doc = *impl.doc;
  std::vector<Action> actions;
  std::set<int> taken;  // object numbers of action dictionaries
  std::deque<Object> queue;
  queue.push_back(first.copy());
  while (!queue.empty() && actions.size() < kMaxChainedActions) {
    // The object must be moved out before pop_front destroys the front element.
    Object item = std::move(queue.front());
    queue.pop_front();
    if (item.isRef()) {
      // Only references have an object number to remember, so this is where a loop ends: an action
      // whose /Next points back to it is dropped here on its second turn.
      if (!taken.insert(item.getRefNum()).second) continue;
      item = item.fetch(doc.getXRef());
    }
    if (!item.isDict()) continue;
    actions.push_back(ReadAction(impl, item));
    // Direct dictionaries cannot form a cycle, but a deep direct nesting is
    // still bounded by the count.
    Object next = item.dictLookupNF("Next").copy();
    if (next.isArray()) {
      // Elements are queued unresolved, so their references reach the test against taken above.
      for (int i = 0; i < next.arrayGetLength(); ++i) queue.push_back(next.arrayGetNF(i).copy());
    } else if (!next.isNull()) {
      queue.push_back(std::move(next));
    }
  }
  return actions;
}

std::vector<Action> OpenActionChain(const Document& doc) {
  PDFDoc& pdf = *doc.impl().doc;
  XRef* xref = pdf.getXRef();
  if (!xref) return {};
  Object catalog = xref->getCatalog();
  if (!catalog.isDict()) return {};
  Object open = catalog.dictLookupNF("OpenAction").copy();
  // The resolved copy serves only to check that the entry is a dictionary; a destination array
  // ends here.
  Object resolved = open.isRef() ? open.fetch(xref) : open.copy();
  if (!resolved.isDict()) return {};
  // The unresolved entry is passed on so that its object number is recorded. Given the resolved
  // copy, a chain looping back to the first action would list it twice.
  return ReadActionChain(doc.impl(), open);
}

}  // namespace pdf_engine
