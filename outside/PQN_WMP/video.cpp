// The video entry points over the scripted streamer: connections, polls
// that wait for the next frame, frames from files or made on the spot,
// capture sizes and controls.
#include "pqn_wmp.h"
#include "script_file.h"
#include "video_script.h"

#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using pqn_wmp::Journal;

// An unreadable path gives an empty string here, not an error, and FrameFiles passes that on as a
// picture of no bytes.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The JPEG files a frames setting names, in name order.
std::vector<std::string> FrameFiles(const std::string& path) {
  // An empty path gives no files, which later makes PQN_WMP_Video_RequestVideoData draw its own
  // pictures.
  std::vector<std::string> files;
  if (path.empty()) return files;
  if (DIR* dir = opendir(path.c_str())) {
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      // The ending is matched with its case, so "a.JPG" is passed over, and a name must have
      // something before ".jpg".
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0) names.push_back(name);
    }
    closedir(dir);
    // readdir gives names in no particular order, so the sort is what fixes the order in which
    // frames are sent.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) files.push_back(ReadBytes(path + "/" + name));
  } else {
    // What can't be opened as a folder is taken as one file, so the list then has exactly one
    // entry.
    files.push_back(ReadBytes(path));
  }
  return files;
}

// A picture of the capture size, its upper half bluish, its lower reddish.
std::string MakeJpeg(int width, int height) {
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    // The bytes are in blue, green, red order to match TJPF_BGR below. With a height of 480, rows
    // 0 to 239 get 200, 40, 20 and rows 240 to 479 get 20, 40, 200.
    const unsigned char colour[3] = {static_cast<unsigned char>(y < height / 2 ? 200 : 20), 40,
                                     static_cast<unsigned char>(y < height / 2 ? 20 : 200)};
    for (int x = 0; x < width; ++x) std::memcpy(&pixels[(static_cast<size_t>(y) * width + x) * 3], colour, 3);
  }
  // With a null buffer and size 0, TurboJPEG allocates the output itself, so it has to go back
  // through tjFree. If compressing fails, bytes stays empty.
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  std::string bytes;
  if (tjCompress2(tj, pixels.data(), width, 0, height, TJPF_BGR, &jpeg, &size, TJSAMP_420, 85, 0) == 0)
    bytes.assign(reinterpret_cast<char*>(jpeg), size);
  tjFree(jpeg);
  tjDestroy(tj);
  return bytes;
}

// A frame as handed out: the record header, then the JPEG bytes. Records
// are made once and lent out again once released, so a fast streamer costs
// no copying.
using Record = std::shared_ptr<std::vector<unsigned char>>;

// Header and picture share one allocation, so the header pointer lent to a caller also leads to
// the JPEG bytes right behind it. The vector starts zero-filled, and the size field counts the
// JPEG alone, without the header.
Record MakeRecord(const std::string& jpeg) {
  auto record = std::make_shared<std::vector<unsigned char>>(sizeof(PQN_WMP_VideoData) + jpeg.size());
  auto* header = reinterpret_cast<PQN_WMP_VideoData*>(record->data());
  header->size = static_cast<int32_t>(jpeg.size());
  std::memcpy(record->data() + sizeof(PQN_WMP_VideoData), jpeg.data(), jpeg.size());
  return record;
}

// What one handle owns, from connect to disconnect. It has its own copy of the script, so later
// edits of the script file reach only new connections.
struct Connection {
  pqn_wmp::VideoScript script;
  bool begun = false;
  int width = 640;
  int height = 480;
  // Index of the next scripted poll answer. It only moves forward, and once it reaches the end of
  // the list the clock decides the polls.
  size_t pollAt = 0;
  int requests = 0;
  uint32_t frameNumber = 0;
  // Has a meaning only while begun is true; PQN_WMP_Video_Begin sets it and each poll that reports
  // a timed frame moves it on.
  Clock::time_point nextFrame;
  std::vector<Record> files;
  size_t nextFile = 0;
  Record made;  // the last made picture, of madeWidth x madeHeight
  int madeWidth = 0;
  int madeHeight = 0;
};

