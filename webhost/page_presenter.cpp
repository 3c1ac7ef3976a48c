/*
 * Shows the windows of a page's controls in the page by sending their layer lists and the pixels
 * that changed. Notices arrive through TopLevelsChanged and Damaged, which just record them under
 * m_ and wake the thread in Run. Each round takes what was recorded, lets Reconcile rebuild the
 * layer lists when windows changed, and lets SendLayer compare fresh pixels with a copy of what
 * was sent before. m_ guards the maps, View::ids and the statistics, while View::layers belongs to
 * the thread alone and is used without the lock. OpenDocument stands apart: it registers a file
 * under a token and tells the page where to fetch it.
 */
#include "page_presenter.h"

#include "band_encoder.h"
#include "frame_wire.h"
#include "message_codec.h"

#include <w32/path.h>
#include <w32/unicode.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwctype>
#include <random>
#include <set>
#include <sys/stat.h>
#include <ctime>

namespace webhost {

namespace {

using Clock = std::chrono::steady_clock;
using w32::present::TopLevel;
using w32::present::WindowKind;

std::atomic<PagePresenter*> g_current{nullptr};

constexpr int kBandRows = 256;       // rows of one frame message at most
constexpr int kLiveRounds = 3;       // rounds in a row that make a region live
constexpr int kLiveMinPixels = 160 * 120;
constexpr auto kLiveWindow = std::chrono::milliseconds(400);
constexpr size_t kMaxDocuments = 64;
constexpr int kJpegQuality = 80;

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// An empty side is skipped and not merged, since an all-zero rectangle would otherwise pull the
// result to the origin.
RECT Union(const RECT& a, const RECT& b) {
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

// Right and bottom are exclusive, so rectangles that merely touch do not overlap: 0 to 10 and 10
// to 20 stay apart.
bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Keeps at most a few separate rectangles: what overlaps merges, and past
// the limit everything merges into one.
void AddRect(std::vector<RECT>& list, RECT r) {
  if (Empty(r)) return;
  // The scan restarts after each merge because the grown rectangle may now reach one already
  // passed. With 0 to 10 and 20 to 30 in the list, adding 5 to 25 first gives 0 to 25 and then 0
  // to 30.
  for (bool merged = true; merged;) {
    merged = false;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (Overlap(*it, r)) {
        r = Union(*it, r);
        list.erase(it);
        merged = true;
        break;
      }
    }
  }
  list.push_back(r);
  // The ninth separate rectangle triggers the merge into one.
  if (list.size() > 8) {
    RECT all{};
    for (const RECT& x : list) all = Union(all, x);
    list.assign(1, all);
  }
}

const char* KindName(WindowKind k) {
  switch (k) {
    case WindowKind::Dialog: return "dialog";
    case WindowKind::MessageBox: return "messageBox";
    case WindowKind::Menu: return "menu";
    case WindowKind::FileDialog: return "fileDialog";
    default: return "window";
  }
}

// 32 hex digits of 4 bits each, so 128 bits that name one document in its URL.
std::string NewToken() {
  std::random_device rd;
  static const char hex[] = "0123456789abcdef";
  std::string t;
  for (int i = 0; i < 32; ++i) t.push_back(hex[rd() & 15]);
  return t;
}

// Gives the extension without its dot. A dot before the last slash belongs to a folder, so
// C:\a.b\file has none.
std::wstring LowerExtension(const std::wstring& path) {
  size_t dot = path.rfind(L'.');
  size_t slash = path.find_last_of(L"\\/");
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return L"";
  std::wstring e = path.substr(dot + 1);
  for (auto& c : e) c = static_cast<wchar_t>(std::towlower(c));
  return e;
}

}  // namespace

// Used on the presenter thread only. pending is in window coordinates and outlives a round, so
// areas held back for a slow page are not lost.
struct PagePresenter::LayerState {
  HWND hwnd = nullptr;
  RECT rect{};   // screen
  w32::Image last;  // what the page was last sent, window-sized
  std::optional<Clock::time_point> since;  // the oldest damage not yet sent
  std::vector<RECT> pending;
  std::deque<std::pair<Clock::time_point, RECT>> sent;  // recent rounds, for live regions
};

// Shared ownership lets Remove drop a view while a round is still working on it.
struct PagePresenter::View {
  int64_t handle = 0;
  HWND site = nullptr;
  Outlet out;
  std::vector<LayerState> layers;  // bottom first
  std::set<HWND> ids;              // under m_
  std::string layersMessage;
};

PagePresenter::PagePresenter(const HostConfig& config) : config_(config) {
  // Published before the thread starts and before notices can arrive.
  g_current.store(this);
  thread_ = std::thread([this] { Run(); });
  w32::present::AttachPresenter(this);
}

PagePresenter::~PagePresenter() {
  // Detached first; then the thread is stopped and joined, because Run uses the members until it
  // returns.
  w32::present::DetachPresenter(this);
  {
    std::lock_guard<std::mutex> g(m_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  PagePresenter* self = this;
  // Clears the pointer only if it still names this object, so a presenter created since then stays
  // current.
  g_current.compare_exchange_strong(self, nullptr);
}

PagePresenter* PagePresenter::Current() { return g_current.load(); }

void PagePresenter::Add(HWND site, int64_t handle, Outlet outlet) {
  auto view = std::make_shared<View>();
  view->handle = handle;
  view->site = site;
  view->out = std::move(outlet);
  // The site counts as a layer from the start, before the first round has listed the windows.
  view->ids.insert(site);
  {
    std::lock_guard<std::mutex> g(m_);
    views_[site] = std::move(view);
    topsDirty_ = true;
  }
  wake_.notify_all();
}

void PagePresenter::Remove(HWND site) {
  std::lock_guard<std::mutex> g(m_);
  views_.erase(site);
}

// Answers from the last reconciled list, so a window that has just opened is refused until the
// next round has recorded it.
bool PagePresenter::IsLayerOf(HWND site, HWND window) const {
  std::lock_guard<std::mutex> g(m_);
  auto it = views_.find(site);
  return it != views_.end() && it->second->ids.count(window) != 0;
}

std::optional<PagePresenter::Document> PagePresenter::FindDocument(const std::string& token) const {
  std::lock_guard<std::mutex> g(m_);
  auto it = documents_.find(token);
  if (it == documents_.end()) return std::nullopt;
  return it->second;
}

PagePresenter::Stats PagePresenter::stats() const {
  std::lock_guard<std::mutex> g(m_);
  return stats_;
}

void PagePresenter::TopLevelsChanged() {
  {
    std::lock_guard<std::mutex> g(m_);
    topsDirty_ = true;
  }
  wake_.notify_all();
}

void PagePresenter::Damaged(HWND top, const RECT& area) {
  {
    std::lock_guard<std::mutex> g(m_);
    ++stats_.damageNotices;
    AddRect(damage_[top], area);
    // emplace keeps an existing entry, so the time stays that of the oldest damage and the latency
    // covers the whole wait.
    damagedSince_.emplace(top, Clock::now());
  }
  wake_.notify_all();
}

// Returns true once the page has been told of the document. A path off the allowed drives,
// something other than a regular file, or an owner that belongs to no view gives false.
bool PagePresenter::OpenDocument(HWND owner, const std::wstring& path) {
  // Only files of the emulated drives, never the host's own tree.
  if (path.size() < 3 || path[1] != L':' || std::towupper(path[0]) == L'Z') return false;
  std::string host = w32::ToHostPath(path);
  struct stat st {};
  if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // GA_ROOTOWNER climbs through parents and owners, so a dialog opened by a control leads to its
  // site, the key of views_. A null owner matches no view.
  HWND root = owner ? GetAncestor(owner, GA_ROOTOWNER) : nullptr;
  std::shared_ptr<View> view;
  Document doc;
  std::string token = NewToken();
  {
    std::lock_guard<std::mutex> g(m_);
    auto it = views_.find(root);
    if (it == views_.end()) return false;
    view = it->second;
    std::wstring ext = LowerExtension(path);
    static const std::map<std::wstring, std::pair<const char*, bool>> types = {
        {L"jpg", {"image/jpeg", true}},  {L"jpeg", {"image/jpeg", true}}, {L"png", {"image/png", true}},
        {L"bmp", {"image/bmp", true}},   {L"gif", {"image/gif", true}},   {L"pdf", {"application/pdf", false}},
        {L"tif", {"image/tiff", false}}, {L"tiff", {"image/tiff", false}}, {L"txt", {"text/plain", false}}};
    auto t = types.find(ext);
    doc.hostPath = host;
    size_t slash = path.find_last_of(L"\\/");
    doc.name = w32::WideToUtf8(slash == std::wstring::npos ? path : path.substr(slash + 1));
    doc.type = t == types.end() ? "application/octet-stream" : t->second.first;
    doc.picture = t != types.end() && t->second.second;
    documents_[token] = doc;
    documentOrder_.push_back(token);
    // documentOrder_ holds the tokens oldest first and must change together with documents_. The
    // 65th document pushes out the first, whose link then finds nothing.
    if (documentOrder_.size() > kMaxDocuments) {
      documents_.erase(documentOrder_.front());
      documentOrder_.pop_front();
    }
  }
  // Sent after the lock is released, through the shared pointer, so the outlet is not called with
  // m_ held.
  view->out.text(EncodeDocument(view->handle, "/file/" + token, doc.name, doc.picture));
  return true;
}

// Brings the view's layers in line with the current windows and reports them to the page if
// anything changed. Run calls it before SendLayer, so the page hears of a new window before its
// first pixels.
void PagePresenter::Reconcile(View& view, const std::vector<TopLevel>& tops) {
  std::vector<const TopLevel*> mine;
  const TopLevel* site = nullptr;
  for (const TopLevel& t : tops) {
    if (t.hwnd == view.site) site = &t;
    else if (t.visible && t.rootOwner == view.site) mine.push_back(&t);
  }
  // Without its site the view has no origin for coordinates, so the previous layers stay as they
  // are.
  if (!site) return;
  // `tops` lists the top of the z-order first; the page wants the bottom first.
  std::reverse(mine.begin(), mine.end());
  mine.insert(mine.begin(), site);
  std::vector<LayerState> next;
  std::vector<Layer> wire;
  for (const TopLevel* t : mine) {
    LayerState layer;
    auto old = std::find_if(view.layers.begin(), view.layers.end(),
                            [&](const LayerState& l) { return l.hwnd == t->hwnd; });
    // Moving the old state keeps the sent pixels and any pending areas, so a window that merely
    // moved costs a layer message and no frames.
    if (old != view.layers.end()) layer = std::move(*old);
    bool resized = layer.rect.right - layer.rect.left != t->rect.right - t->rect.left ||
                   layer.rect.bottom - layer.rect.top != t->rect.bottom - t->rect.top;
    layer.hwnd = t->hwnd;
    layer.rect = t->rect;
    if (resized || old == view.layers.end()) {
      layer.last.Destroy();
      // A new or resized window is wholly pending. Its old image no longer fits, and this area
      // replaces the earlier ones.
      layer.pending.assign(1, RECT{0, 0, t->rect.right - t->rect.left, t->rect.bottom - t->rect.top});
    }
    Layer l;
    l.window = static_cast<int64_t>(reinterpret_cast<intptr_t>(t->hwnd));
    // With the site at 100,100 on the screen, a dialog at 140,130 is sent as 40,30.
    l.x = t->rect.left - site->rect.left;
    l.y = t->rect.top - site->rect.top;
    l.width = t->rect.right - t->rect.left;
    l.height = t->rect.bottom - t->rect.top;
    l.kind = KindName(t->kind);
    l.modal = t->modal;
    l.enabled = t->enabled;
    l.title = w32::WideToUtf8(t->title);
    wire.push_back(l);
    next.push_back(std::move(layer));
  }
  view.layers = std::move(next);
  {
    std::lock_guard<std::mutex> g(m_);
    view.ids.clear();
    for (const auto& l : view.layers) view.ids.insert(l.hwnd);
  }
  std::string message = EncodeLayers(view.handle, wire);
  // Window notices often leave the list as it was; comparing the text avoids sending it again.
  if (message != view.layersMessage) {
    view.layersMessage = message;
    view.out.text(message);
  }
}

// Sends what changed in the pending areas, as bands of at most kBandRows rows. last is updated as
// rows are compared, so a later round sees only newer changes.
void PagePresenter::SendLayer(View& view, LayerState& layer, Clock::time_point now) {
  const int w = layer.rect.right - layer.rect.left, h = layer.rect.bottom - layer.rect.top;
  if (w <= 0 || h <= 0) return;
  if (layer.last.IsNull() || layer.last.GetWidth() != w || layer.last.GetHeight() != h) {
    // The negative height stores rows top down, which lets the encoders walk forward with a stride
    // of w * 4.
    layer.last.Create(w, -h, 32);
    // Nothing was sent: every pixel differs from what the page has.
    for (int y = 0; y < h; ++y) memset(layer.last.GetPixelAddress(0, y), 0x5A, static_cast<size_t>(w) * 4);
  }
  while (!layer.sent.empty() && now - layer.sent.front().first > kLiveWindow) layer.sent.pop_front();
  std::vector<RECT> areas;
  areas.swap(layer.pending);
  bool anySent = false;
  for (RECT area : areas) {
    // Damage may have been noted before the window shrank, so it is clipped to the present size.
    area.left = std::max<LONG>(area.left, 0);
    area.top = std::max<LONG>(area.top, 0);
    area.right = std::min<LONG>(area.right, w);
    area.bottom = std::min<LONG>(area.bottom, h);
    if (Empty(area)) continue;
    w32::Image now_;
    if (!w32::present::ComposeWindow(layer.hwnd, area, &now_)) continue;
    // What changed against what the page has: the bounding box.
    RECT changed{area.right, area.bottom, area.left, area.top};
    const int aw = area.right - area.left;
    for (int y = area.top; y < area.bottom; ++y) {
      // The fresh image starts at the area's corner while last covers the whole window, hence the
      // different coordinates.
      auto* fresh = static_cast<const uint8_t*>(now_.GetPixelAddress(0, y - area.top));
      auto* old = static_cast<uint8_t*>(layer.last.GetPixelAddress(area.left, y));
      if (memcmp(fresh, old, static_cast<size_t>(aw) * 4) == 0) continue;
      // The row is known to differ, so both scans stop at a differing pixel and need no bounds
      // test.
      int l = 0, r = aw - 1;
      while (memcmp(fresh + l * 4, old + l * 4, 4) == 0) ++l;
      while (memcmp(fresh + r * 4, old + r * 4, 4) == 0) --r;
      changed.left = std::min<LONG>(changed.left, area.left + l);
      changed.right = std::max<LONG>(changed.right, area.left + r + 1);
      changed.top = std::min<LONG>(changed.top, y);
      changed.bottom = std::max<LONG>(changed.bottom, y + 1);
      memcpy(old, fresh, static_cast<size_t>(aw) * 4);
    }
    if (Empty(changed)) continue;
    int rounds = 0;
    for (const auto& s : layer.sent)
      if (Overlap(s.second, changed)) ++rounds;
    // Counts earlier changes within kLiveWindow that overlap this one; two of them plus the
    // present one make the three of kLiveRounds. Small areas stay PNG, however often they change.
    const bool live = rounds >= kLiveRounds - 1 &&
                      (changed.right - changed.left) * (changed.bottom - changed.top) >= kLiveMinPixels;
    layer.sent.emplace_back(now, changed);
    const int cw = changed.right - changed.left;
    // A change 600 rows high goes out as bands of 256, 256 and 88 rows.
    for (int top = changed.top; top < changed.bottom; top += kBandRows) {
      const int rows = std::min<int>(kBandRows, changed.bottom - top);
      const auto* pixels = static_cast<const uint8_t*>(layer.last.GetPixelAddress(changed.left, top));
      const int stride = w * 4;
      FrameHeader header;
      header.handle = static_cast<uint32_t>(view.handle);
      header.window = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(layer.hwnd));
      header.x = changed.left;
      header.y = top;
      header.width = static_cast<uint32_t>(cw);
      header.height = static_cast<uint32_t>(rows);
      std::string payload;
      if (!live) {
        payload = EncodePng(pixels, cw, rows, stride);
        header.encoding = FrameEncoding::kPng;
      }
      // JPEG is also the second try for a band whose PNG, with its header, exceeds the frame
      // limit.
      if (live || payload.size() + kFrameHeaderBytes > config_.maxFrameBytes) {
        payload = EncodeJpeg(pixels, cw, rows, stride, kJpegQuality);
        header.encoding = FrameEncoding::kJpeg;
      }
      if (payload.empty() || payload.size() + kFrameHeaderBytes > config_.maxFrameBytes) continue;
      std::string message = EncodeFrame(header, payload);
      {
        std::lock_guard<std::mutex> g(m_);
        ++stats_.bands;
        if (header.encoding == FrameEncoding::kJpeg) ++stats_.jpegBands;
        stats_.bytes += message.size();
      }
      view.out.binary(std::move(message));
      anySent = true;
    }
  }
  // The clock runs from the oldest damage until the bands are handed to the outlet. It is reset
  // even when nothing was sent, so that the next damage is timed afresh.
  const bool timed = layer.since.has_value();
  const double ms = timed ? std::chrono::duration<double, std::milli>(Clock::now() - *layer.since).count() : 0;
  layer.since.reset();
  if (anySent) {
    std::lock_guard<std::mutex> g(m_);
    ++stats_.rounds;
    if (timed) {
      stats_.latencySumMs += ms;
      stats_.latencyMaxMs = std::max(stats_.latencyMaxMs, ms);
      ++stats_.latencyCount;
    }
  }
}

void PagePresenter::Run() {
  // At 30 rounds a second this is 33333 microseconds. The lower bound of 1 prevents a division by
  // zero.
  const auto interval = std::chrono::microseconds(1000000 / std::max(1, config_.maxFrameRate));
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || topsDirty_ || !damage_.empty(); });
    if (stop_) return;
    const auto started = Clock::now();
    bool tops = topsDirty_;
    topsDirty_ = false;
    // Taking the notices out under the lock lets new ones gather for the next round while this one
    // draws.
    auto damage = std::move(damage_);
    damage_.clear();
    auto since = std::move(damagedSince_);
    damagedSince_.clear();
    std::vector<std::shared_ptr<View>> views;
    for (auto& v : views_) views.push_back(v.second);
    // The lock must be open here, because Reconcile and SendLayer take m_ themselves and a second
    // lock on the same thread would deadlock.
    lock.unlock();

