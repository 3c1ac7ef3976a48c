// The picture records every capture, scan, chosen file and downloaded
// server picture becomes, the process-wide lists that hold them and the
// binding tags: T[v] for a main picture, T[v_w] for a secondary one.
#pragma once

#include <string>
#include <vector>

namespace velmora {

struct PictureRecord {
  std::wstring name;
  std::wstring path;     // empty: `name` is the file
  std::wstring typeTag;  // empty: not bound
  int id = 0;            // equals the item index in the thumbnail list
  int mainIndex = 0;
  int kind = 0;  // 0 unbound, 1 main, 2 secondary
  int subIndex = 0;
  int state = 0;
  std::wstring fileId;

  const std::wstring& File() const { return path.empty() ? name : path; }
};

// Record states.
enum PictureState {
  kServerKept = 0,
  kNewPicture = 1,
  kServerDeleted = 2,
  kBeforeReplacement = 3,
  kReplacingCapture = 4,
  kBeforeRebinding = 5,
  kServerRebound = 6,
  kServerMarked = 10,
  kNewMarked = 11,
};

// The lists one process shares between all its controls.
struct PictureLists {
  std::vector<PictureRecord> pictures;  // m_fileNameAndType
  std::vector<PictureRecord> serverSnapshot;
  std::vector<PictureRecord> deleted;
  std::vector<PictureRecord> replaced;
  std::vector<std::wstring> newEntries;
};
PictureLists& Pictures();

// A tag read from its end, so that a type may itself hold "_" or "[".
struct ParsedTag {
  bool valid = false;
  std::wstring type;
  int main = 0;
  int sub = 0;
  bool secondary = false;
};
ParsedTag ParseTag(const std::wstring& tag);
std::wstring MainTag(const std::wstring& type, int v);
std::wstring SecondaryTag(const std::wstring& type, int v, int w);
// "1.T" -> "T": a list line without its leading number and point.
std::wstring StripLineNumber(const std::wstring& line);
// The text between the first "(" and the first ")" of a caption.
std::wstring CaptionChoice(const std::wstring& caption);

// Whether the tag is a main tag of type T (equality of parsed fields).
bool IsMainOf(const std::wstring& tag, const std::wstring& type);
// Whether the tag belongs to the slot T[v: the main picture or one of its
// secondary pictures when `secondaryOnly` is false.
bool IsSecondaryOfSlot(const std::wstring& tag, const std::wstring& type, int v);

}  // namespace velmora
