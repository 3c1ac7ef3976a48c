// The description file of the virtual cameras: see README.md beside this
// file.
#include "capture/virtual/camera_description.h"

#include "capture/debug.h"

#include <w32/capture/camera_controls.h>
#include <w32/path.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/stat.h>

namespace w32 {
namespace capture {
namespace virtualcam {
namespace {

// Text made only of blanks returns early, because substr at npos would throw. Otherwise the inner
// blanks stay: "  ab " has a = 2 and b = 3, so two characters are taken.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Works on its own copy of the argument. The lambda takes unsigned char because tolower is
// undefined for the negative values a plain char can hold in UTF-8 text.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Pieces are trimmed and empty ones dropped, so "a, ,b," gives just "a" and "b", and an empty text
// gives an empty vector. Callers must treat that empty result themselves.
std::vector<std::string> Split(const std::string& s, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, separator)) {
    part = Trim(part);
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

// The whole text has to be a decimal number: strtol stops at the first character it cannot use,
// and anything but the terminator there is a failure, as in "12x". On failure *value is left
// unset, so callers test the result first.
bool ParseInt(const std::string& text, long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0') return false;
  *value = v;
  return true;
}

// Exactly four hex digits, stored in upper case: "04f2" becomes "04F2". A rejected text leaves
// *out as it was, without a prefix or padding being tried.
bool ParseHex4(const std::string& text, std::string* out) {
  if (text.size() != 4 || !std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isxdigit(c) != 0;
      }))
    return false;
  *out = text;
  std::transform(out->begin(), out->end(), out->begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return true;
}

// The return value says whether the word was understood, not what it meant. The comma expressions
// assign *value first and then return true, even in the line that stores false.
bool ParseBool(const std::string& text, bool* value) {
  std::string t = Lower(text);
  if (t == "1" || t == "true" || t == "yes" || t == "on") return *value = true, true;
  if (t == "0" || t == "false" || t == "no" || t == "off") return *value = false, true;
  return false;
}

// "YUY2 640x480" or "MJPG 1280x720@15": one capability.
bool ParseFormat(const std::string& text, int fps, StreamCap* cap) {
  // The fps argument is only the fallback rate; an "@" suffix on the size replaces it below.
  std::istringstream in(text);
  std::string subtype, size;
  if (!(in >> subtype >> size)) return false;
  std::string rest;
  // A third word makes the item invalid, so "YUY2 640 x480" is refused instead of being read as a
  // partial size.
  if (in >> rest) return false;
  subtype = Lower(subtype);
  if (subtype == "yuy2" || subtype == "yuyv")
    cap->subtype = MEDIASUBTYPE_YUY2;
  else if (subtype == "mjpg" || subtype == "mjpeg")
    cap->subtype = MEDIASUBTYPE_MJPG;
  else if (subtype == "rgb24")
    cap->subtype = MEDIASUBTYPE_RGB24;
  else
    return false;
  // The rate is cut off before the size is parsed, since ParseInt accepts no trailing text:
  // "1280x720@15" gives fps 15 and leaves "1280x720".
  size_t at = size.find('@');
  if (at != std::string::npos) {
    long rate;
    if (!ParseInt(size.substr(at + 1), &rate) || rate <= 0 || rate > 1000) return false;
    fps = static_cast<int>(rate);
    size = size.substr(0, at);
  }
  // The width must be even for each subtype here, because YUY2 stores pixels in pairs that share
  // one U and one V, and BgrToYuy2 walks a row two pixels at a time.
  size_t x = size.find('x');
  long w, h;
  if (x == std::string::npos || !ParseInt(size.substr(0, x), &w) ||
      !ParseInt(size.substr(x + 1), &h) || w <= 0 || h <= 0 || w > 16384 || h > 16384 ||
      (w % 2) != 0)
    return false;
  cap->majortype = MEDIATYPE_Video;
  cap->width = static_cast<LONG>(w);
  cap->height = static_cast<LONG>(h);
  // Intervals count 100-nanosecond units, with UNITS being one second. The shortest interval is
  // the highest rate: 30 fps gives 10000000 / 30 = 333333. The division relies on fps being at
  // least 1, which the checks on "@" and on the "fps" key keep.
  cap->minInterval = UNITS / fps;
  cap->maxInterval = UNITS;  // down to one frame a second
  return true;
}

// Clears the target first, so parsing the same text again replaces the list instead of doubling
// it. One bad item fails the whole list, and so does a list without items.
bool ParseFormats(const std::string& text, int fps, std::vector<StreamCap>* caps) {
  caps->clear();
  for (const std::string& item : Split(text, ',')) {
    StreamCap cap;
    if (!ParseFormat(item, fps, &cap)) return false;
    caps->push_back(cap);
  }
  return !caps->empty();
}

// "min max step default [auto|manual]".
bool ParseControl(const std::string& text, ControlDescription* control) {
  // Four numbers are required and the mode word is optional. Each is read as text and passed to
  // ParseInt, so "5x" is an error and not 5 followed by leftovers.
  std::istringstream in(text);
  long min, max, step, def;
  std::string a, b, c, d, mode;
  if (!(in >> a >> b >> c >> d)) return false;
  if (!ParseInt(a, &min) || !ParseInt(b, &max) || !ParseInt(c, &step) || !ParseInt(d, &def))
    return false;
  // Keeps the range ordered, the step positive and the default inside the range; min equal to max
  // is allowed.
  if (min > max || step <= 0 || def < min || def > max) return false;
  in >> mode;
  mode = Lower(mode);
  if (!mode.empty() && mode != "auto" && mode != "manual") return false;
  // The last range field and startsAuto both follow the mode word: "0 100 1 50 auto" gives {0,
  // 100, 1, 50, 3} and starts in auto, while "manual" or no word gives 2 and does not.
  control->range = {static_cast<LONG>(min), static_cast<LONG>(max), static_cast<LONG>(step),
                    static_cast<LONG>(def), mode == "auto" ? 3 : 2};
  control->startsAuto = mode == "auto";
  return true;
}

// Maps the part of a key after "procamp." to its property id. The names are lower case because
// ParseDeviceFile lowers keys before looking them up. The table is built on the first call and
// shared afterwards.
const std::map<std::string, LONG>& ProcAmpNames() {
  static const std::map<std::string, LONG> names = {
      {"brightness", VideoProcAmp_Brightness},
      {"contrast", VideoProcAmp_Contrast},
      {"hue", VideoProcAmp_Hue},
      {"saturation", VideoProcAmp_Saturation},
      {"sharpness", VideoProcAmp_Sharpness},
      {"gamma", VideoProcAmp_Gamma},
      {"color_enable", VideoProcAmp_ColorEnable},
      {"white_balance", VideoProcAmp_WhiteBalance},
      {"backlight_compensation", VideoProcAmp_BacklightCompensation},
      {"gain", VideoProcAmp_Gain},
  };
  return names;
}

// The same kind of table for keys that begin with "camera.". The ids of the two tables belong to
// different property sets, so their controls go into separate maps.
const std::map<std::string, LONG>& CameraControlNames() {
  static const std::map<std::string, LONG> names = {
      {"pan", CameraControl_Pan},       {"tilt", CameraControl_Tilt},
      {"roll", CameraControl_Roll},     {"zoom", CameraControl_Zoom},
      {"exposure", CameraControl_Exposure}, {"iris", CameraControl_Iris},
      {"focus", CameraControl_Focus},
  };
  return names;
}

// The controls of a camera whose file names none: a common USB camera.
void AddDefaultControls(CameraDescription* description) {
  // One flag sets both the last range field and the starting mode, which keeps these entries in
  // step with what ParseControl produces.
  auto add = [](std::map<LONG, ControlDescription>& set, LONG id, LONG min, LONG max, LONG step,
                LONG def, bool autoMode) {
    set[id] = ControlDescription{{min, max, step, def, autoMode ? 3 : 2}, autoMode};
  };
  // Pan, tilt, roll, iris and color_enable are absent from the defaults; a file has to name them
  // to have them. White balance, focus and exposure are the ones that start in auto.
  add(description->procAmp, VideoProcAmp_Brightness, -64, 64, 1, 0, false);
  add(description->procAmp, VideoProcAmp_Contrast, 0, 100, 1, 50, false);
  add(description->procAmp, VideoProcAmp_Hue, -180, 180, 1, 0, false);
  add(description->procAmp, VideoProcAmp_Saturation, 0, 100, 1, 64, false);
  add(description->procAmp, VideoProcAmp_Sharpness, 0, 100, 1, 50, false);
  add(description->procAmp, VideoProcAmp_Gamma, 72, 500, 1, 100, false);
  add(description->procAmp, VideoProcAmp_WhiteBalance, 2800, 6500, 10, 4600, true);
  add(description->procAmp, VideoProcAmp_BacklightCompensation, 0, 2, 1, 1, false);
  add(description->procAmp, VideoProcAmp_Gain, 0, 100, 1, 0, false);
  add(description->cameraControl, CameraControl_Zoom, 100, 500, 1, 100, false);
  add(description->cameraControl, CameraControl_Focus, 0, 1023, 1, 68, true);
  add(description->cameraControl, CameraControl_Exposure, -13, -1, 1, -6, true);
}

// Judges by extension alone, ignoring case. The name must be longer than the extension, so a file
// called just ".png" does not count.
bool IsPictureFile(const std::string& name) {
  std::string lower = Lower(name);
  for (const char* ext : {".jpg", ".jpeg", ".png", ".bmp", ".ppm", ".pgm"}) {
    size_t n = std::char_traits<char>::length(ext);
    if (lower.size() > n && lower.compare(lower.size() - n, n, ext) == 0) return true;
  }
  return false;
}

// Files as given; a folder stands for its picture files in name order.
bool ExpandPictures(const std::string& text, const std::string& folder,
                    std::vector<std::string>* pictures) {
  // Results are appended, so a second "pictures" key in a section adds to the first. Any item that
  // fails ends the loop and fails the key, which leaves the camera out.
  for (const std::string& item : Split(text, ',')) {
    std::string path = ToHostPath(item);
    // Relative paths are taken from the folder of the description file, not from the working
    // directory of the process.
    if (!path.empty() && path[0] != '/') path = folder + "/" + path;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
      ERR("picture %s: not found", path.c_str());
      return false;
    }
    // A file named outright is taken whatever its extension; the extension filter applies to
    // folder contents only.
    if (!S_ISDIR(st.st_mode)) {
      pictures->push_back(path);
      continue;
    }
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* e = readdir(dir))
        if (IsPictureFile(e->d_name)) names.push_back(e->d_name);
      closedir(dir);
    }
    // readdir returns entries in no defined order, so sorting makes the sequence repeatable. The
    // order is by bytes: "10.png" comes before "2.png", so numbered frames need leading zeros.
    std::sort(names.begin(), names.end());
    // A folder that cannot be opened also ends up here, since it leaves the list empty.
    if (names.empty()) {
      ERR("picture folder %s holds no pictures", path.c_str());
      return false;
    }
    for (const std::string& n : names) pictures->push_back(path + "/" + n);
  }
  return true;
}

