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

class BrowserTest : public ::testing::Test {};

TEST_F(BrowserTest, APageScriptsTheControlThroughTheShim) {
  std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed";
  PageServer site;
  // The host, allowing the page's origin only.
  std::string origin = "http://127.0.0.1:" + std::to_string(site.port());
  RunningHost host = StartHost(json{{"port", 0}, {"origins", {origin}}, {"progIds", {kProgId}}});
  ASSERT_NE(host.port, 0);
  std::string hostPort = std::to_string(host.port);
  std::string page = kPage;
  page.replace(page.find("HOSTPORT"), 8, hostPort);
  site.SetPage(page);

  std::string profile = w32::W32Root() + "/chromium-profile";
  auto args = ChromiumArgs(chromium, profile);
  args.push_back(origin + "/page.html");
  Browser browser(args);
  ASSERT_TRUE(browser.started());
  std::string report = site.WaitReport(std::chrono::seconds(90));
  ASSERT_FALSE(report.empty()) << "the page reported nothing";
  json seen = json::parse(report);
  EXPECT_FALSE(seen.contains("error")) << seen.dump();
  EXPECT_EQ(seen["ocx"], 1);
  EXPECT_EQ(seen["list"], json::array());
  EXPECT_EQ(seen["empty"], true);
  EXPECT_EQ(seen["check"], 0);
  EXPECT_EQ(seen["event"], 0);
  EXPECT_EQ(seen["hresult"], static_cast<int32_t>(0x8002000Eu));
}

}  // namespace
}  // namespace webhost_test