// Guards the connections, the handle counter and the lent frames below. PQN_WMP_Poll must not hold
// it while it sleeps, or every other call that takes it would wait too.
std::mutex g_mutex;
std::map<int, Connection> g_connections;
// Raised before use, so the first handle is 1. A failed connect uses up no number, and a
// disconnected handle isn't given out again.
int g_lastHandle = 0;
// Frames handed out and not yet released.
std::map<const PQN_WMP_VideoData*, Record> g_frames;

// The caller must hold g_mutex for as long as it uses the pointer, because PQN_WMP_Disconnect
// erases the entry. Adding other connections doesn't move it.
Connection* Find(int handle) {
  auto it = g_connections.find(handle);
  return it == g_connections.end() ? nullptr : &it->second;
}

// Negative values print as their 32-bit pattern, so -1 gives 0xffffffff; 17 gives 0x11.
std::string Hex(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
  return text;
}

}  // namespace

// Reads the script anew, picks a result and creates a connection only when that result is 0. On
// failure the caller's handle variable is left as it was.
int WINAPI PQN_WMP_ConnectDevice(int* connection, const char* address, const char* access) {
  std::lock_guard<std::mutex> lock(g_mutex);
  pqn_wmp::VideoScript script = pqn_wmp::ReadVideoScript(pqn_wmp::ScriptPath());
  std::string where = address ? address : "";
  std::string key = access ? access : "";
  int result = 0;
  // The first test that applies decides the answer. With connect_error=5, for instance, an
  // unlisted address or a wrong access text still gets 5 rather than -3 or -4.
  if (!connection || !address) result = -1;
  else if (script.connectError != 0) result = script.connectError;
  else if (!script.streamers.empty() &&
           std::find(script.streamers.begin(), script.streamers.end(), where) == script.streamers.end())
    result = -3;  // nobody there
  else if (!script.anyAccess && key != script.access) result = -4;  // refused
  if (result == 0) {
    int handle = ++g_lastHandle;
    Connection& c = g_connections[handle];
    c.width = script.width;
    c.height = script.height;
    // The pictures are loaded once, at connect, so frames cost no file reading later. This has to
    // come before the move below, which takes script.frames away.
    for (const auto& jpeg : FrameFiles(script.frames)) c.files.push_back(MakeRecord(jpeg));
    c.script = std::move(script);
    *connection = handle;
  }
  Journal("PQN_WMP_ConnectDevice " + where + " " + key + " -> " + std::to_string(result) +
          (result == 0 ? " (connection " + std::to_string(*connection) + ")" : ""));
  return result;
}

int WINAPI PQN_WMP_Video_Begin(int connection) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Connection* c = Find(connection);
  int result = !c ? -1 : c->script.videoBeginError;
  if (c && result == 0) {
    c->begun = true;
    // The first frame is due at once, so a poll right after this call needs no wait. A repeated
    // call makes a frame due immediately again.
    c->nextFrame = Clock::now();
  }
  Journal("PQN_WMP_Video_Begin " + std::to_string(connection) + " -> " + std::to_string(result));
  return result;
}

// Checks only that the connection exists; no state changes.
int WINAPI PQN_WMP_Serial_Begin(int connection) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Journal("PQN_WMP_Serial_Begin " + std::to_string(connection));
  return Find(connection) ? 0 : -1;
}

