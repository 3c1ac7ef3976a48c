/*
 * Looks up and changes single values in the client's two XML files with TinyXML. Each access
 * copies the current path out under the shared lock, parses the file into a local document, checks
 * the root's name and then searches its direct children. The lock guards the path buffers only,
 * not the files or the time between a load and a save.
 */
#include "config_store.h"

#include <w32/path.h>

#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace update {
namespace {

struct StorePaths {
  std::mutex lock;
  char business[kStorePathSize] = {};
  char updateInfo[kStorePathSize] = {};
};

StorePaths& Paths() {
  static StorePaths paths;
  return paths;
}

bool SetPath(char* buffer, const std::string& path) {
  // 127 bytes is the longest path that fits, as the terminator needs the last one. A NUL inside is
  // refused because GetPath would stop reading there.
  if (path.size() >= kStorePathSize || path.find('\0') != std::string::npos) return false;
  std::lock_guard<std::mutex> hold(Paths().lock);
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return true;
}

std::string GetPath(const char* buffer) {
  std::lock_guard<std::mutex> hold(Paths().lock);
  // The string is built before the lock is released, so a concurrent SetPath cannot mix two paths.
  return buffer;
}

bool Load(const std::string& windowsPath, TiXmlDocument* doc) {
  if (windowsPath.empty()) return false;
  // With the unknown encoding TinyXML decides by the file's byte order mark or declaration.
  return doc->LoadFile(w32::ToHostPath(windowsPath).c_str(), TIXML_ENCODING_UNKNOWN);
}

}  // namespace

bool SetBusinessConfigPath(const std::string& path) { return SetPath(Paths().business, path); }
bool SetUpdateConfigPath(const std::string& path) { return SetPath(Paths().updateInfo, path); }
std::string BusinessConfigPath() { return GetPath(Paths().business); }
std::string UpdateConfigPath() { return GetPath(Paths().updateInfo); }

bool SetStorePathsFromClientFolder(const std::string& dir) {
  std::string business = dir + "config\\VMconfig.xml";
  std::string info = dir + "UpdateFile\\UpdateInfo.xml";
  // Both lengths are checked before either path is set, so a folder that is too long leaves the
  // old pair together. The longer tail has 25 characters, so `dir` may have up to 102 bytes.
  if (business.size() >= kStorePathSize || info.size() >= kStorePathSize) return false;
  return SetBusinessConfigPath(business) && SetUpdateConfigPath(info);
}

bool ReadBusinessConfig(const std::string& key, std::string* value) {
  TiXmlDocument doc;
  if (!Load(BusinessConfigPath(), &doc)) return false;
  TiXmlElement* root = doc.RootElement();
  if (!root || std::strcmp(root->Value(), "VM_bussiness") != 0) return false;
  TiXmlElement* element = root->FirstChildElement(key.c_str());
  // GetText looks only at the first child, so an element that starts with a nested element fails
  // as well. `value` is left alone on failure.
  if (!element || !element->GetText()) return false;
  *value = element->GetText();
  return true;
}

bool WriteBusinessConfig(const std::string& key, const std::string& value) {
  // Fetched once, so the load and the save use the same file even if the path is changed
  // meanwhile.
  std::string path = BusinessConfigPath();
  TiXmlDocument doc;
  if (!Load(path, &doc)) return false;
  TiXmlElement* root = doc.RootElement();
  if (!root || std::strcmp(root->Value(), "VM_bussiness") != 0) return false;
  bool set = false;
  for (TiXmlElement* e = root->FirstChildElement(key.c_str()); e;
       e = e->NextSiblingElement(key.c_str())) {
    TiXmlNode* first = e->FirstChild();
    if (first && first->ToText()) {
      first->SetValue(value.c_str());
    } else {
      TiXmlText text(value.c_str());
      // The text must become the first child, or ReadBusinessConfig would not find it. TinyXML
      // inserts a copy, so the local node may go out of scope.
      if (first) e->InsertBeforeChild(first, text);
      else e->InsertEndChild(text);
    }
    set = true;
  }
  // Without a match the file is not written at all.
  if (!set) return false;
  return doc.SaveFile(w32::ToHostPath(path).c_str());
}

bool ReadUpdateConfig(const std::string& key, std::string* value) {
  TiXmlDocument doc;
  if (!Load(UpdateConfigPath(), &doc)) return false;
  TiXmlElement* root = doc.RootElement();
  if (!root || std::strcmp(root->Value(), "UpdateInfo") != 0) return false;
  for (TiXmlElement* e = root->FirstChildElement("config"); e; e = e->NextSiblingElement("config")) {
    const char* name = e->Attribute("name");
    if (name && key == name) {
      // The first match decides: if it has no text the read fails, even when a later element has
      // the same name.
      if (!e->GetText()) return false;
      *value = e->GetText();
      return true;
    }
  }
  return false;
}

int LeadingInt(const std::string& text) { return std::atoi(text.c_str()); }

// `value` becomes 0 when the read fails, so only the result tells a missing key from a stored 0.
bool ReadBusinessConfigInt(const std::string& key, int* value) {
  std::string text;
  bool ok = ReadBusinessConfig(key, &text);
  *value = ok ? LeadingInt(text) : 0;
  return ok;
}

bool ReadUpdateConfigInt(const std::string& key, int* value) {
  std::string text;
  bool ok = ReadUpdateConfig(key, &text);
  *value = ok ? LeadingInt(text) : 0;
  return ok;
}

}  // namespace update