// Fills one CameraDescription from the keys of a [camera] section. Apply takes the keys as they
// come; Finish must run once after the last one, because some results depend on the whole section.
// The description is borrowed and has to outlive the reader.
class SectionReader {
 public:
  SectionReader(CameraDescription* description, const std::string& folder) : description_(description), folder_(folder) {}

  // Adds the line number to any failure. An unknown key is reported here too, since ApplyKey
  // answers false for it just as for a bad value.
  bool Apply(const std::string& key, const std::string& value, int line) {
    bool ok = ApplyKey(key, value);
    if (!ok) ERR("camera file line %d: bad value for %s: %s", line, key.c_str(), value.c_str());
    return ok;
  }

  // Settles what could not be known while keys were still arriving: the rates of the capabilities
  // and whether the default controls apply. False means the camera must not be listed.
  bool Finish() {
    if (description_->formats.empty()) {
      ERR("camera at line %d has no formats", description_->line);
      return false;
    }
    // Capabilities take the camera's rate unless they named their own.
    if (!formatsText_.empty() && !ParseFormats(formatsText_, description_->fps, &description_->formats))
      return false;
    // Stills are optional, so an empty text is skipped here, whereas a camera without formats was
    // refused above.
    if (!stillsText_.empty() && !ParseFormats(stillsText_, description_->fps, &description_->stills))
      return false;
    // Defaults are all or nothing: naming a single control means the camera has just the controls
    // its file names.
    if (!controlsNamed_) AddDefaultControls(description_);
    return true;
  }