    std::vector<TopLevel> list;
    if (tops) list = w32::present::TopLevelWindows();
    bool held = false;
    for (auto& view : views) {
      if (tops) Reconcile(*view, list);
      for (auto& layer : view->layers) {
        auto d = damage.find(layer.hwnd);
        if (d != damage.end())
          for (const RECT& r : d->second) AddRect(layer.pending, r);
        auto t = since.find(layer.hwnd);
        // A layer held back in earlier rounds keeps its older time.
        if (t != since.end() && !layer.since) layer.since = t->second;
      }
      // A page that has not taken the last frames gets none now.
      if (view->out.pending && view->out.pending() > 2 * config_.maxFrameBytes) {
        bool waiting = false;
        for (auto& layer : view->layers) waiting = waiting || !layer.pending.empty();
        if (waiting) {
          held = true;
          std::lock_guard<std::mutex> g(m_);
          ++stats_.held;
        }
        continue;
      }
      for (auto& layer : view->layers)
        if (!layer.pending.empty()) SendLayer(*view, layer, started);
    }

    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    lock.lock();
    // The thread clock is already a running total, so it is assigned and not added.
    stats_.cpuSeconds = static_cast<double>(cpu.tv_sec) + cpu.tv_nsec / 1e9;
    // At most maxFrameRate rounds a second; a held page is looked at again
    // after one interval.
    if (held) {
      for (auto& view : views)
        for (auto& layer : view->layers)
          if (!layer.pending.empty()) damage_[layer.hwnd];  // keeps the loop going
    }
    // New damage does not cut this wait short, as only stop_ ends it early. That is what limits
    // the rate.
    wake_.wait_until(lock, started + interval, [&] { return stop_; });
    if (stop_) return;
  }
}

}  // namespace webhost
