// The page presenter: shows the windows of the controls that pages created
// in those pages, and finds the control a person's input is for.
//
// Each control has a site, a frameless top-level window of the host's, as
// its own window; the control's window tree lives in it. The layers of a
// control are its site and every visible top-level window owned by it
// (message boxes, menus, dialogs, the file dialog), bottom first, placed
// relative to the site. When they change the page gets a "layers" message;
// when their pixels change, the changed bands as frames (frame_wire.h):
// PNG, or JPEG for a live picture (a region that changed in each of the
// last rounds). A control whose windows do not change sends nothing.
//
// One thread composes and sends, at most `maxFrameRate` rounds a second.
// A page whose socket has not written what it was given (more than two
// frames' worth) gets no new frame until it has; the damage waits and goes
// in one later frame (counted as held).
#pragma once

#include "host_config.h"
#include "outlet.h"

#include <w32/imaging.h>
#include <w32/presenter.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace webhost {

class PagePresenter : public w32::present::Presenter {
 public:
  struct Stats {
    uint64_t damageNotices = 0;
    uint64_t rounds = 0;      // rounds that sent at least one band
    uint64_t bands = 0;
    uint64_t jpegBands = 0;
    uint64_t bytes = 0;
    uint64_t held = 0;        // rounds a control's frame waited for its page
    double cpuSeconds = 0;    // the presenter thread's own CPU time
    // From a window's first undelivered damage to its last band handed to
    // the page's socket, per round that sent bands.
    double latencySumMs = 0, latencyMaxMs = 0;
    uint64_t latencyCount = 0;
  };
  // A file a control asked to open, served once by /file/<token>.
  struct Document {
    std::string hostPath;
    std::string name;  // UTF-8
    std::string type;  // MIME type
    bool picture = false;
  };

  explicit PagePresenter(const HostConfig& config);
  ~PagePresenter() override;  // detaches and stops its thread
  PagePresenter(const PagePresenter&) = delete;
  PagePresenter& operator=(const PagePresenter&) = delete;

  // The presenter of this process, while one runs.
  static PagePresenter* Current();

  void Add(HWND site, int64_t handle, Outlet outlet);
  void Remove(HWND site);
  // Whether `window` is a layer of the control whose site is `site`.
  bool IsLayerOf(HWND site, HWND window) const;
  std::optional<Document> FindDocument(const std::string& token) const;
  Stats stats() const;

  void TopLevelsChanged() override;
  void Damaged(HWND top, const RECT& area) override;
  bool OpenDocument(HWND owner, const std::wstring& path) override;

 private:
  struct LayerState;
  struct View;
  void Run();
  void Reconcile(View& view, const std::vector<w32::present::TopLevel>& tops);
  void SendLayer(View& view, LayerState& layer, std::chrono::steady_clock::time_point now);

  const HostConfig config_;
  mutable std::mutex m_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool topsDirty_ = true;
  std::map<HWND, std::vector<RECT>> damage_;
  std::map<HWND, std::chrono::steady_clock::time_point> damagedSince_;
  std::map<HWND, std::shared_ptr<View>> views_;  // by site
  std::map<std::string, Document> documents_;
  std::deque<std::string> documentOrder_;
  Stats stats_;
  std::thread thread_;
};

}  // namespace webhost