 private:
  // Handles one key, already lower case and trimmed. Several branches return "assignment, true",
  // which stores the value and reports success.
  bool ApplyKey(const std::string& key, const std::string& value) {
    long n;
    if (key == "vid") return ParseHex4(value, &description_->vid);
    if (key == "pid") return ParseHex4(value, &description_->pid);
    if (key == "instance") {
      // '#' and '\' separate the parts of a Windows device path, so an instance containing them
      // would change how the path splits.
      if (value.empty() || value.find_first_of("#\\") != std::string::npos) return false;
      description_->instance = Lower(value);
      return true;
    }
    if (key == "name") {
      description_->name = value;
      return !value.empty();
    }
    if (key == "formats") {
      // The text is kept as well as parsed because "fps" may come later in the section. With
      // "formats = YUY2 640x480" before "fps = 15", this parse uses 30 and gives 333333; Finish
      // parses again and gives 666666. Parsing now still lets a bad value be reported with its own
      // line.
      formatsText_ = value;
      return ParseFormats(value, description_->fps, &description_->formats);
    }
    if (key == "still") {
      stillsText_ = value;
      return ParseFormats(value, description_->fps, &description_->stills);
    }
    if (key == "fps") {
      // The lower bound protects the division in ParseFormat.
      if (!ParseInt(value, &n) || n <= 0 || n > 1000) return false;
      description_->fps = static_cast<int>(n);
      return true;
    }
    if (key == "pictures") return ExpandPictures(value, folder_, &description_->pictures);
    if (key == "frames_per_picture") {
      if (!ParseInt(value, &n) || n <= 0) return false;
      description_->framesPerPicture = static_cast<int>(n);
      return true;
    }
    if (key == "fit") {
      std::string v = Lower(value);
      if (v == "stretch") return description_->fit = PictureFit::kStretch, true;
      if (v == "contain") return description_->fit = PictureFit::kContain, true;
      return false;
    }
    if (key == "pattern") {
      std::string v = Lower(value);
      if (v == "bars") return description_->pattern = Pattern::kBars, true;
      if (v == "moving") return description_->pattern = Pattern::kMoving, true;
      return false;
    }
    // rfind with position 0 tests for a prefix without searching further. The number passed to
    // substr is the length of that prefix and must change with it.
    if (key.rfind("procamp.", 0) == 0) return ApplyControl(key.substr(8), value, ProcAmpNames(), &description_->procAmp);
    if (key.rfind("camera.", 0) == 0)
      return ApplyControl(key.substr(7), value, CameraControlNames(), &description_->cameraControl);
    if (key.rfind("fault.", 0) == 0) return ApplyFault(key.substr(6), value);
    return false;
  }

