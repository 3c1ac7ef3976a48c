// One real browser: headless Chromium loads a page served from 127.0.0.1,
// which scripts the scanner control through /control.js and posts what it
// saw back to this test.
#include "host_fixture.h"

#include <spawn.h>
#include <csignal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace webhost_test {
namespace {

const char kPage[] = R"HTML(<!doctype html><html><head>
<script src="http://127.0.0.1:HOSTPORT/control.js"></script></head><body><script>
(async () => {
  const seen = {};
  try {
    const c = await controls.create("VELMORASCANNER.VelmoraScannerCtrl.1");
    const ended = new Promise(resolve => c.addEventListener("EndCheckDev", type => resolve(type)));
    seen.ocx = await c.VM_CheckOcx();
    seen.list = await c.VM_GetScanList();
    seen.empty = await c.VM_CheckPathEmpty("C:\\none");
    seen.check = await c.VM_CheckDev_thread(["cam*9", null, "x*9"], 3);
    seen.event = await ended;
    try { await c.VM_FormatPic(1); } catch (e) { seen.hresult = e.hresult; }
  } catch (e) { seen.error = String(e); }
  await fetch("/report", { method: "POST", body: JSON.stringify(seen) });
})();
</script></body></html>)HTML";

// The page's own server: serves the page and takes the report.
class PageServer {
 public:
  PageServer() : acceptor_(io_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~PageServer() {
    stop_ = true;
    {
      // A blocking accept wakes only for a connection.
      net::io_context io;
      tcp::socket wake(io);
      beast::error_code ec;
      wake.connect(acceptor_.local_endpoint(), ec);
    }
    beast::error_code ec;
    acceptor_.close(ec);
    if (thread_.joinable()) thread_.join();
    for (auto& t : connections_) t.join();
  }
  uint16_t port() const { return acceptor_.local_endpoint().port(); }
  void SetPage(std::string page) {
    std::lock_guard<std::mutex> g(m_);
    page_ = std::move(page);
  }
  // The report, or empty when none came in time.
  std::string WaitReport(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> g(m_);
    cv_.wait_for(g, limit, [this] { return !report_.empty(); });
    return report_;
  }

 private:
  // A browser may open connections it never uses: each gets a thread of
  // its own and a read time-out.
  void Serve() {
    while (!stop_) {
      beast::error_code ec;
      tcp::socket socket(io_);
      acceptor_.accept(socket, ec);
      if (ec) return;
      timeval tv{5, 0};
      setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      connections_.emplace_back([this, s = std::move(socket)]() mutable { Answer(std::move(s)); });
    }
  }

  void Answer(tcp::socket socket) {
    {
      beast::error_code ec;
      beast::flat_buffer buffer;
      http::request<http::string_body> req;
      http::read(socket, buffer, req, ec);
      if (ec) return;
      http::response<http::string_body> res(http::status::ok, req.version());
      res.keep_alive(false);
      if (req.target() == "/page.html") {
        std::lock_guard<std::mutex> g(m_);
        res.set(http::field::content_type, "text/html");
        res.body() = page_;
      } else if (req.target() == "/report" && req.method() == http::verb::post) {
        std::lock_guard<std::mutex> g(m_);
        report_ = req.body();
        cv_.notify_all();
      } else {
        res.result(http::status::not_found);
      }
      res.prepare_payload();
      http::write(socket, res, ec);
    }
  }

  net::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
  std::vector<std::thread> connections_;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::condition_variable cv_;
  std::string page_, report_;
};

// Chromium in a process group of its own, ended whole.
class Browser {
 public:
  explicit Browser(const std::vector<std::string>& argv) {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], nullptr, &attr, args.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attr);
  }
  ~Browser() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

std::string FindChromium() {
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (access(p, X_OK) == 0) return p;
  return {};
}

// A page that only asks for a control, and reports how that failed.
const char kRefusedPage[] = R"HTML(<!doctype html><html><head>
<script src="http://127.0.0.1:HOSTPORT/control.js"></script></head><body><script>
(async () => {
  const seen = {};
  try {
    await controls.create("VELMORASCANNER.VelmoraScannerCtrl.1");
    seen.created = true;
  } catch (e) { seen.error = e.message; seen.hresult = e.hresult; }
  await fetch("/report", { method: "POST", body: JSON.stringify(seen) });
})();
</script></body></html>)HTML";

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = FindChromium();
    if (chromium_.empty()) GTEST_SKIP() << "chromium is not installed";
  }
  // The page's own origin.
  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(site_.port()); }
  // Loads `page` (its HOSTPORT the host's port) in headless Chromium from
  // the page's server, with a host allowing `origins`; the page's report.
  json Run(const char* page, const json& origins) {
    RunningHost host = StartHost(json{{"port", 0}, {"origins", origins}, {"progIds", {kProgId}}});
    EXPECT_NE(host.port, 0);
    std::string text = page;
    text.replace(text.find("HOSTPORT"), 8, std::to_string(host.port));
    site_.SetPage(text);
    uint16_t deadProxy = 0;
    {
      net::io_context io;
      tcp::acceptor probe(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
      deadProxy = probe.local_endpoint().port();
    }
    std::string profile = ck_test::MakeTempDir("chromium-profile");
    Browser browser({chromium_, "--headless=new", "--no-sandbox", "--disable-gpu",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--no-first-run", "--no-default-browser-check",
                     "--user-data-dir=" + profile,
                     "--proxy-server=http://127.0.0.1:" + std::to_string(deadProxy),
                     Origin() + "/page.html"});
    EXPECT_TRUE(browser.started());
    std::string report = site_.WaitReport(std::chrono::seconds(90));
    EXPECT_FALSE(report.empty()) << "the page reported nothing";
    return report.empty() ? json::object() : json::parse(report);
  }

  std::string chromium_;
  PageServer site_;
};

TEST_F(BrowserTest, APageScriptsTheControlThroughTheShim) {
  // The host, allowing the page's origin only.
  json seen = Run(kPage, {Origin()});
  EXPECT_FALSE(seen.contains("error")) << seen.dump();
  EXPECT_EQ(seen["ocx"], 1);
  EXPECT_EQ(seen["list"], json::array());
  EXPECT_EQ(seen["empty"], true);
  EXPECT_EQ(seen["check"], 0);
  EXPECT_EQ(seen["event"], 0);
  EXPECT_EQ(seen["hresult"], static_cast<int32_t>(0x8002000Eu));
}

TEST_F(BrowserTest, APageOfAnotherOriginIsToldItIsNotAllowed) {
  json seen = Run(kRefusedPage, {"http://127.0.0.1:1"});
  EXPECT_FALSE(seen.contains("created")) << seen.dump();
  EXPECT_EQ(seen["error"], "the control host does not allow pages from " + Origin()) << seen.dump();
  EXPECT_EQ(seen["hresult"], static_cast<int32_t>(0x80070005u));  // E_ACCESSDENIED
}

}  // namespace
}  // namespace webhost_test