// Works in two locked steps with an unlocked sleep between them. Scripted answers are used up
// first and return from the first step. After that it sleeps until the next frame or the time-out,
// whichever is sooner, and judges the state afresh. With a frame due in 12 ms and a time-out of
// 100 it answers 0 after 12 ms; with the frame due in 150 ms it answers -2 after 100.
int WINAPI PQN_WMP_Poll(int connection, int* events, int timeoutMs) {
  Clock::time_point wake;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    Connection* c = Find(connection);
    int result;
    int bits = 0;
    if (!c || !events) {
      // An unknown connection outranks a null events pointer: -6 for the first, -1 for the second.
      result = c ? -1 : -6;
    } else if (c->pollAt < c->script.polls.size()) {
      // Scripted answers come at once, time-outs included.
      result = c->script.polls[c->pollAt].result;
      bits = c->script.polls[c->pollAt].events;
      ++c->pollAt;
    } else {
      // A negative time-out counts as 0, so it means a look without waiting.
      auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
      // Before the video has begun no frame can come, so the whole time-out is waited.
      wake = c->begun ? std::min(c->nextFrame, deadline) : deadline;
      result = 1;  // decided after the wait
    }
    if (result != 1) {
      if (events) *events = bits;
      Journal("PQN_WMP_Poll " + std::to_string(connection) + " " + std::to_string(timeoutMs) + " -> " +
              std::to_string(result) + " events " + Hex(bits));
      return result;
    }
  }
  std::this_thread::sleep_until(wake);
  std::lock_guard<std::mutex> lock(g_mutex);
  // Looked up again because the lock was free during the sleep. A disconnect in that time gives
  // -6, and a video end gives -2.
  Connection* c = Find(connection);
  int result = -6;
  int bits = 0;
  if (c) {
    // The clock is read again here instead of relying on the wake time, since another poll may
    // have taken the frame and moved nextFrame on.
    if (c->begun && Clock::now() >= c->nextFrame) {
      result = 0;
      bits = PQN_WMP_EVENT_VIDEO;
      // Counted from now and not from when the frame was due, so a slow caller gets no burst of
      // overdue frames. With an interval of 20, a frame due at 100 ms but fetched at 170 puts the
      // next one at 190.
      c->nextFrame = Clock::now() + std::chrono::milliseconds(std::max(c->script.frameIntervalMs, 0));
    } else {
      result = -2;
    }
  }
  *events = bits;
  Journal("PQN_WMP_Poll " + std::to_string(connection) + " " + std::to_string(timeoutMs) + " -> " +
          std::to_string(result) + " events " + Hex(bits));
  return result;
}

// Lends out a record, which the caller gives back with PQN_WMP_Video_ReleaseVideoData. It doesn't
// wait for a frame to be due: pacing lies in PQN_WMP_Poll alone, so each request after the video
// start gets a picture.
int WINAPI PQN_WMP_Video_RequestVideoData(int connection, PQN_WMP_VideoData** data) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Connection* c = Find(connection);
  int result = 0;
  Record record;
  if (!c || !data || !c->begun) {
    result = -1;
  } else if (++c->requests == c->script.requestErrorAt) {
    result = -1;
  } else if (!c->files.empty()) {
    // The remainder makes the files go round: three files are sent as 0, 1, 2, 0 and so on.
    record = c->files[c->nextFile++ % c->files.size()];
  } else {
    // Drawing and compressing happen only for the first picture and after a change of capture
    // size; otherwise the same record is used again.
    if (!c->made || c->madeWidth != c->width || c->madeHeight != c->height) {
      c->made = MakeRecord(MakeJpeg(c->width, c->height));
      c->madeWidth = c->width;
      c->madeHeight = c->height;
    }
    record = c->made;
  }
  if (record) {
    // Still lent out (the caller holds two frames at once): a copy.
    if (g_frames.count(reinterpret_cast<PQN_WMP_VideoData*>(record->data())))
      record = std::make_shared<std::vector<unsigned char>>(*record);
    // Taken only now, since the record may have just been replaced by a copy with another address.
    auto* header = reinterpret_cast<PQN_WMP_VideoData*>(record->data());
    // Frame number, width and height go into the reserved part of the header. Numbers start at 1
    // for each connection. The size is the connection's capture size, also for frames from files,
    // whose own picture size isn't looked at.
    uint32_t numbers[3] = {++c->frameNumber, static_cast<uint32_t>(c->width), static_cast<uint32_t>(c->height)};
    std::memcpy(header->reserved, numbers, sizeof numbers);
    *data = header;
    // This share keeps the buffer alive until it is released, even if the connection goes away or
    // a new picture replaces c->made.
    g_frames[header] = record;
  }
  Journal("PQN_WMP_Video_RequestVideoData " + std::to_string(connection) + " -> " + std::to_string(result) +
          " size " + std::to_string(record ? record->size() - sizeof(PQN_WMP_VideoData) : 0));
  return result;
}

