// The messages between a page and the host, one JSON object per WebSocket
// text message.
//
// Page to host:
//   {"id": n, "op": "create", "progId": "..."}
//   {"id": n, "op": "call", "handle": h, "method": "Name" | "dispid": d, "args": [...]}
//   {"id": n, "op": "resize", "handle": h, "width": w, "height": h}
//   {"id": n, "op": "release", "handle": h}
// Host to page: {"id": n, "ok": true, ...} or {"id": n, "ok": false,
// "hresult": code}, and events {"event": "Name", "dispid": d, "handle": h,
// "args": [...]}.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace webhost {

struct Request {
  enum class Op { kCreate, kCall, kResize, kRelease };
  Op op = Op::kCall;
  int64_t id = 0;
  std::string progId;       // create
  int64_t handle = 0;       // call, resize, release
  std::string method;       // call: by name, or
  std::optional<int32_t> dispid;  // by number
  nlohmann::json args = nlohmann::json::array();
  int width = 0, height = 0;  // resize
};

// Null when the text is not a well-formed request.
std::optional<Request> DecodeRequest(std::string_view text);

// Text of a message; invalid UTF-8 in strings becomes U+FFFD.
std::string Dump(const nlohmann::json& j);
std::string EncodeFailure(int64_t id, int32_t hresult);
std::string EncodeSuccess(int64_t id, nlohmann::json fields = nlohmann::json::object());

}  // namespace webhost
