// One connected page: the controls it created and their sites. Lives on
// the page thread; every member runs there.
#pragma once

#include "host_config.h"
#include "message_codec.h"
#include "outlet.h"

#include <w32/com.h>
#include <w32/com/control.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace webhost {

class Page : public std::enable_shared_from_this<Page> {
 public:
  using Send = std::function<void(std::string)>;
  Page(const HostConfig& config, Outlet outlet);
  ~Page();

  void Handle(const Request& request);
  // Releases every control of the page (it has gone).
  void ReleaseAll();
  size_t ControlCount() const { return controls_.size(); }

 private:
  struct Control;
  void Create(const Request& r);
  void Call(const Request& r);
  void Resize(const Request& r);
  void Release(int64_t handle);
  void Input(const Request& r);

  const HostConfig& config_;
  Outlet outlet_;
  Send send_;
  int64_t nextHandle_ = 1;
  std::map<int64_t, std::unique_ptr<Control>> controls_;
};

}  // namespace webhost