  // Parses into a local first, so a bad value changes neither the map nor controlsNamed_. Naming
  // the same control twice keeps the later one.
  bool ApplyControl(const std::string& name, const std::string& value,
                    const std::map<std::string, LONG>& names, std::map<LONG, ControlDescription>* set) {
    auto it = names.find(name);
    if (it == names.end()) return false;
    ControlDescription control;
    if (!ParseControl(value, &control)) return false;
    (*set)[it->second] = control;
    controlsNamed_ = true;
    return true;
  }

  bool ApplyFault(const std::string& name, const std::string& value) {
    FaultDescription& f = description_->faults;
    long n;
    // Tested before the number check because this fault takes a yes/no word, which ParseInt would
    // refuse.
    if (name == "still_never_answers") return ParseBool(value, &f.stillNeverAnswers);
    // Negative numbers are refused, so the -1 that means "never" cannot be written in a file;
    // leaving the key out keeps it.
    if (!ParseInt(value, &n) || n < 0 || n > 1000000) return false;
    int v = static_cast<int>(n);
    if (name == "open_failures") return f.openFailures = v, true;
    if (name == "run_failures") return f.runFailures = v, true;
    if (name == "device_lost_after_frames") return f.deviceLostAfterFrames = v, true;
    if (name == "device_back_after_ms") return f.deviceBackAfterMs = v, true;
    if (name == "still_unrequested_after_frames") return f.stillUnrequestedAfterFrames = v, true;
    if (name == "stream_error_after_frames") return f.streamErrorAfterFrames = v, true;
    return false;
  }

