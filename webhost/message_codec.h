// The messages between a page and the host, one JSON object per WebSocket
// text message.
//
// Page to host:
//   {"id": n, "op": "create", "progId": "..."}
//   {"id": n, "op": "call", "handle": h, "method": "Name" | "dispid": d, "args": [...]}
//   {"id": n, "op": "resize", "handle": h, "width": w, "height": h}
//   {"id": n, "op": "release", "handle": h}
//   {"op": "input", "handle": h, "window": w, "type": "mouse", "event":
//    "down" | "up" | "move" | "wheel", "button": 0 | 1 | 2, "x": x, "y": y,
//    "delta": d}, {"op": "input", ..., "type": "key", "event": "down" | "up",
//    "vk": k}, {"op": "input", ..., "type": "char", "ch": c}  (no answer)
// Host to page: {"id": n, "ok": true, ...} or {"id": n, "ok": false,
// "hresult": code}, events {"event": "Name", "dispid": d, "handle": h,
// "args": [...]}, the layers of a control's windows, documents to show,
// and frames as binary messages (PROTOCOL.md, frame_wire.h).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace webhost {

// A person's input over a control's window in the page.
struct InputEvent {
  enum class Type { kMouse, kKey, kChar };
  enum class Event { kDown, kUp, kMove, kWheel };
  Type type = Type::kMouse;
  Event event = Event::kMove;
  int64_t window = 0;  // the layer, as the host named it
  int button = 0;      // 0 left, 1 middle, 2 right
  int x = 0, y = 0;    // window coordinates of the layer
  int delta = 0;       // wheel: multiples of 120, away from the user positive
  int vk = 0;          // key: the virtual key code
  uint32_t ch = 0;     // char: a Unicode scalar value
};

struct Request {
  enum class Op { kCreate, kCall, kResize, kRelease, kInput };
  Op op = Op::kCall;
  int64_t id = 0;
  std::string progId;       // create
  int64_t handle = 0;       // call, resize, release
  std::string method;       // call: by name, or
  std::optional<int32_t> dispid;  // by number
  nlohmann::json args = nlohmann::json::array();
  int width = 0, height = 0;  // resize
  InputEvent input;           // input
};

// Null when the text is not a well-formed request.
std::optional<Request> DecodeRequest(std::string_view text);

// Text of a message; invalid UTF-8 in strings becomes U+FFFD.
std::string Dump(const nlohmann::json& j);
std::string EncodeFailure(int64_t id, int32_t hresult);
std::string EncodeSuccess(int64_t id, nlohmann::json fields = nlohmann::json::object());

// The layers of a control: its windows in the page, bottom first.
struct Layer {
  int64_t window = 0;
  int x = 0, y = 0, width = 0, height = 0;  // relative to the control's own window
  std::string kind;                          // "window", "dialog", "messageBox", "menu", "fileDialog"
  bool modal = false, enabled = true;
  std::string title;
};
std::string EncodeLayers(int64_t handle, const std::vector<Layer>& layers);
// A document the page is to show ("picture") or offer for download.
std::string EncodeDocument(int64_t handle, const std::string& url, const std::string& name, bool picture);

}  // namespace webhost
