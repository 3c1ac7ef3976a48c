#include "message_codec.h"

namespace webhost {
namespace {

bool Int(const nlohmann::json& j, const char* key, int64_t lo, int64_t hi, int64_t* out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return false;
  int64_t v = it->get<int64_t>();
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

}  // namespace

std::optional<Request> DecodeRequest(std::string_view text) {
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  Request r;
  if (!Int(j, "id", 0, (int64_t{1} << 53), &r.id)) return std::nullopt;
  auto op = j.find("op");
  if (op == j.end() || !op->is_string()) return std::nullopt;
  const std::string& name = op->get_ref<const std::string&>();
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
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string EncodeFailure(int64_t id, int32_t hresult) {
  return Dump(nlohmann::json{{"id", id}, {"ok", false}, {"hresult", hresult}});
}

std::string EncodeSuccess(int64_t id, nlohmann::json fields) {
  fields["id"] = id;
  fields["ok"] = true;
  return Dump(fields);
}

}  // namespace webhost
