/*
 * Turns the text of a page's message into a checked Request and builds the JSON text that goes
 * back. DecodeRequest parses the text, finds the op and reads the fields that op needs through Int
 * and Text, leaving input events to DecodeInput. One missing, mistyped or out-of-range required
 * field makes the whole result null, so Page can index and cast with the numbers without testing
 * their ranges again. The encoders each build a JSON value and pass it through Dump.
 */
#include "message_codec.h"

namespace webhost {
namespace {

// Both bounds are inclusive. A float fails even when it is whole, since the parser keeps 3.0 apart
// from 3, and on failure *out keeps its old value.
bool Int(const nlohmann::json& j, const char* key, int64_t lo, int64_t hi, int64_t* out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return false;
  int64_t v = it->get<int64_t>();
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Hands back a pointer into j instead of a copy, so it holds only while j lives and is not
// changed.
bool Text(const nlohmann::json& j, const char* key, const std::string** out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return false;
  *out = &it->get_ref<const std::string&>();
  return true;
}

// May leave the event half filled when it returns false; DecodeRequest then drops the whole
// Request.
bool DecodeInput(const nlohmann::json& j, InputEvent* in) {
  const std::string* type = nullptr;
  if (!Text(j, "type", &type) || !Int(j, "window", 1, INT32_MAX, &in->window)) return false;
  int64_t v = 0;
  if (*type == "mouse") {
    in->type = InputEvent::Type::kMouse;
    const std::string* event = nullptr;
    if (!Text(j, "event", &event)) return false;
    if (*event == "down") in->event = InputEvent::Event::kDown;
    else if (*event == "up") in->event = InputEvent::Event::kUp;
    else if (*event == "move") in->event = InputEvent::Event::kMove;
    else if (*event == "wheel") in->event = InputEvent::Event::kWheel;
    else return false;
    if (!Int(j, "x", -10000, 10000, &v)) return false;
    in->x = static_cast<int>(v);
    if (!Int(j, "y", -10000, 10000, &v)) return false;
    in->y = static_cast<int>(v);
    // Page::Input uses the button as an index into tables of three messages, so down and up must
    // carry one from 0 to 2. A move or a wheel ignores the field.
    if (in->event == InputEvent::Event::kDown || in->event == InputEvent::Event::kUp) {
      if (!Int(j, "button", 0, 2, &v)) return false;
      in->button = static_cast<int>(v);
    }
    if (in->event == InputEvent::Event::kWheel) {
      if (!Int(j, "delta", -1200, 1200, &v) || v == 0) return false;
      in->delta = static_cast<int>(v);
    }
    return true;
  }
  if (*type == "key") {
    in->type = InputEvent::Type::kKey;
    const std::string* event = nullptr;
    if (!Text(j, "event", &event) || (*event != "down" && *event != "up")) return false;
    in->event = *event == "down" ? InputEvent::Event::kDown : InputEvent::Event::kUp;
    if (!Int(j, "vk", 1, 254, &v)) return false;
    in->vk = static_cast<int>(v);
    return true;
  }
  if (*type == "char") {
    in->type = InputEvent::Type::kChar;
    // Surrogate halves are not characters by themselves: 0x1F600 passes, 0xD83D does not.
    if (!Int(j, "ch", 1, 0x10FFFF, &v) || (v >= 0xD800 && v <= 0xDFFF)) return false;
    in->ch = static_cast<uint32_t>(v);
    return true;
  }
  return false;
}

}  // namespace

std::optional<Request> DecodeRequest(std::string_view text) {
  // The false argument turns exceptions off, so bad JSON comes back as a discarded value.
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  Request r;
  auto op = j.find("op");
  if (op == j.end() || !op->is_string()) return std::nullopt;
  const std::string& name = op->get_ref<const std::string&>();
  // Input is not answered, so it needs no id.
  if (name == "input") {
    // An id may be left out here, but one that is present must still be valid. The limit of 2^53
    // is how far a JavaScript number counts whole values exactly.
    if (j.contains("id") && !Int(j, "id", 0, (int64_t{1} << 53), &r.id)) return std::nullopt;
    if (!Int(j, "handle", 1, INT32_MAX, &r.handle)) return std::nullopt;
    r.op = Request::Op::kInput;
    if (!DecodeInput(j, &r.input)) return std::nullopt;
    return r;
  }
  if (!Int(j, "id", 0, (int64_t{1} << 53), &r.id)) return std::nullopt;
  if (name == "create") {
    r.op = Request::Op::kCreate;
    auto p = j.find("progId");
    if (p == j.end() || !p->is_string() || p->get_ref<const std::string&>().empty()) return std::nullopt;
    r.progId = p->get<std::string>();
    return r;
  }
  if (!Int(j, "handle", 1, INT32_MAX, &r.handle)) return std::nullopt;
  if (name == "call") {
    r.op = Request::Op::kCall;
    auto m = j.find("method");
    int64_t dispid = 0;
    // A method name wins over a dispid. If the name is present but empty or not a string, the
    // request fails without trying the dispid.
    if (m != j.end()) {
      if (!m->is_string() || m->get_ref<const std::string&>().empty()) return std::nullopt;
      r.method = m->get<std::string>();
    } else if (Int(j, "dispid", INT32_MIN, INT32_MAX, &dispid)) {
      r.dispid = static_cast<int32_t>(dispid);
    } else {
      return std::nullopt;
    }
    auto a = j.find("args");
    if (a != j.end()) {
      if (!a->is_array()) return std::nullopt;
      r.args = *a;
    }
    return r;
  }
  if (name == "resize") {
    r.op = Request::Op::kResize;
    int64_t w = 0, h = 0;
    if (!Int(j, "width", 1, 10000, &w) || !Int(j, "height", 1, 10000, &h)) return std::nullopt;
    r.width = static_cast<int>(w);
    r.height = static_cast<int>(h);
    return r;
  }
  if (name == "release") {
    r.op = Request::Op::kRelease;
    return r;
  }
  return std::nullopt;
}

std::string Dump(const nlohmann::json& j) {
  // The replace handler matters because the default one throws on invalid UTF-8.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The code goes out signed: E_INVALIDARG, 0x80070057, is written as -2147024809.
std::string EncodeFailure(int64_t id, int32_t hresult) {
  return Dump(nlohmann::json{{"id", id}, {"ok", false}, {"hresult", hresult}});
}

// id and ok are set last, so they overwrite fields of the same name.
std::string EncodeSuccess(int64_t id, nlohmann::json fields) {
  fields["id"] = id;
  fields["ok"] = true;
  return Dump(fields);
}

std::string EncodeLayers(int64_t handle, const std::vector<Layer>& layers) {
  // Starting from an explicit array makes a control without layers give [] and not null.
  nlohmann::json list = nlohmann::json::array();
  for (const Layer& l : layers)
    list.push_back({{"window", l.window},
                    {"x", l.x},
                    {"y", l.y},
                    {"width", l.width},
                    {"height", l.height},
                    {"kind", l.kind},
                    {"modal", l.modal},
                    {"enabled", l.enabled},
                    {"title", l.title}});
  return Dump({{"layers", list}, {"handle", handle}});
}

std::string EncodeDocument(int64_t handle, const std::string& url, const std::string& name, bool picture) {
  return Dump({{"document", {{"url", url}, {"name", name}, {"kind", picture ? "picture" : "download"}}},
               {"handle", handle}});
}

}  // namespace webhost
