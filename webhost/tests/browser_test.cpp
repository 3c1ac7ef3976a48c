// One real browser: headless Chromium loads a page served from 127.0.0.1,
// which scripts the scanner control through /control.js and posts what it
// saw back to this test.
#include "cdp_client.h"
#include "page_server.h"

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
    std::string profile = ck_test::MakeTempDir("chromium-profile");
    auto args = ChromiumArgs(chromium_, profile);
    args.push_back(Origin() + "/page.html");
    Browser browser(args);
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