  CameraDescription* description_;
  std::string folder_;
  // Raw values kept for the second parse in Finish; empty means the key was not given.
  std::string formatsText_;
  std::string stillsText_;
  // Set by the first control that parses, in either property set.
  bool controlsNamed_ = false;
};

// "name", "rate", "channels", "bits", "tone" of a [microphone] section.
bool ApplyMicrophoneKey(MicrophoneDescription* mic, const std::string& key, const std::string& value) {
  long n;
  if (key == "name") {
    mic->name = value;
    return !value.empty();
  }
  // Every key but the name is numeric. A number outside its key's range falls through to the final
  // false, the same answer as for an unknown key.
  if (!ParseInt(value, &n)) return false;
  if (key == "rate" && n >= 8000 && n <= 192000) return mic->rate = static_cast<int>(n), true;
  if (key == "channels" && n >= 1 && n <= 2) return mic->channels = static_cast<int>(n), true;
  if (key == "bits" && (n == 8 || n == 16)) return mic->bits = static_cast<int>(n), true;
  if (key == "tone" && n >= 0 && n < 20000) return mic->toneHz = static_cast<int>(n), true;
  return false;
}

}  // namespace

// Reads line by line and keeps one section open at a time. Keys fill `camera` or `mic`, and the
// section joins the list only when the next header or the end of the text closes it. Results are
// appended to whatever the list already holds.
void ParseDeviceFile(const std::string& text, const std::string& folder, CameraList* list) {
  enum class Section { kNone, kCamera, kMicrophone } section = Section::kNone;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  CameraDescription camera;
  MicrophoneDescription mic;
  // One bad line spoils its whole section, but the following lines are still parsed so that their
  // errors are logged too.
  bool usable = true;
  std::unique_ptr<SectionReader> reader;
  // Closes the open section; with no known section open it does nothing. It must run before
  // `camera` and `mic` are reset.
  auto finish = [&] {
    if (section == Section::kCamera) {
      if (usable && reader->Finish()) {
        if (camera.instance.empty()) {
          char generated[32];
          // The number grows with the cameras already accepted: the first gets "2a5c1c00&0&0000",
          // and one stored after it "2a5c1c01&0&0000". Cameras left out are not counted, so
          // dropping one shifts the generated instances after it.
          std::snprintf(generated, sizeof generated, "%08x&0&0000",
                        0x2a5c1c00u + static_cast<unsigned>(list->cameras.size()));
          camera.instance = generated;
        }
        if (camera.name.empty()) camera.name = "Virtual Camera " + camera.vid + ":" + camera.pid;
        list->cameras.push_back(camera);
      } else {
        ERR("camera at line %d left out", camera.line);
      }
    } else if (section == Section::kMicrophone) {
      if (usable) {
        if (mic.name.empty()) mic.name = "Virtual Microphone";
        list->microphones.push_back(mic);
      } else {
        ERR("microphone at line %d left out", mic.line);
      }
    }
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = Trim(raw);
    // '#' and ';' start a comment only at the beginning of a line; later in a line they belong to
    // the value.
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[') {
      finish();
      // For "[camera]" the bracket is at 7, so six characters are taken. Anything after the
      // bracket is ignored.
      std::string name = Lower(Trim(line.substr(1, line.find(']') - 1)));
      section = name == "camera" ? Section::kCamera
                                 : name == "microphone" ? Section::kMicrophone : Section::kNone;
      if (section == Section::kNone)
        ERR("camera file line %d: unknown section [%s]", lineNo, name.c_str());
      camera = CameraDescription();
      camera.line = lineNo;
      mic = MicrophoneDescription();
      mic.line = lineNo;
      usable = true;
      // A fresh reader per header drops the texts and the control flag of the previous section. It
      // points at `camera`, which is reset in place and so keeps its address.
      reader = std::make_unique<SectionReader>(&camera, folder);
      continue;
    }
    // Lines before the first header or under an unknown one are skipped without a message of their
    // own.
    if (section == Section::kNone) continue;
    // Only the first '=' splits the line, so a value may contain others.
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      ERR("camera file line %d: no '=' in \"%s\"", lineNo, line.c_str());
      usable = false;
      continue;
    }
    std::string key = Lower(Trim(line.substr(0, eq)));
    std::string value = Trim(line.substr(eq + 1));
    bool ok = section == Section::kCamera ? reader->Apply(key, value, lineNo)
                                          : ApplyMicrophoneKey(&mic, key, value);
    // Camera keys were already reported by Apply; logging them here would print each error twice.
    if (!ok && section == Section::kMicrophone)
      ERR("camera file line %d: bad value for %s: %s", lineNo, key.c_str(), value.c_str());
    if (!ok) usable = false;
  }
  // The last section has no header after it to close it.
  finish();
}