// The pointer alone finds the frame; the connection number is only journalled. A second release of
// the same frame, or a null pointer, answers -1.
int WINAPI PQN_WMP_Video_ReleaseVideoData(int connection, PQN_WMP_VideoData* data) {
  std::lock_guard<std::mutex> lock(g_mutex);
  bool known = g_frames.erase(data) > 0;
  Journal("PQN_WMP_Video_ReleaseVideoData " + std::to_string(connection) + (known ? "" : " unknown"));
  return known ? 0 : -1;
}

// Stops frames but keeps the connection, its frame count and its place in the scripted polls, so
// PQN_WMP_Video_Begin can carry on from there.
int WINAPI PQN_WMP_Video_End(int connection) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Connection* c = Find(connection);
  if (c) c->begun = false;
  Journal("PQN_WMP_Video_End " + std::to_string(connection));
  return c ? 0 : -1;
}

// Frames still lent out stay in g_frames and can be released after this.
int WINAPI PQN_WMP_Disconnect(int connection) {
  std::lock_guard<std::mutex> lock(g_mutex);
  bool known = g_connections.erase(connection) > 0;
  Journal("PQN_WMP_Disconnect " + std::to_string(connection));
  return known ? 0 : -1;
}

#ifndef PQN_WMP_WITHOUT_ABILITY
int WINAPI PQN_WMP_Video_GetAbility(int connection, PQN_WMP_Ability* ability) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Connection* c = Find(connection);
  // A scripted error leaves the caller's structure untouched, as does an unknown connection.
  int result = !c || !ability ? -1 : c->script.abilityError;
  if (result == 0) {
    // Whatever the script doesn't fill must read as 0: with two groups of two sizes, the other
    // groups and entries stay zero.
    std::memset(ability, 0, sizeof *ability);
    for (size_t g = 0; g < c->script.ability.size() && g < 4; ++g) {
      const auto& group = c->script.ability[g];
      ability->groups[g].enabled = group.enabled ? 1 : 0;
      for (size_t e = 0; e < group.sizes.size() && e < 12; ++e) {
        ability->groups[g].entries[e].width = static_cast<uint16_t>(group.sizes[e].first);
        ability->groups[g].entries[e].height = static_cast<uint16_t>(group.sizes[e].second);
      }
    }
  }
  Journal("PQN_WMP_Video_GetAbility " + std::to_string(connection) + " -> " + std::to_string(result));
  return result;
}
#endif

int WINAPI PQN_WMP_Video_SetResolu(int connection, uint32_t resolution) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Connection* c = Find(connection);
  // Width is in the upper 16 bits and height in the lower: 0x050002D0 is 1280x720. If either is 0
  // the old size stays. The size isn't compared with the ability list, and the next made picture
  // follows it.
  int width = static_cast<int>(resolution >> 16), height = static_cast<int>(resolution & 0xFFFF);
  if (c && width > 0 && height > 0) {
    c->width = width;
    c->height = height;
  }
  Journal("PQN_WMP_Video_SetResolu " + std::to_string(connection) + " " + std::to_string(width) + "x" +
          std::to_string(height));
  return c ? 0 : -1;
}

int WINAPI PQN_WMP_Video_GetResolu(int connection, uint32_t* resolution) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Connection* c = Find(connection);
  // The same packing as in PQN_WMP_Video_SetResolu: 640x480 gives 0x028001E0.
  if (c && resolution) *resolution = (static_cast<uint32_t>(c->width) << 16) | static_cast<uint32_t>(c->height);
  Journal("PQN_WMP_Video_GetResolu " + std::to_string(connection));
  return c && resolution ? 0 : -1;
}

namespace {

// Points into the connection's own script, so a change made through it lasts until disconnect and
// needs g_mutex held. If an ID was listed twice, the first entry is found.
pqn_wmp::VideoControl* FindControl(Connection* c, int id) {
  if (!c) return nullptr;
  for (auto& control : c->script.controls)
    if (control.id == id) return &control;
  return nullptr;
}

// Reads seven numbers in a row, so the pointer must be to the first of seven adjacent values.
std::string Values(const int32_t* v) {
  std::string text;
  for (int i = 0; i < 7; ++i) text += (i ? " " : "") + std::to_string(v[i]);
  return text;
}

}  // namespace

int WINAPI PQN_WMP_Video_SetVideoCtrl(int connection, int id, const PQN_WMP_VideoCtrl* control) {
  std::lock_guard<std::mutex> lock(g_mutex);
  pqn_wmp::VideoControl* known = FindControl(Find(connection), id);
  int result = known && control ? 0 : -1;
  // Replaces all seven values, the limits and the default included, not just the current one. The
  // copy relies on PQN_WMP_VideoCtrl starting with them in the same order as VideoControl::values.
  if (result == 0) std::memcpy(known->values, control, sizeof known->values);
  Journal("PQN_WMP_Video_SetVideoCtrl " + std::to_string(connection) + " " + std::to_string(id) + " " +
          (control ? Values(&control->valid) : "null") + " -> " + std::to_string(result));
  return result;
}

int WINAPI PQN_WMP_Video_GetVideoCtrl(int connection, int id, PQN_WMP_VideoCtrl* control) {
  std::lock_guard<std::mutex> lock(g_mutex);
  pqn_wmp::VideoControl* known = FindControl(Find(connection), id);
  int result = known && control ? 0 : -1;
  // Gives back what PQN_WMP_Video_SetVideoCtrl last stored, or else the script's values.
  if (result == 0) std::memcpy(control, known->values, sizeof known->values);
  Journal("PQN_WMP_Video_GetVideoCtrl " + std::to_string(connection) + " " + std::to_string(id) + " -> " +
          std::to_string(result));
  return result;
}

// The levels are journalled but not kept, so PQN_WMP_Gpio_GetAll doesn't reflect them. The
// connection number isn't looked up.
int WINAPI PQN_WMP_Gpio_SetAll(int connection, uint32_t levels) {
  Journal("PQN_WMP_Gpio_SetAll " + std::to_string(connection) + " " + Hex(static_cast<int>(levels)));
  return 0;
}

int WINAPI PQN_WMP_Gpio_GetAll(int connection, uint32_t* levels) {
  // Every pin reads as low, whatever was set before.
  if (levels) *levels = 0;
  Journal("PQN_WMP_Gpio_GetAll " + std::to_string(connection));
  return levels ? 0 : -1;
}

int WINAPI PQN_WMP_Gpio_SetStatus(int connection, int pin, int level) {
  Journal("PQN_WMP_Gpio_SetStatus " + std::to_string(connection) + " " + std::to_string(pin) + " " +
          std::to_string(level));
  return 0;
}

int WINAPI PQN_WMP_GetParamChangeType(int connection, int* type) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Connection* c = Find(connection);
  // The value is fixed by the script and stays the same from call to call, whether or not a poll
  // reported a parameter event.
  if (c && type) *type = c->script.paramChangeType;
  Journal("PQN_WMP_GetParamChangeType " + std::to_string(connection));
  return c && type ? 0 : -1;
}