// Goes through the same parser, so microphone sections are still checked and logged, but their
// results are dropped.
std::vector<CameraDescription> ParseCameraList(const std::string& text, const std::string& folder) {
  CameraList list;
  ParseDeviceFile(text, folder, &list);
  return list.cameras;
}

// The list is untouched when this returns false. True means the file was read, even if every
// section in it was left out.
bool LoadCameraList(CameraList* list) {
  const char* name = std::getenv("W32_VIRTUAL_CAMERAS");
  if (!name || !*name) return false;
  std::string path = ToHostPath(std::string(name));
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    ERR("virtual camera file %s cannot be read", path.c_str());
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  std::string content = text.str();
  size_t slash = path.find_last_of('/');
  // "/home/cams.ini" gives "/home", and a bare file name gives ".". For "/cams.ini" the folder is
  // empty, which still works because ExpandPictures puts a '/' after it.
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  char digest[32];
  // std::hash promises equal results only within one run of a program, so the digest suits
  // comparing texts in a process and not storing.
  std::snprintf(digest, sizeof digest, "%016zx", std::hash<std::string>()(content));
  list->path = path;
  list->digest = digest;
  // Needed because ParseDeviceFile appends; without it a reload would list the devices twice.
  list->cameras.clear();
  list->microphones.clear();
  ParseDeviceFile(content, folder, list);
  return true;
}

}  // namespace virtualcam
}  // namespace capture
}  // namespace w32
